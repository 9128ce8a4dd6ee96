// The instructor bulk-registration form: what the writer lays out, what the
// reader takes back, and every way a filled form is refused.

#include "excel/instructor_bulk.h"

#include "excel/common/safe_workbook.h"
#include "form_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using orvane::testing::code_of;
using orvane::testing::FixtureSheet;
using orvane::testing::instructor_bulk_form;
using orvane::testing::write_fixture;
using xlsx::CellValue;

class InstructorBulkForm : public ::testing::Test {
  protected:
    std::filesystem::path path() const { return dir_ / "bulk.xlsx"; }

    // Each call rewrites the same file, so one test can parse several variants in turn. An
    // exception from the parser is not caught here and fails the test.
    std::vector<InstructorBulkRow> parse(const FixtureSheet& sheet)
    {
        write_fixture(path(), sheet);
        return parse_instructor_bulk_workbook(path());
    }
    // Returns the error code as text. When the parser accepts the sheet, the result is not one of
    // the refusal codes, so the caller's comparison fails instead of passing silently.
    std::string refusal(const FixtureSheet& sheet)
    {
        write_fixture(path(), sheet);
        return code_of([&] { parse_instructor_bulk_workbook(path()); });
    }

    // GoogleTest constructs a new fixture object for each test, so this directory object lives for
    // one test and its files are not shared with the next.
    orvane::testing::TempDir dir_;
};

TEST_F(InstructorBulkForm, WrittenFormIsReadBackOnceFilled)
{
    write_instructor_bulk_template(path());
    {
        const xlsx::Workbook book = load_safe_workbook(path());
        const xlsx::Sheet& sheet = book.sheets().front();
        EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"강사일괄등록"});
        // The written form also merges row 2 across A to F. The in-memory fixture has no such
        // merge and is still parsed, so the reader does not depend on it.
        EXPECT_EQ(sheet.merged_ranges(), (std::vector<xlsx::CellRange>{{1, 1, 1, 6}, {2, 1, 2, 6}}));
        // Headers sit in row 3, so a last row of 13 means ten entry rows, 4 to 13.
        EXPECT_EQ(sheet.max_row(), 13u);
        EXPECT_EQ(sheet.value(3, 5), CellValue::of_text("노무제공자 취득일"));
        // "@" is the text format. It keeps digits typed into these cells as text, so a leading
        // zero in a resident number survives.
        EXPECT_EQ(book.styles().number_format_code(sheet.style(13, 2)), "@");
        EXPECT_EQ(book.styles().number_format_code(sheet.style(4, 6)), "@");
        EXPECT_EQ(sheet.row_properties(2).height, 32);
    }
    // The prepared entry rows carry formatting but no values, so an untouched form counts as
    // having no rows.
    EXPECT_EQ(code_of([&] { parse_instructor_bulk_workbook(path()); }), "instructor_bulk_rows_missing");

    // Row 5 is left empty on purpose, to show that a gap is skipped and that row 6 keeps its own
    // number. The values mix spellings the reader must take: a padded name, text and numeric
    // codes, and dates with dots, hyphens or no separators.
    orvane::testing::type_into(path(), {
                                           {4, 1, CellValue::of_text(" 김하나 ")},
                                           {4, 2, CellValue::of_text("900101-1234567")},
                                           {4, 3, CellValue::of_text("코딩")},
                                           {4, 4, CellValue::of_text("951")},
                                           {4, 5, CellValue::of_text("2024.3.2")},
                                           {4, 6, CellValue::of_text("2024-03-04")},
                                           {6, 1, CellValue::of_text("박셋")},
                                           {6, 2, CellValue::of_integer(101014123456)},
                                           {6, 3, CellValue::of_text("미술")},
                                           {6, 4, CellValue::of_integer(981)},
                                           {6, 6, CellValue::of_text("20240901")},
                                       });
    // 101014123456 has 12 digits. The reader refuses it and does not guess at a missing zero.
    EXPECT_EQ(code_of([&] { parse_instructor_bulk_workbook(path()); }), "invalid_resident_number");
    // A number stored as a real is accepted once it has 13 digits; below it is read back as
    // "101014-4123456", with the hyphen after the sixth digit.
    orvane::testing::type_into(path(), {{6, 2, CellValue::of_real(1010144123456.0)}});

    const std::vector<InstructorBulkRow> rows = parse_instructor_bulk_workbook(path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].source_row_number, 4);
    EXPECT_EQ(rows[0].name, "김하나");
    EXPECT_EQ(rows[0].resident_number, "900101-1234567");
    EXPECT_EQ(rows[0].occupation_code, domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR);
    EXPECT_EQ(rows[0].qualification_date, make_date(2024, 3, 2));
    // The contract start is a plain date, while the qualification date is optional, hence the
    // dereference here and not in the line above.
    EXPECT_EQ(rows[0].contract_start, *make_date(2024, 3, 4));
    EXPECT_EQ(rows[1].source_row_number, 6);
    EXPECT_EQ(rows[1].resident_number, "101014-4123456");
    EXPECT_EQ(rows[1].occupation_code, domain::OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR);
    // E6 was left empty, which occupation 981 allows.
    EXPECT_FALSE(rows[1].qualification_date);
}

TEST_F(InstructorBulkForm, AChangedFormIsNamedByItsFirstChange)
{
    // The variants carry overlapping changes to pin the order of checks. This one alters the sheet
    // name, title and a header, and the sheet name must win; the next alters title and header, and
    // the title must win.
    FixtureSheet renamed = instructor_bulk_form();
    renamed.name = "Sheet1";
    renamed.set(1, 1, "다른 제목").set(3, 1, "이름");
    FixtureSheet retitled = instructor_bulk_form();
    retitled.set(1, 1, "다른 제목").set(3, 1, "이름");
    FixtureSheet reheaded = instructor_bulk_form();
    reheaded.set(3, 1, "이름");
    FixtureSheet other_f3 = instructor_bulk_form();
    // Column F tolerates a blank header, which marks the older form, but not a different text.
    other_f3.set(3, 6, "비고");
    FixtureSheet second_sheet = instructor_bulk_form();

    EXPECT_EQ(refusal(renamed), "instructor_bulk_sheet_changed");
    // An additional sheet is refused even though the first one is intact.
    write_fixture(path(), {second_sheet, FixtureSheet{.name = "메모"}});
    EXPECT_EQ(code_of([&] { parse_instructor_bulk_workbook(path()); }), "instructor_bulk_sheet_changed");
    EXPECT_EQ(refusal(retitled), "instructor_bulk_title_changed");
    EXPECT_EQ(refusal(reheaded), "instructor_bulk_headers_changed");
    EXPECT_EQ(refusal(other_f3), "instructor_bulk_headers_changed");

    FixtureSheet spaced = instructor_bulk_form();
    // Spacing differences are not a change: the title has lost its spaces, one header has a
    // trailing space and another has spaces between its syllables.
    spaced.set(1, 1, "방과후강사일괄등록양식").set(3, 5, "노무제공자취득일 ").set(3, 2, "주민 등록 번호");
    spaced.set_row(4, {"김하나", "9001011234567", "코딩", "951", "2024-03-02", "2024-03-04"});
    EXPECT_EQ(parse(spaced).size(), 1u);
}

TEST_F(InstructorBulkForm, TheOlderFormTakesTheContractStartFromColumnE)
{
    FixtureSheet legacy = instructor_bulk_form();
    // A blank F3 is what marks the older form. Column E then holds the contract start, and there
    // is no separate qualification date.
    legacy.set(3, 6, std::string(""));
    legacy.set_row(4, {"김하나", "900101 1234567", "코딩", "951", "2024-03-02"});
    legacy.set_row(5, {"박셋", "1010144123456", "미술", "981", "2024-09-01"});
    const std::vector<InstructorBulkRow> rows = parse(legacy);
    ASSERT_EQ(rows.size(), 2u);
    // For occupation 951 the one date serves as both qualification date and contract start. The
    // 981 row below gets the contract start alone.
    EXPECT_EQ(rows[0].qualification_date, make_date(2024, 3, 2));
    EXPECT_EQ(rows[0].contract_start, *make_date(2024, 3, 2));
    EXPECT_FALSE(rows[1].qualification_date);
    EXPECT_EQ(rows[1].contract_start, *make_date(2024, 9, 1));

    // Row 5 is a 981 row, yet an empty E5 is refused, because in this form that cell is the
    // contract start, which both occupations need.
    legacy.set(5, 5, std::string(""));
    EXPECT_EQ(refusal(legacy), "date_missing");
}

TEST_F(InstructorBulkForm, RowsAreCheckedCellByCellInOrder)
{
    struct Case {
        const char* label;
        std::vector<std::string> row;
        const char* code;
    };
    // Most rows have one fault, but "occupation before dates" also has an empty course and two
    // unreadable dates, so its code shows that the occupation is judged first. The 981 case with
    // 30 February shows that an optional date must still be valid when it is filled in.
    const std::vector<Case> cases = {
        {"12 digits (a lost leading zero)",
         {"김하나", "101014123456", "코딩", "951", "2024-03-02", "2024-03-04"},
         "invalid_resident_number"},
        {"resident number missing",
         {"김하나", " ", "코딩", "951", "2024-03-02", "2024-03-04"},
         "required_identifier_missing"},
        {"occupation 952", {"김하나", "9001011234567", "코딩", "952", "", ""}, "invalid_occupation_code"},
        {"occupation before dates", {"김하나", "9001011234567", "", "95 1", "x", "x"}, "invalid_occupation_code"},
        {"951 without a date", {"김하나", "9001011234567", "코딩", "951", "", "2024-03-04"}, "date_missing"},
        {"981 with a bad date", {"김하나", "9001011234567", "코딩", "981", "2024-02-30", "2024-03-04"}, "invalid_date"},
        {"contract start missing", {"김하나", "9001011234567", "코딩", "981", "", ""}, "date_missing"},
        {"name missing", {"", "9001011234567", "코딩", "981", "", "2024-03-04"}, "required_value_missing"},
        {"course missing", {"김하나", "9001011234567", "", "981", "", "2024-03-04"}, "required_value_missing"},
    };
    for (const Case& c : cases) {
        FixtureSheet sheet = instructor_bulk_form();
        sheet.set_row(4, c.row);
        EXPECT_EQ(refusal(sheet), c.code) << c.label;
    }
}

TEST_F(InstructorBulkForm, OnePersonMayBeListedOnceUnderEachOccupation)
{
    FixtureSheet sheet = instructor_bulk_form();
    // The hyphenated and plain spellings are the same resident number. Rows 4 and 6 are both
    // accepted because their occupations differ, 951 and 981.
    sheet.set_row(4, {"김하나", "900101-1234567", "코딩", "951", "2024-03-02", "2024-03-04"});
    sheet.set_row(6, {"김하나", "9001011234567", "유아체육", "981", "", "2024-03-04"});
    // A cell holding nothing but spaces leaves row 7 blank, so it is skipped and not refused for
    // its missing name.
    sheet.set(7, 3, std::string("   "));
    const std::vector<InstructorBulkRow> rows = parse(sheet);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].source_row_number, 6);

    // The third spelling, with a space, and the numeric 951.0 reduce to the same person and
    // occupation as row 4. Duplicates are therefore found on the parsed values, not on the cell
    // text.
    sheet.set_row(8, {"김하나", "900101 1234567", "코딩", "", "2024-03-02", "2024-03-04"}).set(8, 4, 951.0);
    EXPECT_EQ(refusal(sheet), "instructor_bulk_resident_duplicated");
}

} // namespace
} // namespace orvane::excel
