// Workbooks as other programs write them: namespace prefixes, escaped
// characters, Strict namespaces and the shapes some producers leave out.
// Each is loaded, edited and saved, and the saved parts are read back both
// by our reader and by a namespace-aware parse.

#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/raw_workbooks.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <set>

namespace orvane::excel::xlsx {
namespace {

using orvane::fixtures::build_zip;
using orvane::fixtures::RawZipEntry;

constexpr std::string_view MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view DOCUMENT_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::shared_ptr<const Bytes> container(const std::vector<RawZipEntry>& entries)
{
    return std::make_shared<const Bytes>(build_zip(entries));
}

std::string part_of(const Bytes& bytes, const std::string& name)
{
    const ZipArchive archive(bytes);
    const auto index = archive.find(name);
    return index ? archive.inflate(*index) : std::string();
}

// The namespace of every element of a document, as a namespace-aware
// reader resolves it ("" for an element in no namespace).
std::set<std::string> element_namespaces(const std::string& document)
{
    std::set<std::string> namespaces;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &namespaces);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
        const std::string_view qualified(name);
        const std::size_t bar = qualified.find('|');
        static_cast<std::set<std::string>*>(data)->emplace(
            bar == std::string_view::npos ? std::string() : std::string(qualified.substr(0, bar)));
    });
    const bool parsed =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed)
        namespaces.emplace("(malformed)");
    return namespaces;
}

std::set<std::string> only(std::string_view ns)
{
    return {std::string(ns)};
}

// A package whose every part binds its namespace to a prefix, as .NET and
// other generators write them; `strings` is the shared-string part or none.
std::vector<RawZipEntry> prefixed_package(const std::string& sheet, const std::optional<std::string>& strings)
{
    const std::string m(MAIN);
    const std::string r(DOCUMENT_RELS);
    std::string types =
        R"(<?xml version="1.0" encoding="UTF-8"?><ct:Types xmlns:ct=")" + std::string(TYPES) +
        R"("><ct:Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<ct:Default Extension="xml" ContentType="application/xml"/>)"
        R"(<ct:Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<ct:Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    std::string rels = R"(<?xml version="1.0" encoding="UTF-8"?><pr:Relationships xmlns:pr=")" + std::string(RELS) +
                       R"("><pr:Relationship Id="rId1" Type=")" + r + R"(/worksheet" Target="worksheets/sheet1.xml"/>)";
    std::vector<RawZipEntry> entries;
    if (strings) {
        types +=
            R"(<ct:Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";
        rels += R"(<pr:Relationship Id="rId2" Type=")" + r + R"(/sharedStrings" Target="sharedStrings.xml"/>)";
        entries.push_back({"xl/sharedStrings.xml", *strings});
    }
    types += "</ct:Types>";
    rels += "</pr:Relationships>";
    entries.insert(entries.begin(),
                   {{"[Content_Types].xml", types},
                    {"_rels/.rels", R"(<?xml version="1.0"?><pr:Relationships xmlns:pr=")" + std::string(RELS) +
                                        R"("><pr:Relationship Id="rId1" Type=")" + r +
                                        R"(/officeDocument" Target="xl/workbook.xml"/></pr:Relationships>)"},
                    {"xl/workbook.xml", R"(<?xml version="1.0"?><x:workbook xmlns:x=")" + m + R"(" xmlns:r=")" + r +
                                            R"("><x:sheets><x:sheet name="sheet" sheetId="1" r:id="rId1"/>)"
                                            R"(</x:sheets></x:workbook>)"},
                    {"xl/_rels/workbook.xml.rels", rels},
                    {"xl/worksheets/sheet1.xml", sheet}});
    return entries;
}

TEST(XlsxProducers, EditsOfAPrefixedWorkbookStayInItsNamespaces)
{
    const std::string m(MAIN);
    const std::string sheet =
        R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x=")" + m +
        R"("><x:dimension ref="A1:B1"/><x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c>)"
        R"(<x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData><x:mergeCells count="1"><x:mergeCell ref="A1:B1"/>)"
        R"(</x:mergeCells></x:worksheet>)";
    // The same part with the cell data in the default namespace, declared
    // on sheetData itself, and no dimension element at all.
    const std::string declared_on_sheet_data =
        R"(<?xml version="1.0"?><s:worksheet xmlns:s=")" + m + R"("><sheetData xmlns=")" + m +
        R"("><row><c t="s"><v>0</v></c><c><v>7</v></c></row></sheetData></s:worksheet>)";
    const std::string strings = R"(<?xml version="1.0"?><x:sst xmlns:x=")" + m +
                                R"(" count="1" uniqueCount="1"><x:si><x:t>성명</x:t></x:si></x:sst>)";
    const std::string empty_strings = R"(<x:sst xmlns:x=")" + m + R"(" count="0" uniqueCount="0"/>)";
    // Without stored strings the first cell holds its text inline.
    const std::string inline_sheet =
        R"(<x:worksheet xmlns:x=")" + m +
        R"("><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>성명</x:t></x:is></x:c>)"
        R"(<x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)";

    struct Case {
        const char* label;
        std::string sheet;
        std::optional<std::string> strings;
    };
    for (const Case& c :
         {Case{"prefixed", sheet, strings}, Case{"declared on sheetData", declared_on_sheet_data, strings},
          Case{"empty shared strings", inline_sheet, empty_strings},
          Case{"no shared strings", inline_sheet, std::nullopt}}) {
        SCOPED_TRACE(c.label);
        Workbook workbook = load_workbook(container(prefixed_package(c.sheet, c.strings)));
        Sheet& edited = workbook.sheets().at(0);
        edited.set_value(3, 1, CellValue::of_text("홍길동"));
        edited.set_value(3, 2, CellValue::of_integer(1234567));
        const auto saved = std::make_shared<const Bytes>(save_workbook(workbook));
        const Workbook reloaded = load_workbook(saved);

        EXPECT_EQ(element_namespaces(part_of(*saved, "xl/worksheets/sheet1.xml")), only(MAIN));
        EXPECT_EQ(element_namespaces(part_of(*saved, reloaded.package().shared_strings_part)), only(MAIN));
        EXPECT_EQ(element_namespaces(part_of(*saved, "xl/_rels/workbook.xml.rels")), only(RELS));
        EXPECT_EQ(element_namespaces(part_of(*saved, "[Content_Types].xml")), only(TYPES));
        const Sheet& back = reloaded.sheets().at(0);
        EXPECT_EQ(back.value(1, 1), CellValue::of_text("성명"));
        EXPECT_EQ(back.value(1, 2), CellValue::of_integer(7));
        EXPECT_EQ(back.value(3, 1), CellValue::of_text("홍길동"));
        EXPECT_EQ(back.value(3, 2), CellValue::of_integer(1234567));
        EXPECT_EQ(back.max_row(), 3u) << "the dimension follows the cells";
    }
}

} // namespace
} // namespace orvane::excel::xlsx
