// Every part is read by namespace: an element of an extension's namespace
// never stands in for the main one of the same local name, whichever
// prefix either is written with, and a part whose root is not of its own
// vocabulary refuses the workbook instead of reading as empty.

#include "excel/xlsx/workbook.h"
#include "excel_fixtures/raw_workbooks.h"
#include "producer_workbooks.h"

#include <gtest/gtest.h>

namespace orvane::excel::xlsx {
namespace {

using orvane::fixtures::build_zip;
using orvane::fixtures::RawZipEntry;
using orvane::fixtures::workbook_entries;
using orvane::fixtures::worksheet_xml;

// Must stay above DATE_STYLES, which joins it into its own text during start-up. Objects at
// namespace scope in one file are initialised in the order they are written, so a lower place
// would hand over a string that is not built yet.
const std::string MAIN(testing::SPREADSHEET_NS);
const std::string RELS(testing::DOCUMENT_RELATIONSHIPS_NS);

// 2024-03-01 is serial 45352 in the 1900 date system and 43890 in the 1904 one.
constexpr double MARCH_1_2024 = 45352;
// Taken off a 1900 serial to get what a 1904 workbook stores for the same day: 45352 - 1462 =
// 43890.
constexpr double DAYS_FROM_1900_TO_1904 = 1462;

// Cell formats are picked by position: s="0" is the general one and s="1" the built-in date format
// 14. Without the second, a serial would read as a plain number and show nothing of the date
// system.
const std::string DATE_STYLES = R"(<?xml version="1.0"?><styleSheet xmlns=")" + MAIN +
                                R"("><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";

// Hands out a reference into `entries`, so an edit through it changes the package that is zipped
// later. Adding entries to the vector may leave the reference dangling. A missing part throws, so
// that no test goes on with an unedited package.
std::string& part(std::vector<RawZipEntry>& entries, const std::string& name)
{
    for (RawZipEntry& entry : entries)
        if (entry.name == name)
            return entry.data;
    throw std::logic_error("no such part");
}

Workbook load(const std::vector<RawZipEntry>& entries)
{
    return load_workbook(std::make_shared<const Bytes>(build_zip(entries)));
}

// One sheet holding `serial` under a date format, in a workbook part that
// holds `inside` between its sheets and its end.
std::vector<RawZipEntry> dated_workbook(double serial, const std::string& workbook_children)
{
    // std::to_string writes six decimals, so 45352 is stored as 45352.000000, which is the same
    // number when read back.
    auto entries = workbook_entries(
        {{"sheet", worksheet_xml(R"(<row r="1"><c r="A1" s="1"><v>)" + std::to_string(serial) + "</v></c></row>")}},
        std::nullopt, DATE_STYLES);
    // The whole workbook part is replaced, so its root has just the caller's children. Both
    // prefixes are declared on the root because the children use r: and x15: without declaring
    // them.
    part(entries, "xl/workbook.xml") = R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns=")" + MAIN +
                                       R"(" xmlns:r=")" + RELS + R"(" xmlns:x15="urn:x15">)" + workbook_children +
                                       "</workbook>";
    return entries;
}

// Carries no prefix and so takes the default namespace of the root it is put in. Its r:id="rId1"
// has to match the relationship that workbook_entries wrote, which dated_workbook leaves as it is.
const std::string SHEETS = R"(<sheets><sheet name="sheet" sheetId="1" r:id="rId1"/></sheets>)";
// What Excel 2013 and later write into nearly every workbook part.
const std::string EXTENSION =
    R"(<extLst><ext uri="{140A7094-0E35-4892-8432-C4D2E57EDEB5}"><x15:workbookPr chartTrackingRefBase="1"/>)"
    R"(</ext></extLst>)";

TEST(XlsxNamespaces, TheDateSystemIsTheMainWorkbookPropertiesOnly)
{
    struct Case {
        const char* name;
        std::string children;
        bool date1904;
    };
    const Case cases[] = {
        {"1904 alone", R"(<workbookPr date1904="1"/>)" + SHEETS, true},
        {"1904, then the extension's properties", R"(<workbookPr date1904="1"/>)" + SHEETS + EXTENSION, true},
        {"the extension's properties first",
         R"(<x15:workbookPr chartTrackingRefBase="1"/><workbookPr )"
         R"(date1904="true"/>)" +
             SHEETS,
         true},
        {"main written with a prefix of its own",
         R"(<m:workbookPr xmlns:m=")" + MAIN + R"(" date1904="1"/>)" + SHEETS + EXTENSION, true},
        {"only the extension says 1904", R"(<workbookPr/>)" + SHEETS + R"(<x15:workbookPr date1904="1"/>)", false},
        {"a prefixed attribute is another vocabulary's", R"(<workbookPr x15:date1904="1"/>)" + SHEETS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches store the same day: 43890 where 1904 is expected and 45352 where it is
        // not. The expected cell value is therefore one constant for every case.
        const double stored = c.date1904 ? MARCH_1_2024 - DAYS_FROM_1900_TO_1904 : MARCH_1_2024;
        const Workbook workbook = load(dated_workbook(stored, c.children));
        EXPECT_EQ(workbook.uses_1904_dates(), c.date1904);
        // Checks the effect of the flag as well as the flag. Were the extension's date1904 obeyed
        // in the case that has nothing else, 45352 would come out as 45352 + 1462 = 46814; were a
        // true flag missed, 43890 would come out unshifted.
        EXPECT_EQ(workbook.sheets().at(0).value(1, 1), CellValue::of_serial(CellKind::date_time, MARCH_1_2024));
    }
}

TEST(XlsxNamespaces, TheStrictWorkbookPropertiesSetTheDateSystem)
{
    auto entries =
        dated_workbook(MARCH_1_2024 - DAYS_FROM_1900_TO_1904, R"(<workbookPr date1904="1"/>)" + SHEETS + EXTENSION);
    // Applied after the main properties and the extension are both in place, so that the rewriting
    // covers the whole workbook part. The vector is moved out and assigned again, which leaves it
    // usable for the load.
    entries = testing::as_strict(std::move(entries));
    const Workbook workbook = load(entries);
    EXPECT_TRUE(workbook.uses_1904_dates());
    EXPECT_EQ(workbook.sheets().at(0).value(1, 1), CellValue::of_serial(CellKind::date_time, MARCH_1_2024));
}

TEST(XlsxNamespaces, ElementsOfOtherNamespacesNeverStandInForTheMainOnes)
{
    // Begins with a space because it is put straight after the closing quote of the xmlns
    // attribute.
    const std::string other = R"( xmlns:e="urn:extension")";
    // A sheet entry, a cell and a string item in another namespace are not
    // read; a differential format's number format does not replace the
    // cell format's of the same id.
    const std::string strings = R"(<?xml version="1.0"?><sst xmlns=")" + MAIN + R"(")" + other +
                                R"(><e:si><t>not an item</t></e:si><si><t>성명</t><e:t>not a run</e:t></si></sst>)";
    // Number format 164 is defined twice: as a date for cell formats and as 0.00 inside the dxf.
    // C1 uses it through s="1", so if the later definition won, C1 would come out as a number
    // instead of a date.
    const std::string styles = R"(<?xml version="1.0"?><styleSheet xmlns=")" + MAIN +
                               R"("><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts>)"
                               R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>)"
                               R"(<dxfs count="1"><dxf><numFmt numFmtId="164" formatCode="0.00"/></dxf></dxfs>)"
                               R"(</styleSheet>)";
    // The cell A2 and the mergeCell are in the main namespace themselves and only their parents
    // are not, so a foreign element has to be skipped with all it holds. A1 refers to string 0,
    // which is the main item only if the e:si before it is not counted.
    const std::string sheet =
        R"(<?xml version="1.0"?><worksheet xmlns=")" + MAIN + R"(")" + other +
        R"(><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><e:c r="B1"><e:v>2</e:v></e:c>)"
        R"(<c r="C1" s="1"><v>45352</v></c></row><e:row r="2"><c r="A2"><v>3</v></c></e:row></sheetData>)"
        R"(<e:mergeCells><mergeCell ref="A1:C1"/></e:mergeCells></worksheet>)";
    auto entries = workbook_entries({{"sheet", sheet}}, strings, styles);
    std::string& workbook_part = part(entries, "xl/workbook.xml");
    // A replaced length of zero makes this an insertion just before the closing tag. The string is
    // a reference into `entries`, so the edit has to come before the load.
    workbook_part.replace(workbook_part.find("</sheets>"), 0,
                          R"(<e:sheet xmlns:e="urn:extension" name="hidden" sheetId="9" r:id="rId9"/>)");

    const Workbook workbook = load(entries);
    ASSERT_EQ(workbook.sheet_names(), std::vector<std::string>{"sheet"});
    const Sheet& read = workbook.sheets().at(0);
    EXPECT_EQ(read.value(1, 1), CellValue::of_text("성명"));
    EXPECT_TRUE(read.value(1, 2).is_empty());
    EXPECT_EQ(read.value(1, 3), CellValue::of_serial(CellKind::date_time, MARCH_1_2024));
    EXPECT_TRUE(read.value(2, 1).is_empty());
    // A foreign row must not stretch the sheet either: with e:row counted, this would be 2.
    EXPECT_EQ(read.max_row(), 1u);
    EXPECT_TRUE(read.merged_ranges().empty());
}

TEST(XlsxNamespaces, APartOutsideItsVocabularyRefusesTheWorkbook)
{
    const std::string sheet = worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    struct Case {
        const char* name;
        std::string part;
        std::string from; // replaced in that part
        std::string to;
    };
    const Case cases[] = {
        {"worksheet in no namespace", "xl/worksheets/sheet1.xml", R"( xmlns=")" + MAIN + R"(")", ""},
        {"worksheet in another namespace", "xl/worksheets/sheet1.xml", MAIN, "urn:other"},
        {"workbook in no namespace", "xl/workbook.xml", R"( xmlns=")" + MAIN + R"(")", ""},
        {"relationships in no namespace", "xl/_rels/workbook.xml.rels",
         R"( xmlns=")" + std::string(testing::PACKAGE_RELATIONSHIPS_NS) + R"(")", ""},
        {"content types in no namespace", "[Content_Types].xml",
         R"( xmlns=")" + std::string(testing::CONTENT_TYPES_NS) + R"(")", ""},
        {"a prefix nothing declares", "xl/worksheets/sheet1.xml", "<row r=\"1\">", "<q:row r=\"1\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = workbook_entries({{"sheet", sheet}});
        std::string& data = part(entries, c.part);
        const std::size_t at = data.find(c.from);
        // Keeps a case from passing or failing for the wrong reason when the fixture's text
        // changes and the searched string is no longer there. A failed ASSERT leaves the test
        // function, so the cases after it do not run.
        ASSERT_NE(at, std::string::npos);
        data.replace(at, c.from.size(), c.to);
        EXPECT_THROW(load(entries), XlsxError);
    }
}

} // namespace
} // namespace orvane::excel::xlsx
