// Writes the fuzzer's seed inputs: the notice fixtures as whole containers,
// and the XML pieces of small sheets in the cut-at-0xFF form.

#include "excel_fixtures/notice_workbooks.h"

#include <fstream>
#include <iostream>

namespace {

// Opens the file in binary mode so the bytes land exactly as built: a text-mode stream on Windows
// would turn each line feed into two bytes, and the seed would no longer match the string here.
void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: write_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Has to come before the writes, since an output stream does not create missing folders. A
    // folder that already exists is accepted, so the tool can run again over its earlier output.
    std::filesystem::create_directories(folder);
    orvane::fixtures::write_fixture_workbook(folder / "employment.xlsx",
                                             {orvane::fixtures::employment_notice_sheet(3)});
    orvane::fixtures::write_fixture_workbook(folder / "industrial.xlsx",
                                             {orvane::fixtures::industrial_notice_sheet(3)});
    // The byte 0xFF never occurs in UTF-8, so the separator cannot collide with the Korean text
    // inside a piece.
    const std::string cut(1, '\xFF');
    // Three pieces in a fixed order: worksheet, shared strings, styles. The cells refer across
    // them by zero-based index: A1 holds 0 and so means the first shared string, while B1 has
    // s="1", the second xf, whose format 164 is the custom year format. C1 splits its text over
    // two runs, and the merged range lies in row 2, which has no row element.
    write_text(
        folder / "pieces-sheet",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:C3"/>)"
        R"(<sheetData><row r="1" ht="20" customHeight="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>45292.5</v></c>)"
        R"(<c r="C1" t="inlineStr"><is><r><t>합</t></r><r><t>계</t></r></is></c></row><row r="3"><c r="A3" t="b"><v>1</v></c>)"
        R"(<c r="B3" t="e"><v>#N/A</v></c><c r="C3" t="d"><v>2024-01-05T10:00:00</v></c></row></sheetData>)"
        R"(<mergeCells count="1"><mergeCell ref="A2:C2"/></mergeCells></worksheet>)" +
            cut + R"(<sst count="1" uniqueCount="1"><si><t>근로자명</t><rPh><t>x</t></rPh></si></sst>)" + cut +
            R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy&quot;년&quot;"/></numFmts>)"
            R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="46"/></cellXfs></styleSheet>)");
    // As other producers write them: prefixed names, rows and cells without
    // references, empty values, escaped characters and ISO time spans.
    write_text(folder / "pieces-producers",
               R"(<x:worksheet xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main"><x:sheetData><x:row>)"
               R"(<x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v/></x:c><x:c t="d"><x:v>PT30H15M</x:v></x:c></x:row>)"
               R"(<x:row><x:c t="inlineStr"><x:is><x:t>줄_x000D_
_x005F_x0041_</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)" +
                   cut + R"(<x:sst xmlns:x="urn:x"><x:si><x:t>_xD83D__xDE00_ _x0001_</x:t></x:si></x:sst>)" + cut +
                   "<styleSheet/>");
    // A single piece without a separator: a document type declaration ahead of an otherwise
    // minimal, empty sheet.
    write_text(folder / "pieces-doctype", "<!DOCTYPE worksheet><worksheet><sheetData/></worksheet>");
    return 0;
}
