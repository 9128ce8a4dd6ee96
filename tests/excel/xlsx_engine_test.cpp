/*
 * Checks the workbook reader and writer on small packages built in memory from raw XML. Entries
 * are zipped into a byte buffer, load_workbook parses it, and the tests read typed values, styles,
 * merges and row settings from the resulting sheets. The saving tests go one step further: they
 * edit a loaded workbook, pass it to save_workbook, load the result again and open the saved
 * archive to compare parts. STYLES and STRINGS are shared by many tests, and cells refer to their
 * entries by position, so inserting or reordering entries there changes what those cells mean.
 */
#include "excel/xlsx/package_parts.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/raw_workbooks.h"

#include <gtest/gtest.h>

namespace orvane::excel::xlsx {
namespace {

using orvane::fixtures::build_zip;
using orvane::fixtures::workbook_entries;
using orvane::fixtures::worksheet_xml;

// A cell's s attribute is a zero-based index into cellXfs, not a number format id. Here 0 is
// General, 1 is built-in date format 14, 2 is the custom year and month code, 3 is the amount with
// a quoted suffix, 4 is elapsed hours and 5 is built-in time format 21.
const std::string STYLES =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="yyyy&quot;년&quot; m&quot;월&quot;"/>)"
    R"(<numFmt numFmtId="165" formatCode="#,##0&quot;원&quot;"/><numFmt numFmtId="166" formatCode="[h]:mm"/></numFmts>)"
    R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
    R"(<xf numFmtId="166"/><xf numFmtId="21"/></cellXfs></styleSheet>)";

// Index 0 is one plain text. Index 1 is split into two runs plus a phonetic run, and its second
// run starts with a space marked to be preserved, so the expected text has that space between the
// two syllables.
const std::string STRINGS =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="2">)"
    R"(<si><t>근로자명</t></si><si><r><t>합</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 계</t></r>)"
    R"(<rPh sb="0" eb="1"><t>phonetic</t></rPh></si></sst>)";

// Shared ownership lets a test load from the buffer and still read the same bytes afterwards, as
// the save test does when it compares the archives.
std::shared_ptr<const Bytes> container(const std::vector<orvane::fixtures::RawZipEntry>& entries)
{
    return std::make_shared<const Bytes>(build_zip(entries));
}

// Always supplies both shared tables, so sheet data can use t="s" with index 0 or 1 and s with 0
// to 5. Tests that need another string table, or none, call load_workbook directly.
Workbook load_sheet(const std::string& sheet_data, const std::string& after = "")
{
    return load_workbook(container(workbook_entries({{"sheet", worksheet_xml(sheet_data, after)}}, STRINGS, STYLES)));
}

// The first row covers kinds decided by the t attribute or by how the number is written. The
// second mostly covers kinds decided by the number format that the style points to.
TEST(XlsxEngine, ReadsEachValueKind)
{
    const Workbook workbook = load_sheet(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>=1+1</t></is></c>)"
        R"(<c r="D1" t="b"><v>1</v></c><c r="E1" t="e"><v>#N/A</v></c><c r="F1"><v>12345678901</v></c><c r="G1"><v>1.5</v></c>)"
        R"(<c r="H1"><v>12.0</v></c><c r="I1"><v>1E3</v></c></row>)"
        R"(<row r="2"><c r="A2" s="1"><v>45292</v></c><c r="B2" s="2"><v>45292.5</v></c><c r="C2" s="5"><v>0.25</v></c>)"
        R"(<c r="D2" s="4"><v>1.5</v></c><c r="E2" s="3"><v>1000</v></c><c r="F2" t="d"><v>2024-01-05</v></c>)"
        R"(<c r="G2" s="3"/></row>)");
    const Sheet& sheet = workbook.sheets().at(0);
    EXPECT_EQ(sheet.value(1, 1), CellValue::of_text("근로자명"));
    EXPECT_EQ(sheet.value(1, 2), CellValue::of_text("합 계")) << "rich-text runs joined, phonetic runs left out";
    EXPECT_EQ(sheet.value(1, 3), CellValue::of_text("=1+1"));
    EXPECT_EQ(sheet.formula_kind(1, 3), FormulaKind::none);
    EXPECT_EQ(sheet.value(1, 4), CellValue::of_boolean(true));
    EXPECT_EQ(sheet.value(1, 5), CellValue::of_error("#N/A"));
    // The value does not fit in 32 bits, so this also fails if integers are narrowed on the way.
    EXPECT_EQ(sheet.value(1, 6), CellValue::of_integer(12345678901));
    EXPECT_EQ(sheet.value(1, 7), CellValue::of_real(1.5));
    EXPECT_EQ(sheet.value(1, 8), CellValue::of_real(12.0)) << "a point makes a real";
    EXPECT_EQ(sheet.value(1, 9), CellValue::of_real(1000.0)) << "an exponent makes a real";
    // Whole serials under a date format are still date_time; the missing fraction does not turn
    // the kind into date. Only the t="d" cell below is expected to be a date.
    EXPECT_EQ(sheet.value(2, 1), CellValue::of_serial(CellKind::date_time, 45292));
    EXPECT_EQ(sheet.value(2, 2), CellValue::of_serial(CellKind::date_time, 45292.5)) << "custom code with quoted text";
    EXPECT_EQ(sheet.value(2, 3), CellValue::of_serial(CellKind::time, 0.25));
    // The brackets in [h]:mm make 1.5 an elapsed time of 36 hours rather than a time of day.
    EXPECT_EQ(sheet.value(2, 4), CellValue::of_serial(CellKind::duration, 1.5));
    EXPECT_EQ(sheet.value(2, 5), CellValue::of_integer(1000)) << "quoted 원 is not a date letter";
    EXPECT_EQ(sheet.value(2, 6).kind, CellKind::date);
    // A cell with a style but no value reads as the default value, yet its style index has to
    // survive.
    EXPECT_EQ(sheet.value(2, 7), CellValue{});
    EXPECT_EQ(sheet.style(2, 7), 3u);
}

TEST(XlsxEngine, ReadsAStringTableOnceWhenItsOwnScannerLeavesItToExpat)
{
    // The element of another vocabulary, named beyond ASCII, stops the
    // engine's scanner after the first entry; expat reads the table again.
    const std::string strings =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:e="urn:e">)"
        R"(<si><t>첫째</t></si><e:이름>x</e:이름><si><t>둘째</t></si></sst>)";
    const Workbook workbook = load_workbook(container(workbook_entries(
        {{"sheet", worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)")}}, strings, STYLES)));
    // The first entry is read by both passes. If the first pass's result were kept, the table
    // would hold three entries and index 1 would give the first text again instead of the second.
    EXPECT_EQ(workbook.strings().size(), 2u);
    EXPECT_EQ(workbook.sheets().at(0).value(1, 1), CellValue::of_text("둘째"));
}

TEST(XlsxEngine, IgnoresTheStringTablesDeclaredSize)
{
    // The declared count is far above the two entries present, so it must not decide how much is
    // allocated or how many entries are reported. The empty si element still takes index 0;
    // skipping it would shift the text after it.
    const std::string strings =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" uniqueCount="4000000000">)"
        R"(<si/><si><t>둘째</t></si></sst>)";
    const Workbook workbook = load_workbook(container(workbook_entries(
        {{"sheet", worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c></row>)")}},
        strings)));
    EXPECT_EQ(workbook.strings().size(), 2u);
    EXPECT_EQ(workbook.sheets()[0].value(1, 1), CellValue::of_text("둘째"));
    // A reference to an empty entry gives an empty text, which is a value of its own kind and not
    // a blank cell.
    EXPECT_EQ(workbook.sheets()[0].value(1, 2), CellValue::of_text(""));
}

TEST(XlsxEngine, CountsTheUsedRangeFromCellsAndMerges)
{
    // The two limits come from different places: B3, styled but without a value, gives row 3, and
    // the merge A1:D2 gives column 4. Row 9 has only a height, so it must not raise the row count.
    const Workbook workbook = load_sheet(R"(<row r="3" ht="30" customHeight="1" hidden="1"><c r="B3" s="3"/></row>)"
                                         R"(<row r="9" ht="20"/>)",
                                         R"(<mergeCells count="1"><mergeCell ref="A1:D2"/></mergeCells>)");
    const Sheet& sheet = workbook.sheets().at(0);
    EXPECT_EQ(sheet.max_row(), 3u) << "row properties alone do not use a row";
    EXPECT_EQ(sheet.max_column(), 4u);
    ASSERT_EQ(sheet.merged_ranges().size(), 1u);
    // The order is first row, first column, last row, last column.
    EXPECT_EQ(sheet.merged_ranges()[0], (CellRange{1, 1, 2, 4}));
    const RowProperties row3 = sheet.row_properties(3);
    EXPECT_EQ(row3.height, 30.0);
    EXPECT_TRUE(row3.custom_height);
    EXPECT_TRUE(row3.hidden);

    // A sheet without cells reports a used range of one row and one column, not zero, so callers
    // cannot take 1 by 1 as proof of content.
    const Workbook empty = load_sheet("");
    EXPECT_EQ(empty.sheets()[0].max_row(), 1u);
    EXPECT_EQ(empty.sheets()[0].max_column(), 1u);
}

TEST(XlsxEngine, KeepsStoppingCellsPastTheLimitsButReadsThePartToTheEnd)
{
    const std::string data = R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="5"><c r="A5"><v>1</v></c></row>)";
    const auto bytes = container(workbook_entries({{"sheet", worksheet_xml(data)}}));
    // Row 5 lies past the row limit of 4. The load does not throw for that; it sets a flag and
    // still reports row 5 as the maximum, leaving the caller to decide.
    const Workbook workbook = load_workbook(bytes, LoadLimits{4, 10});
    EXPECT_TRUE(workbook.sheets()[0].exceeded_limits());
    EXPECT_EQ(workbook.sheets()[0].max_row(), 5u);
    const auto broken =
        container(workbook_entries({{"sheet", worksheet_xml(data + "<row r=\"6\"><c r=\"A6\"><v>x</v></c></row>")}}));
    EXPECT_THROW(load_workbook(broken, LoadLimits{4, 10}), XlsxError)
        << "a malformed number after the limit is still found";
}

TEST(XlsxEngine, PutsRowsAndCellsWrittenOutOfOrderInPlace)
{
    // Rows 5 and 2 each appear twice, and C5 comes before A5. Repeats are merged cell by cell: the
    // second row 5 replaces A5 from 1 to 9 but leaves C5 in place.
    const Workbook workbook = load_sheet(
        R"(<row r="5"><c r="C5"><v>3</v></c><c r="A5"><v>1</v></c></row><row r="2" ht="12"><c r="B2"><f>1</f><v>2</v></c></row>)"
        R"(<row r="5"><c r="A5"><v>9</v></c></row><row r="2"><c r="B2"><v>7</v></c></row>)");
    const Sheet& sheet = workbook.sheets()[0];
    // Two row elements with the same number end up as one row, and the rows are sorted by number,
    // so row 2 comes first although row 5 was written first.
    ASSERT_EQ(sheet.rows().size(), 2u);
    EXPECT_EQ(sheet.rows()[0].number, 2u);
    EXPECT_EQ(sheet.value(5, 1), CellValue::of_integer(9)) << "the repeated cell wins";
    EXPECT_EQ(sheet.value(5, 3), CellValue::of_integer(3));
    EXPECT_EQ(sheet.value(2, 2), CellValue::of_integer(7));
    EXPECT_FALSE(sheet.has_formula()) << "the formula was replaced by a plain value";
    // The repeated row 2 has no ht attribute, so it must not clear the height set by the first
    // one.
    EXPECT_EQ(sheet.row_properties(2).height, 12.0);
}

TEST(XlsxEngine, RefusesMalformedParts)
{
    // In order: a string index past the two entries of STRINGS, a reference with its digits before
    // the letter, an unknown cell type, text where a number belongs, and a row that is never
    // closed. The first case holds only while STRINGS has fewer than eight entries.
    const std::vector<std::string> broken{
        R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)",
        R"(<row r="1"><c r="1A"><v>1</v></c></row>)",
        R"(<row r="1"><c r="A1" t="q"><v>1</v></c></row>)",
        R"(<row r="1"><c r="A1"><v>abc</v></c></row>)",
        R"(<row r="1"><c r="A1"><v>1</v></c>)",
    };
    for (const std::string& data : broken)
        EXPECT_THROW(load_sheet(data), XlsxError) << data;
}

TEST(XlsxEngine, SavesEditsAndKeepsEverythingElse)
{
    // The elements around sheetData, and the attribute from a foreign namespace on row 2, are
    // there to show what an edit must carry through unchanged.
    const std::string sheet1 =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetPr><tabColor rgb="FF00FF00"/></sheetPr>)"
        R"(<dimension ref="A1:B2"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
        R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="3"><v>5</v></c></row>)"
        R"(<row r="2" ht="25" customHeight="1" x14ac:dyDescent="0.25" xmlns:x14ac="urn:x"><c r="A2" s="3"/></row></sheetData>)"
        R"(<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
    // This sheet is never edited and points at string index 1. Its part is not rewritten, so
    // saving must keep the existing string indices stable.
    const std::string sheet2 = worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)");
    const auto original = container(workbook_entries({{"first", sheet1}, {"second", sheet2}}, STRINGS, STYLES));
    Workbook workbook = load_workbook(original);
    Sheet& sheet = workbook.sheets()[0];
    // The edits differ in kind: a new text in an existing styled cell, a known text in a row that
    // does not exist yet, a number replacing a number, and row settings without any cell value.
    // The first text starts with an equals sign and must stay text.
    sheet.set_value(2, 1, CellValue::of_text("=SUM(A1)"));
    sheet.set_value(4, 3, CellValue::of_text("근로자명"));
    sheet.set_value(1, 2, CellValue::of_integer(1234567));
    sheet.set_row_properties(4, RowProperties{18.0, true, true});

    const auto saved = std::make_shared<const Bytes>(save_workbook(workbook));
    const Workbook reloaded = load_workbook(saved);
    const Sheet& first = reloaded.sheets()[0];
    EXPECT_EQ(first.value(2, 1), CellValue::of_text("=SUM(A1)"));
    EXPECT_EQ(first.formula_kind(2, 1), FormulaKind::none);
    EXPECT_EQ(first.style(2, 1), 3u) << "an edit keeps the cell's style";
    EXPECT_EQ(first.value(4, 3), CellValue::of_text("근로자명"));
    EXPECT_EQ(first.value(1, 2), CellValue::of_integer(1234567));
    EXPECT_EQ(first.row_properties(2).height, 25.0);
    EXPECT_EQ(first.row_properties(4).hidden, true);
    EXPECT_EQ(first.max_row(), 4u);
    EXPECT_EQ(first.max_column(), 3u);
    EXPECT_EQ(first.merged_ranges().size(), 1u);
    EXPECT_EQ(reloaded.sheets()[1].value(1, 1), CellValue::of_text("합 계"));
    // STRINGS has two entries. The text starting with an equals sign adds a third, while the one
    // written to C4 is found at index 0.
    EXPECT_EQ(reloaded.strings().stored_count(), 3u) << "one new text appended, a known one reused";

    const ZipArchive before(*original);
    const ZipArchive after(*saved);
    // Stops the test on a mismatch, because the loop below uses one index for both archives.
    ASSERT_EQ(before.entries().size(), after.entries().size());
    for (std::size_t i = 0; i < before.entries().size(); ++i) {
        const std::string& name = before.entries()[i].name;
        EXPECT_EQ(after.entries()[i].name, name);
        // Only the edited sheet and the string table may differ; the contents of the other parts,
        // styles and the second sheet included, must be identical once inflated.
        if (name != "xl/worksheets/sheet1.xml" && name != "xl/sharedStrings.xml") {
            EXPECT_EQ(after.inflate(i), before.inflate(i)) << name;
        }
    }
    const std::string rewritten = after.inflate(*after.find("xl/worksheets/sheet1.xml"));
    // The dimension grows from A1:B2 to A1:C4 because of the new cell C4, while the elements on
    // both sides of it stay exactly as written.
    EXPECT_NE(rewritten.find(R"(<sheetPr><tabColor rgb="FF00FF00"/></sheetPr><dimension ref="A1:C4"/><sheetViews>)"),
              std::string::npos);
    EXPECT_NE(rewritten.find(R"(</sheetData><mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells><pageMargins)"),
              std::string::npos);
    // Row 2 was itself edited through A2, so this shows that rewriting a row keeps attributes the
    // engine has no use for.
    EXPECT_NE(rewritten.find(R"(x14ac:dyDescent="0.25")"), std::string::npos);
    const std::string strings = after.inflate(*after.find("xl/sharedStrings.xml"));
    EXPECT_NE(strings.find(R"(uniqueCount="3")"), std::string::npos);
    // New entries go at the end of the table, just before the closing tag, which keeps the indices
    // used by untouched sheets valid.
    EXPECT_NE(strings.find("<si><t>=SUM(A1)</t></si></sst>"), std::string::npos);
}

TEST(XlsxEngine, CreatesTheSharedStringTableWhenTheWorkbookHasNone)
{
    // No string table is passed here, so saving a text has to add the part as well as its
    // declaration.
    const auto original =
        container(workbook_entries({{"sheet", worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}));
    Workbook workbook = load_workbook(original);
    workbook.sheets()[0].set_value(2, 1, CellValue::of_text("새 문자열"));
    const auto saved = std::make_shared<const Bytes>(save_workbook(workbook));
    const Workbook reloaded = load_workbook(saved);
    EXPECT_EQ(reloaded.sheets()[0].value(2, 1), CellValue::of_text("새 문자열"));
    // The reloaded package must be able to find the new part, so the part alone is not enough.
    EXPECT_EQ(reloaded.package().shared_strings_part, "xl/sharedStrings.xml");
    const ZipArchive after(*saved);
    EXPECT_NE(after.inflate(*after.find("[Content_Types].xml")).find("/xl/sharedStrings.xml"), std::string::npos);
}

// Other readers find the shared-string table by its content type and take
// the first part declared with it, whatever the relationships say.
TEST(XlsxEngine, PutsNewStringsIntoTheTableTheContentTypesDeclare)
{
    constexpr std::string_view TABLE_TYPE =
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
    struct Case {
        const char* name;
        std::string declared;               // declared with the table's type, related from nowhere
        std::optional<std::string> content; // the part, when the package holds it
        std::string table;                  // where the texts must go
    };
    // The second case declares a part that is not in the archive, and saving must create it under
    // that name. In the third, the declared part exists but its content is no string table, so it
    // must not be overwritten and the texts go to the default part.
    const Case cases[] = {
        {"an empty table", "xl/strings.xml",
         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" uniqueCount="0"/>)",
         "xl/strings.xml"},
        {"a table the package lacks", "xl/strings.xml", std::nullopt, "xl/strings.xml"},
        {"a part of another kind", "docProps/app.xml", "<Properties/>", "xl/sharedStrings.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = workbook_entries({{"sheet", worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}});
        // Refers to the first entry, the content types part. The push_back below may reallocate
        // the vector, so this reference must not be used after it.
        std::string& types = entries.front().data;
        types.insert(types.rfind("</Types>"),
                     "<Override PartName=\"/" + c.declared + "\" ContentType=\"" + std::string(TABLE_TYPE) + "\"/>");
        if (c.content)
            entries.push_back({c.declared, *c.content});
        Workbook workbook = load_workbook(container(entries));
        workbook.sheets()[0].set_value(2, 1, CellValue::of_text("새 문자열"));
        const auto saved = std::make_shared<const Bytes>(save_workbook(workbook));

        const Workbook reloaded = load_workbook(saved);
        EXPECT_EQ(reloaded.sheets()[0].value(2, 1), CellValue::of_text("새 문자열"));
        EXPECT_EQ(reloaded.package().shared_strings_part, c.table);
        const ZipArchive after(*saved);
        const ContentTypes saved_types = read_content_types(after.inflate(*after.find("[Content_Types].xml")));
        // Holds in the third case too, so the declaration of the new table has to come after the
        // one already there.
        EXPECT_EQ(first_part_of_type(saved_types, TABLE_TYPE), c.declared) << "what other readers take";
        EXPECT_NE(after.inflate(*after.find(c.table)).find("새 문자열"), std::string::npos);
        if (c.content && c.table != c.declared) {
            EXPECT_EQ(after.inflate(*after.find(c.declared)), *c.content) << "left as it was";
        }
        // Counts the overrides that carry the table's type, which catches a second declaration
        // being added for a part already declared. The expected count is 2 only in the third case,
        // where the old declaration stays beside the new one.
        std::size_t tables = 0;
        for (const std::string& part : saved_types.overridden_parts)
            tables += saved_types.by_part.at(part_name_key(part)) == TABLE_TYPE;
        EXPECT_EQ(tables, c.table == c.declared ? 1u : 2u);
    }
}

} // namespace
} // namespace orvane::excel::xlsx
