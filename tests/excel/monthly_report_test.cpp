// The report writer against templates built cell by cell: what the template
// check refuses and accepts, and how the rows are filled.

#include "excel/monthly_report.h"

#include "common/dates.h"
#include "excel/common/safe_workbook.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/raw_workbooks.h"
#include "platform/files.h"
#include "producer_workbooks.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "workbook_fixture.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using orvane::testing::code_of;
using orvane::testing::FixtureSheet;
using orvane::testing::FixtureStyle;
using orvane::testing::write_fixture;
namespace fs = std::filesystem;

// This is the title the template check expects; the tests below vary its spelling and wording.
const std::string TITLE_TEXT = "고용·산재보험 노무제공자 월보수액신고 (전자신고용)";
const std::vector<std::string> HEADER_TEXTS = {"보험구분", "성명",       "주민(외국인)등록번호",
                                               "직종부호", "자격취득일", "월보수액"};

// The six columns of a data row each look different, so a copied style can
// be told apart from a default one.
const std::vector<FixtureStyle> COLUMN_STYLES = {
    {.number_format = "@", .border = true},
    {.bold = true, .number_format = "@", .border = true},
    {.fill = 0xFFF2CC, .number_format = "@", .border = true},
    {.number_format = "@"},
    {.fill = 0xDDEBF7, .number_format = "@"},
    {.bold = true, .fill = 0xE2EFDA, .number_format = "@", .border = true},
};

// The agency form with styled empty rows 3 to `last_row`.
FixtureSheet report_template(std::uint32_t last_row)
{
    // The sheet name is left at the fixture's default, which the template check accepts; changing
    // it gives worksheet_signature_changed.
    FixtureSheet sheet;
    sheet.set(1, 1, TITLE_TEXT).style(1, 1, {.bold = true});
    sheet.merges.push_back({1, 1, 1, 6});
    sheet.set_row(2, HEADER_TEXTS);
    // Data cells get a style but no value. With last_row 2 the loop does not run, leaving a form
    // without a data row.
    for (std::uint32_t row = 3; row <= last_row; ++row)
        for (std::uint32_t column = 1; column <= 6; ++column)
            sheet.style(row, column, COLUMN_STYLES[column - 1]);
    return sheet;
}

MonthlyReportRow row_951(std::string name, std::int64_t amount)
{
    // The insurance type keeps its default, which the writer puts out as "5". The other fields
    // form a row that passes validation, so a test can break one field at a time.
    return MonthlyReportRow{
        .name = std::move(name),
        .resident_number = "9001011234567",
        .occupation_code = domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR,
        .qualification_date = make_date(2024, 3, 1),
        .report_amount = domain::WonAmount(amount),
    };
}

MonthlyReportRow row_981(std::string name, std::int64_t amount)
{
    // The qualification date from the 951 row is kept; the writer leaves it out for 981.
    MonthlyReportRow row = row_951(std::move(name), amount);
    row.occupation_code = domain::OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR;
    return row;
}

std::vector<MonthlyReportRow> numbered_rows(std::size_t count)
{
    std::vector<MonthlyReportRow> rows;
    // Name and amount both follow the index, so a misplaced row is visible: the 40th row is "강사40"
    // with 100039.
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(row_951("강사" + std::to_string(i + 1), 100000 + static_cast<std::int64_t>(i)));
    return rows;
}

class MonthlyReportWriter : public ::testing::Test {
  protected:
    fs::path template_path() const { return dir_ / "template.xlsx"; }
    fs::path output_path() const { return dir_ / "report.xlsx"; }

    // Runs the writer and returns the reloaded report. The hook runs once the template is on disk,
    // so a test can alter the package in ways the sheet fixture does not express.
    xlsx::Workbook write(const FixtureSheet& sheet, const std::vector<MonthlyReportRow>& rows,
                         const std::function<void()>& after_writing = {})
    {
        write_fixture(template_path(), sheet);
        if (after_writing)
            after_writing();
        // Read after the hook, so the comparison below covers the file the writer actually
        // received.
        const Bytes template_bytes = platform::read_file(template_path());
        write_monthly_report(template_path(), output_path(), rows);
        // The writer must leave the template byte for byte as it was. EXPECT is needed here, since
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(platform::read_file(template_path()), template_bytes);
        return load_safe_workbook(output_path());
    }

    std::string refusal(const FixtureSheet& sheet)
    {
        write_fixture(template_path(), sheet);
        // The two rows are valid, so the refusal can come from the template alone.
        const std::string code =
            code_of([&] { write_monthly_report(template_path(), output_path(), numbered_rows(2)); });
        // A refused template must not leave a report behind, not even a partial one. Tests using
        // this helper must not have written one before.
        EXPECT_FALSE(fs::exists(output_path()));
        return code;
    }

    orvane::testing::TempDir dir_;
};

TEST(MonthlyReportRowChecks, RefuseInTheirOrder)
{
    struct Case {
        const char* label;
        MonthlyReportRow row;
        const char* code;
    };
    MonthlyReportRow blank_name = row_951("  ", 1);
    // Forty digits would also be too long, so this row has two faults.
    blank_name.resident_number = std::string(40, '1'); // the blank name is reported first
    MonthlyReportRow blank_resident = row_951("김하나", 1);
    blank_resident.resident_number = "\t";
    MonthlyReportRow long_name = row_951(std::string(101, 'a'), 1);
    // An unknown occupation as a second fault: the length of the name has to be reported before
    // it.
    long_name.occupation_code = static_cast<domain::OccupationCode>(950);
    MonthlyReportRow long_resident = row_951("김하나", 1);
    long_resident.resident_number = std::string(33, '1');
    MonthlyReportRow unknown_code = row_951("김하나", 1);
    unknown_code.occupation_code = static_cast<domain::OccupationCode>(950);
    MonthlyReportRow bad_date = row_951("김하나", 1);
    // Chrono date parts can hold a day that does not exist, so 30 February gets as far as
    // validate().
    bad_date.qualification_date = Date{std::chrono::year(2024), std::chrono::month(2), std::chrono::day(30)};
    MonthlyReportRow undated_951 = row_951("김하나", 1);
    undated_951.qualification_date.reset();
    // With the wrong insurance type added, the missing date must still be the one reported.
    undated_951.insurance_type = "6";
    MonthlyReportRow other_insurance = row_951("김하나", 1);
    other_insurance.insurance_type = "6";
    MonthlyReportRow undated_981 = row_981("김하나", 1);
    undated_981.qualification_date.reset();
    // Both limits are inclusive: 100 characters of name and 32 of resident number pass, while 101
    // and 33 are refused above.
    MonthlyReportRow longest = row_951(std::string(100, 'a'), 1);
    longest.resident_number = std::string(32, '1');

    const std::vector<Case> cases = {
        {"blank name", blank_name, "monthly_report_identity_missing"},
        {"blank resident number", blank_resident, "monthly_report_identity_missing"},
        {"101-character name", long_name, "monthly_report_identity_too_long"},
        {"33-character resident number", long_resident, "monthly_report_identity_too_long"},
        {"occupation 950", unknown_code, "invalid_occupation_code"},
        {"2024-02-30", bad_date, "invalid_qualification_date"},
        {"951 without a date", undated_951, "qualification_date_required_for_951"},
        {"insurance kind 6", other_insurance, "invalid_monthly_report_insurance_type"},
        {"981 without a date", undated_981, "no error"},
        {"longest accepted identity", longest, "no error"},
    };
    // "no error" is what code_of returns when nothing is thrown, so accepted and refused rows
    // share one table.
    for (const Case& c : cases)
        EXPECT_EQ(code_of([&] { c.row.validate(); }), c.code) << c.label;
}

TEST_F(MonthlyReportWriter, TemplateCheckRefusesEachChange)
{
    struct Case {
        const char* label;
        FixtureSheet sheet;
        const char* code;
    };
    FixtureSheet renamed = report_template(10);
    renamed.name = "Sheet1";
    FixtureSheet second_merge = report_template(10);
    // The title merge is still correct here; a further merge, A2 to B2, is enough for a refusal.
    second_merge.merges.push_back({2, 1, 2, 2});
    FixtureSheet no_merge = report_template(10);
    no_merge.merges.clear();
    FixtureSheet wider_title = report_template(10);
    // One merge at the right place but one column too wide, reaching G.
    wider_title.merges = {{1, 1, 1, 7}};
    FixtureSheet retitled = report_template(10);
    // This title lacks a word and is not just spelled differently, so normalising it does not make
    // it match.
    retitled.set(1, 1, "고용보험 노무제공자 월보수액신고 (전자신고용)");
    FixtureSheet reheaded = report_template(10);
    reheaded.set(2, 6, "보수액");
    FixtureSheet swapped = report_template(10);
    // Both texts remain present, but in each other's column, so the check must compare by
    // position.
    swapped.set(2, 2, HEADER_TEXTS[2]).set(2, 3, HEADER_TEXTS[1]);
    FixtureSheet seventh_column = report_template(10);
    // A single value in G5 widens the used area to seven columns, although title and headers are
    // untouched.
    seventh_column.set(5, 7, "메모");
    // There is no data row at all, and so none whose style further rows could take.
    FixtureSheet two_rows = report_template(2);

    const std::vector<Case> cases = {
        {"sheet renamed", renamed, "worksheet_signature_changed"},
        {"second merged range", second_merge, "monthly_report_template_merge_changed"},
        {"title not merged", no_merge, "monthly_report_template_merge_changed"},
        {"title merged over G", wider_title, "monthly_report_template_merge_changed"},
        {"title changed", retitled, "monthly_report_template_title_changed"},
        {"header changed", reheaded, "monthly_report_template_header_changed"},
        {"headers swapped", swapped, "monthly_report_template_header_changed"},
        {"seventh column used", seventh_column, "monthly_report_template_dimensions_changed"},
        {"only rows 1 and 2", two_rows, "monthly_report_template_dimensions_changed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.sheet), c.code) << c.label;
}

// The document in UTF-16 (little-endian, with its byte-order mark and
// declaration), as some producers save parts.
std::string utf16_document(std::string utf8)
{
    const std::string declared = "encoding=\"UTF-8\"";
    // A document without this declaration is still converted, just without a changed encoding
    // name.
    if (const std::size_t at = utf8.find(declared); at != std::string::npos)
        utf8.replace(at, declared.size(), "encoding=\"UTF-16\"");
    // FF FE is the byte-order mark of little-endian UTF-16; put() below writes the low byte first
    // to match it.
    std::string out = "\xFF\xFE";
    const auto put = [&out](std::uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    // Decodes one UTF-8 character per pass. The input has to be well-formed, since neither the
    // continuation bytes nor the remaining length is checked.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shifted mask keeps the payload bits of the lead byte, 0x0F for three bytes. For "성"
        // (EC 84 B1) that gives 0xC, then 0x304 and 0xC131 as the continuation bytes each add six
        // bits.
        std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, whose upper bits give D83D and whose lower ten bits give DE00.
        if (code_point >= 0x10000) {
            put(0xD800 + ((code_point - 0x10000) >> 10));
            put(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        } else {
            put(code_point);
        }
    }
    return out;
}

// Writes the container at `path` again with its entries passed through `change`.
void rewrite_package(
    const fs::path& path,
    const std::function<std::vector<orvane::fixtures::RawZipEntry>(std::vector<orvane::fixtures::RawZipEntry>)>& change)
{
    const Bytes bytes = platform::read_file(path);
    const xlsx::ZipArchive archive(bytes);
    std::vector<orvane::fixtures::RawZipEntry> entries;
    // The callback receives inflated contents in archive order. It returns the full list to pack,
    // so it may alter, add or drop entries.
    for (std::size_t i = 0; i < archive.entries().size(); ++i)
        entries.push_back({archive.entries()[i].name, archive.inflate(i)});
    orvane::fixtures::write_bytes(path, orvane::fixtures::build_zip(change(std::move(entries))));
}

void rewrite_part(const fs::path& path, const std::string& name, const std::function<std::string(std::string)>& change)
{
    // Entries with other names pass through unchanged. If no entry has the given name, the package
    // is repacked with the same contents.
    rewrite_package(path, [&](std::vector<orvane::fixtures::RawZipEntry> entries) {
        for (auto& entry : entries)
            if (entry.name == name)
                entry.data = change(std::move(entry.data));
        return entries;
    });
}

TEST_F(MonthlyReportWriter, FillsAStrictTemplateInItsOwnNamespaces)
{
    // The template has three data rows, 3 to 5, for eight instructors, so the writer must both
    // fill existing rows and add new ones in the strict namespace.
    const xlsx::Workbook out = write(report_template(5), numbered_rows(8),
                                     [&] { rewrite_package(template_path(), orvane::testing::as_strict); });
    const xlsx::Sheet& sheet = out.sheets().front();
    for (std::uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(sheet.value(3 + k, 2), xlsx::CellValue::of_text("강사" + std::to_string(k + 1)));
    const Bytes saved = platform::read_file(output_path());
    const xlsx::ZipArchive archive(saved);
    // These two parts are checked in the raw XML, because the reloaded workbook shows the values
    // but not which namespace they were written in.
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        const std::string document = archive.inflate(*archive.find(part));
        // One element left in the usual spreadsheet namespace would make the part a mixture of
        // both.
        EXPECT_EQ(document.find("schemas.openxmlformats.org/spreadsheetml"), std::string::npos) << part;
        EXPECT_NE(document.find(orvane::testing::STRICT_SPREADSHEET_NS), std::string::npos) << part;
    }
}

TEST_F(MonthlyReportWriter, TemplateCheckRefusesPartsOurTextCannotBeWrittenInto)
{
    const auto latin1 = [](std::string document) {
        const std::string declared = "encoding=\"UTF-8\"";
        // Only the declared encoding changes; the bytes stay as they were. If the declaration were
        // absent, replace() would throw on the npos position, so the case cannot quietly test an
        // unaltered part.
        return document.replace(document.find(declared), declared.size(), "encoding=\"ISO-8859-1\"");
    };
    struct Case {
        const char* part;
        std::function<std::string(std::string)> change;
    };
    // Each part is spoiled by itself, so the sheet and the shared strings are both shown to be
    // checked.
    for (const Case& c : {Case{"xl/worksheets/sheet1.xml", utf16_document},
                          Case{"xl/sharedStrings.xml", utf16_document}, Case{"xl/worksheets/sheet1.xml", latin1}}) {
        SCOPED_TRACE(c.part);
        write_fixture(template_path(), report_template(5));
        rewrite_part(template_path(), c.part, c.change);
        // Taken after the part was changed, so that the later comparison detects a write by the
        // report writer and not this setup.
        const Bytes template_bytes = platform::read_file(template_path());
        EXPECT_EQ(code_of([&] { write_monthly_report(template_path(), output_path(), numbered_rows(2)); }),
                  "monthly_report_template_not_rewritable");
        EXPECT_FALSE(fs::exists(output_path()));
        EXPECT_EQ(platform::read_file(template_path()), template_bytes);
        // Loading still succeeds, so the refusal comes from the need to write into the part and
        // not from an unreadable file.
        EXPECT_EQ(load_safe_workbook(template_path()).sheets()[0].value(2, 2), xlsx::CellValue::of_text("성명"))
            << "the form itself still reads";
    }
}

TEST_F(MonthlyReportWriter, TitleCheckAcceptsSpacingBracketsAndTheOtherMiddleDot)
{
    // The variants differ in spaces, bracket shapes, full-width characters, the dot character and
    // a line break, which normalising removes or unifies. From the second title on, the report of
    // the previous pass already exists and is replaced.
    for (const std::string title : {
             "고용·산재보험 노무제공자 월보수액신고 (전자신고용)",
             "고용ㆍ산재보험노무제공자월보수액신고(전자신고용)",
             "[고용·산재보험  노무제공자 월보수액신고] {전자신고용}",
             "고용ㆍ산재보험 노무제공자 월보수액신고　（전자신고용）",
             // A line break typed inside the cell; the file holds it as _x000D_.
             "고용·산재보험 노무제공자\r\n월보수액신고 (전자신고용)",
         }) {
        FixtureSheet sheet = report_template(5);
        sheet.set(1, 1, title);
        write_fixture(template_path(), sheet);
        EXPECT_EQ(code_of([&] { write_monthly_report(template_path(), output_path(), numbered_rows(1)); }), "no error")
            << title;
    }
}

TEST_F(MonthlyReportWriter, FillsFewRowsIntoALongTemplateAndKeepsTheRestStyledAndEmpty)
{
    FixtureSheet sheet = report_template(50);
    // Last month's lines left in the template are cleared, not kept below the new ones.
    for (std::uint32_t row = 3; row <= 9; ++row)
        sheet.set_row(row, {"5", "지난달", "8001011234567", "951", "20230101", "999"});
    // Loads the template on its own first, to have its styles for comparison. The write() call
    // below puts the same sheet at the same path again.
    const xlsx::Workbook template_book = [&] {
        write_fixture(template_path(), sheet);
        return load_safe_workbook(template_path());
    }();

    const xlsx::Workbook book = write(sheet, numbered_rows(3));
    const xlsx::Sheet& out = book.sheets().front();
    // The length of the template is kept: the 45 rows below the new ones are emptied, not removed.
    EXPECT_EQ(out.max_row(), 50u);
    EXPECT_EQ(out.max_column(), 6u);
    EXPECT_EQ(out.value(5, 2), xlsx::CellValue::of_text("강사3"));
    for (std::uint32_t row = 6; row <= 50; ++row)
        for (std::uint32_t column = 1; column <= 6; ++column) {
            EXPECT_TRUE(out.value(row, column).is_empty()) << row << "," << column;
            EXPECT_EQ(out.style(row, column), template_book.sheets().front().style(row, column)) << row;
        }
    EXPECT_EQ(out.value(1, 1), xlsx::CellValue::of_text(TITLE_TEXT));
    EXPECT_EQ(out.merged_ranges(), std::vector<xlsx::CellRange>({{1, 1, 1, 6}}));
}

TEST_F(MonthlyReportWriter, RowsBeyondTheTemplateTakeTheLastRowsStyleHeightAndHiddenFlag)
{
    FixtureSheet sheet = report_template(3);
    // The single data row gets an unusual height and a hidden flag, so that copied row properties
    // can be told from defaults.
    sheet.rows[3] = {.height = 21.5, .hidden = true};
    const xlsx::Workbook book = write(sheet, numbered_rows(40));
    const xlsx::Sheet& out = book.sheets().front();

    // Forty rows starting at row 3 end at 3 + 40 - 1 = 42.
    EXPECT_EQ(out.max_row(), 42u);
    const xlsx::RowProperties source = out.row_properties(3);
    // Stops here if row 3 has lost its own height or flag, instead of repeating the failure for
    // the 39 rows copied from it.
    ASSERT_EQ(source.height, 21.5);
    ASSERT_TRUE(source.hidden);
    for (std::uint32_t row = 4; row <= 42; ++row) {
        for (std::uint32_t column = 1; column <= 6; ++column)
            EXPECT_EQ(out.style(row, column), out.style(3, column)) << row << "," << column;
        EXPECT_EQ(out.row_properties(row).height, 21.5) << row;
        EXPECT_TRUE(out.row_properties(row).hidden) << row;
    }
    // Guards the loop above, which would also pass if every column had ended up with one and the
    // same style.
    EXPECT_NE(out.style(4, 2), out.style(4, 3));
    EXPECT_EQ(out.value(42, 2), xlsx::CellValue::of_text("강사40"));
    // The last amount is 100000 + 39, written as plain digits in a text cell.
    EXPECT_EQ(out.value(42, 6), xlsx::CellValue::of_text("100039"));
}

TEST_F(MonthlyReportWriter, WritesEveryCellAsTextAndTheDateOnlyFor951)
{
    MonthlyReportRow dated_981 = row_981("박둘", 0);
    // A 981 row may carry a date; it is set here to show that the writer leaves the cell empty all
    // the same.
    dated_981.qualification_date = make_date(2023, 12, 31);
    // The leading zero would be lost if the number were written as a numeric cell.
    dated_981.resident_number = "0101014123456";
    const xlsx::Workbook book = write(report_template(3), {row_951("=김하나", 1234567), dated_981});
    const xlsx::Sheet& out = book.sheets().front();

    // The date is written as eight digits without separators and the amount without thousands
    // separators, both as text.
    const std::vector<std::string> first = {"5", "=김하나", "9001011234567", "951", "20240301", "1234567"};
    for (std::uint32_t column = 1; column <= 6; ++column)
        EXPECT_EQ(out.value(3, column), xlsx::CellValue::of_text(first[column - 1])) << column;
    // The name begins with "=", so this proves that it was stored as text and not as a formula.
    EXPECT_EQ(out.formula_kind(3, 2), xlsx::FormulaKind::none);

    EXPECT_EQ(out.value(4, 3), xlsx::CellValue::of_text("0101014123456"));
    EXPECT_EQ(out.value(4, 4), xlsx::CellValue::of_text("981"));
    EXPECT_TRUE(out.value(4, 5).is_empty());
    // An amount of zero is written as "0"; an empty cell would look like a missing amount.
    EXPECT_EQ(out.value(4, 6), xlsx::CellValue::of_text("0"));
}

TEST_F(MonthlyReportWriter, AnEmptyListClearsTheDataRowsAndStillSaves)
{
    FixtureSheet sheet = report_template(8);
    // One old row is left in, since an empty template would pass even if nothing were cleared.
    sheet.set_row(3, {"5", "지난달", "8001011234567", "951", "20230101", "999"});
    const xlsx::Workbook book = write(sheet, {});
    const xlsx::Sheet& out = book.sheets().front();
    EXPECT_EQ(out.max_row(), 8u);
    for (std::uint32_t column = 1; column <= 6; ++column)
        EXPECT_TRUE(out.value(3, column).is_empty());
    // Clearing starts below the headers; row 2 must survive it.
    EXPECT_EQ(out.value(2, 3), xlsx::CellValue::of_text(HEADER_TEXTS[2]));
}

TEST_F(MonthlyReportWriter, AnInvalidRowStopsBeforeAnythingIsWritten)
{
    write_fixture(template_path(), report_template(5));
    std::vector<MonthlyReportRow> rows = numbered_rows(3);
    // The fault is in the last row, so checking rows one at a time while writing would be noticed:
    // the first two are valid.
    rows[2].qualification_date.reset();
    EXPECT_EQ(code_of([&] { write_monthly_report(template_path(), output_path(), rows); }),
              "qualification_date_required_for_951");
    EXPECT_FALSE(fs::exists(output_path()));
}

TEST_F(MonthlyReportWriter, AFailedSaveLeavesTheEarlierOutputInPlace)
{
    write_fixture(template_path(), report_template(5));
    platform::write_new_file_synced(output_path(), Bytes{'o', 'l', 'd'});
    FixtureSheet retitled = report_template(5);
    retitled.set(1, 1, "다른 양식");
    // Replaces the valid template at the same path. The failure therefore comes from the title
    // check, with an earlier report already in place.
    write_fixture(template_path(), retitled);
    EXPECT_EQ(code_of([&] { write_monthly_report(template_path(), output_path(), numbered_rows(1)); }),
              "monthly_report_template_title_changed");
    // The earlier report must remain complete, neither removed nor truncated.
    EXPECT_EQ(platform::read_file(output_path()), (Bytes{'o', 'l', 'd'}));
}

TEST(ShippedReportTemplate, PassesTheCheckAndFillsWithTextTypedRows)
{
    // The tests above build their templates; this one takes the template from the source tree, so
    // a change to that file that breaks the check is caught here.
    const fs::path shipped = orvane::testing::source_file("resources/monthly-report-template-v1.xlsx");
    orvane::testing::TempDir dir;
    write_monthly_report(shipped, dir / "report.xlsx", numbered_rows(120));

    const xlsx::Workbook book = load_safe_workbook(dir / "report.xlsx");
    const xlsx::Sheet& out = book.sheets().front();
    // 120 rows from row 3 on end at row 122, and the last amount is 100000 + 119.
    EXPECT_EQ(out.max_row(), 122u);
    EXPECT_EQ(out.value(122, 6), xlsx::CellValue::of_text("100119"));
    for (std::uint32_t column = 1; column <= 6; ++column) {
        // Text format in the template's own first data row keeps leading zeros if someone edits
        // the report by hand.
        EXPECT_EQ(book.styles().number_format_code(out.style(3, column)), "@") << column;
        // The last row has to look like the first, whether it was already in the template or added
        // by the writer.
        EXPECT_EQ(out.style(122, column), out.style(3, column)) << column;
    }
}

} // namespace
} // namespace orvane::excel
