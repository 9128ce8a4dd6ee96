/*
 * Assembles workbook containers byte by byte, without a ZIP or XML library. Sheet XML is wrapped
 * into the parts of a package, the parts are packed as ZIP entries, and the resulting bytes can be
 * written to a file. The steps share no state and can be used separately, so a caller can change
 * an entry between making the parts and packing them. Texts and sizes go in as given, without
 * escaping or checking.
 */
#include "excel_fixtures/raw_workbooks.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace orvane::fixtures {

namespace {

// The usual ZIP checksum, worked out a byte at a time from a table. The register starts and ends
// inverted, so empty data gives 0.
std::uint32_t crc32(const std::string& data)
{
    // Built on the first call and kept for later ones.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Eight shifts work out in advance what one byte value does to the register.
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data)
        crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Writes the low byte first and drops everything above 16 bits: 0x12345 is stored as 45 23.
void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Takes 64 bits so that callers can pass sizes directly, but keeps only the low 32. A declared
// size of 0x100000005 is written as 5.
void put32(Bytes& out, std::uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_text(Bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
}

// The Types element is left open on purpose of appending: workbook_entries adds one Override per
// further part and then the closing tag.
const char* CONTENT_TYPES =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";

// Serves both as the namespace of the r prefix and as the beginning of each relationship type.
const char* REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

// Each entry goes into out as a local header with its data, and into directory as a matching
// central record. The directory can only follow once all entries are placed.
Bytes build_zip(const std::vector<RawZipEntry>& entries)
{
    Bytes out;
    Bytes directory;
    for (const RawZipEntry& entry : entries) {
        // Taken before the local header is written, because the central record must point to the
        // start of that header.
        const std::uint64_t offset = out.size();
        const std::uint64_t size = entry.declared_size.value_or(entry.data.size());
        // The checksum covers uncompressed data, which is at hand only for stored entries.
        // Deflated entries and those with a declared size carry 0 instead.
        const std::uint32_t crc = entry.method == 0 && !entry.declared_size ? crc32(entry.data) : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, entry.flags);
        put16(out, entry.method);
        // A fixed time and date, so equal entries give equal bytes on each run.
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        // The compressed size is the true length of the data, while the uncompressed size after it
        // may be a declared one that differs.
        put32(out, entry.data.size());
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, 0);
        put_text(out, entry.name);
        put_text(out, entry.data);

        // Flags, method, checksum and sizes repeat the local header, so both places tell a reader
        // the same.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, entry.flags);
        put16(directory, entry.method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, entry.data.size());
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        put_text(directory, entry.name);
    }
    // Has to be read before the directory is appended, since the end record stores where the
    // directory begins.
    const std::uint64_t directory_offset = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same
    // here. It has 16 bits, so at most 65535 entries can be stated.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, directory.size());
    put32(out, directory_offset);
    put16(out, 0);
    return out;
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and turns the write into a no-op, so this
    // one check covers both.
    if (!file)
        throw std::runtime_error("fixture not written");
}

std::vector<RawZipEntry> workbook_entries(const std::vector<SheetPart>& sheets,
                                          const std::optional<std::string>& shared_strings,
                                          const std::optional<std::string>& styles)
{
    std::string types = CONTENT_TYPES;
    std::string workbook = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
                           std::string(REL_NS) + R"("><sheets>)";
    std::string rels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    std::vector<RawZipEntry> entries;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Numbers start at 1 and tie the sheet together: the first sheet gets sheetId 1, rId1 and
        // sheet1.xml.
        const std::string n = std::to_string(i + 1);
        // The name goes into the attribute unescaped, so it must already be valid there.
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        entries.push_back({"xl/worksheets/sheet" + n + ".xml", sheets[i].xml});
    }
    // An absent table leaves out the part, its relationship and its content type together. An
    // empty string still counts as given and adds an empty part.
    if (shared_strings) {
        // The letter at the end keeps this id, like rIdT below, apart from the numbered sheet ids.
        rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + REL_NS +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        types += "<Override PartName=\"/xl/sharedStrings.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        entries.push_back({"xl/sharedStrings.xml", *shared_strings});
    }
    if (styles) {
        rels += std::string("<Relationship Id=\"rIdT\" Type=\"") + REL_NS + "/styles\" Target=\"styles.xml\"/>";
        types += "<Override PartName=\"/xl/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        entries.push_back({"xl/styles.xml", *styles});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    types += "</Types>";
    // Ids are local to their relationships part, so rId1 here does not clash with the first sheet.
    const std::string root_rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
        std::string(REL_NS) + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    // These four go in front of the sheets whatever their number, so the workbook part is at index
    // 2, where the fuzzer replaces it. The texts are copied, so they must be complete by now.
    entries.insert(entries.begin(), {{"[Content_Types].xml", types},
                                     {"_rels/.rels", root_rels},
                                     {"xl/workbook.xml", workbook},
                                     {"xl/_rels/workbook.xml.rels", rels}});
    return entries;
}

// Both arguments are pasted in as raw XML, so broken markup passes through unchanged.
std::string worksheet_xml(const std::string& sheet_data, const std::string& after_sheet_data)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           "<sheetData>" +
           sheet_data + "</sheetData>" + after_sheet_data + "</worksheet>";
}

} // namespace orvane::fixtures
