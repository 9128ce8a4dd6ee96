/*
 * Builds workbook packages as lists of named parts, for tests to zip and read. Two builders start
 * from nothing or from the raw_workbooks fixtures, and as_strict rewrites a finished list into the
 * Strict namespaces. The parts refer to one another by name and relationship id, so a change to a
 * part name, an id or a content type has to be made in each part that mentions it.
 */
#include "producer_workbooks.h"

namespace orvane::testing {

using fixtures::RawZipEntry;

// Both arguments go into the package as they are, so the caller writes their XML with prefixes and
// namespace declarations. The content types and the workbook relationships are left open at first,
// because the optional shared strings add an element to each.
std::vector<RawZipEntry> prefixed_package(const std::string& sheet, const std::optional<std::string>& strings)
{
    const std::string m(SPREADSHEET_NS);
    const std::string r(DOCUMENT_RELATIONSHIPS_NS);
    std::string types =
        R"(<?xml version="1.0" encoding="UTF-8"?><ct:Types xmlns:ct=")" + std::string(CONTENT_TYPES_NS) +
        R"("><ct:Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<ct:Default Extension="xml" ContentType="application/xml"/>)"
        R"(<ct:Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<ct:Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    std::string rels = R"(<?xml version="1.0" encoding="UTF-8"?><pr:Relationships xmlns:pr=")" +
                       std::string(PACKAGE_RELATIONSHIPS_NS) + R"("><pr:Relationship Id="rId1" Type=")" + r +
                       R"(/worksheet" Target="worksheets/sheet1.xml"/>)";
    std::vector<RawZipEntry> entries;
    // Shared strings need three things together: a content type, a relationship under an id of its
    // own (rId2, as rId1 is the sheet) and the part itself.
    if (strings) {
        types +=
            R"(<ct:Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";
        rels += R"(<pr:Relationship Id="rId2" Type=")" + r + R"(/sharedStrings" Target="sharedStrings.xml"/>)";
        entries.push_back({"xl/sharedStrings.xml", *strings});
    }
    types += "</ct:Types>";
    rels += "</pr:Relationships>";
    // The fixed parts go in front, so [Content_Types].xml is first whether or not shared strings
    // were added. Both strings must be closed by now, since they are copied here.
    entries.insert(
        entries.begin(),
        {{"[Content_Types].xml", types},
         {"_rels/.rels", R"(<?xml version="1.0"?><pr:Relationships xmlns:pr=")" +
                             std::string(PACKAGE_RELATIONSHIPS_NS) + R"("><pr:Relationship Id="rId1" Type=")" + r +
                             R"(/officeDocument" Target="xl/workbook.xml"/></pr:Relationships>)"},
         {"xl/workbook.xml", R"(<?xml version="1.0"?><x:workbook xmlns:x=")" + m + R"(" xmlns:r=")" + r +
                                 R"("><x:sheets><x:sheet name="sheet" sheetId="1" r:id="rId1"/>)"
                                 R"(</x:sheets></x:workbook>)"},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/worksheets/sheet1.xml", sheet}});
    return entries;
}

std::vector<RawZipEntry> shortcut_package()
{
    // A row without a number follows the one before it, and a cell without a reference follows its
    // left neighbour. The rows are thus 1, 4, 5, 6 and 7. The cell in row 6 names A9 and its own
    // reference wins, yet the next row still counts on from 6, which puts the value 7 in A7.
    const std::string data =
        R"(<row><c><v>1</v></c><c t="s"><v/></c><c><v>3</v></c><c s="1" t="b"><v/></c>)"
        R"(<c s="1" t="e"><v></v></c></row>)"
        R"(<row r="4"><c r="B4"><v>4</v></c><c><v>5</v></c></row>)"
        R"(<row><c s="1" t="str"><v/></c><c t="inlineStr"><is><r><t>안</t></r><r><t>녕</t></r></is></c></row>)"
        R"(<row><c r="A9"><v>9</v></c></row><row><c r=""><v>7</v></c></row>)";
    // Two formats are needed because the styled cells use s="1", the second entry counted from
    // zero.
    const std::string styles = std::string(R"(<styleSheet xmlns=")") + std::string(SPREADSHEET_NS) +
                               R"("><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="0"/></cellXfs></styleSheet>)";
    std::vector<RawZipEntry> entries = fixtures::workbook_entries(
        {{"sheet", fixtures::worksheet_xml(data)}, {"dangling", fixtures::worksheet_xml("")}}, std::nullopt, styles);
    // Blanks the id in the workbook part alone; the second sheet's part stays in the package. This
    // relies on workbook_entries giving that sheet rId2: if the text is not found, replace throws
    // std::out_of_range instead of returning an unchanged package.
    for (RawZipEntry& entry : entries) {
        if (entry.name != "xl/workbook.xml")
            continue;
        const std::string id = R"(r:id="rId2")";
        entry.data.replace(entry.data.find(id), id.size(), R"(r:id="")");
    }
    return entries;
}

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as an empty pattern matches at every position and the
// loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Works on its own copy of the list. The workbook root must be written as "<workbook " without a
// prefix, so the output of prefixed_package does not fit here.
std::vector<RawZipEntry> as_strict(std::vector<RawZipEntry> entries)
{
    for (RawZipEntry& entry : entries) {
        replace_all(entry.data, SPREADSHEET_NS, STRICT_SPREADSHEET_NS);
        // Relationship types begin with this namespace, so ".../relationships/worksheet" changes
        // along with the declarations. The package relationships and content types have other
        // namespaces and stay as they are.
        replace_all(entry.data, DOCUMENT_RELATIONSHIPS_NS, STRICT_DOCUMENT_RELATIONSHIPS_NS);
        if (entry.name == "xl/workbook.xml") {
            const std::size_t root = entry.data.find("<workbook ");
            // "<workbook " is 10 characters long, so the attribute lands right behind the space,
            // and its own trailing space separates it from what follows.
            entry.data.insert(root + 10, R"(conformance="strict" )");
        }
    }
    return entries;
}

} // namespace orvane::testing
