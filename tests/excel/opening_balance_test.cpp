// The opening-balance form: identity columns pre-filled, rows without a
// balance skipped, signed amounts with their bounds.

#include "excel/opening_balance.h"

#include "excel/common/safe_workbook.h"
#include "form_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using orvane::testing::code_of;
using orvane::testing::FixtureSheet;
using orvane::testing::FixtureValue;
using orvane::testing::opening_balance_form;
using orvane::testing::write_fixture;
using xlsx::CellValue;

// Both helpers write the sheet to the same path and then parse it, so each call replaces the
// previous workbook. One hands back the rows and lets a refusal escape as an exception; the other
// hands back the refusal's code.
class OpeningBalanceForm : public ::testing::Test {
  protected:
    std::filesystem::path path() const { return dir_ / "opening.xlsx"; }

    std::vector<OpeningBalanceExcelRow> parse(const FixtureSheet& sheet)
    {
        write_fixture(path(), sheet);
        return parse_opening_balance_workbook(path());
    }
    std::string refusal(const FixtureSheet& sheet)
    {
        write_fixture(path(), sheet);
        return code_of([&] { parse_opening_balance_workbook(path()); });
    }

    orvane::testing::TempDir dir_;
};

// A row with its identity filled and the given month and balances.
FixtureSheet with_row(FixtureSheet sheet, std::uint32_t row, FixtureValue id, FixtureValue month,
                      FixtureValue employment, FixtureValue industrial)
{
    // The sheet is taken by value, so the caller's form stays unchanged and calls can be nested to
    // fill several rows. Coordinates count from one: columns 1 to 5 hold the identity, 6 the
    // month, 7 and 8 the two balances.
    sheet.set(row, 1, std::move(id)).set(row, 2, std::string("김하나")).set(row, 3, std::string("1990-01-01"));
    sheet.set(row, 4, std::string("코딩")).set(row, 5, std::string("재직"));
    sheet.set(row, 6, std::move(month)).set(row, 7, std::move(employment)).set(row, 8, std::move(industrial));
    return sheet;
}

// Follows the form through its whole life: written as a template, inspected cell by cell, refused
// while nothing is filled in, then typed into and read back.
TEST_F(OpeningBalanceForm, WrittenFormIsReadBackOnceFilled)
{
    write_opening_balance_template(path(), orvane::testing::registered_instructors());
    {
        // The inner block ends the workbook's lifetime before the same file is parsed and changed
        // below.
        const xlsx::Workbook book = load_safe_workbook(path());
        const xlsx::Sheet& sheet = book.sheets().front();
        EXPECT_EQ(sheet.merged_ranges(), (std::vector<xlsx::CellRange>{{1, 1, 1, 8}, {2, 1, 2, 8}}));
        EXPECT_EQ(sheet.value(4, 1), CellValue::of_integer(1));
        EXPECT_EQ(sheet.value(4, 3), CellValue::of_text("1990-01-01"));
        const std::vector<std::string> labels = {"재직", "퇴직", "비활성", "on_leave"};
        // Data starts at row 4, under two merged rows and the header row, so row 4 maps to
        // labels[0] and row 7 to labels[3], the bare text on_leave.
        for (std::uint32_t row = 4; row <= 7; ++row)
            EXPECT_EQ(sheet.value(row, 5), CellValue::of_text(labels[row - 4]));
        // The "@" format is Excel's text format; it keeps what a user types as text, which is why
        // the parser has to accept amounts and ids written as strings.
        EXPECT_EQ(book.styles().number_format_code(sheet.style(7, 8)), "@");
        EXPECT_EQ(book.styles().number_format_code(sheet.style(5, 1)), "@");
        EXPECT_EQ(sheet.row_properties(2).height, 34);
    }
    EXPECT_EQ(code_of([&] { parse_opening_balance_workbook(path()); }), "opening_balance_rows_missing");

    // Only rows 5 and 7 are filled, leaving 4 and 6 with nothing but their identity, so two rows
    // must come back. The entries mix text with a separator, a padded month and a true integer.
    orvane::testing::type_into(path(), {
                                           {5, 6, CellValue::of_text("2024-12")},
                                           {5, 7, CellValue::of_text("-12,500")},
                                           {7, 6, CellValue::of_text(" 2024-12 ")},
                                           {7, 8, CellValue::of_integer(30000)},
                                       });
    const std::vector<OpeningBalanceExcelRow> rows = parse_opening_balance_workbook(path());
    ASSERT_EQ(rows.size(), 2u);
    // The row's number in the sheet, not its place in the result, so it stays right when rows
    // above are skipped.
    EXPECT_EQ(rows[0].source_row_number, 5);
    EXPECT_EQ(rows[0].instructor_id, 2);
    // A name starting with an equals sign must survive the round trip as text and not turn into a
    // formula.
    EXPECT_EQ(rows[0].name, "=이둘");
    EXPECT_EQ(rows[0].birth_date, "1985-03-07");
    EXPECT_EQ(rows[0].status, "퇴직");
    EXPECT_EQ(rows[0].as_of_month, domain::YearMonth(2024, 12));
    EXPECT_EQ(rows[0].employment_balance, -12500);
    // The industrial cell was left blank; beside a filled employment balance it counts as 0.
    EXPECT_EQ(rows[0].industrial_balance, 0);
    EXPECT_EQ(rows[1].instructor_id, 7);
    EXPECT_EQ(rows[1].industrial_balance, 30000);
}

TEST_F(OpeningBalanceForm, AChangedFormIsNamedByItsFirstChange)
{
    FixtureSheet renamed = opening_balance_form();
    renamed.name = "잔액";
    // Carries a later fault as well, so the code shows that the sheet name is checked before the
    // title. The next form does the same for title before headers, and the last has only the
    // header fault.
    renamed.set(1, 1, "다른 제목");
    FixtureSheet retitled = opening_balance_form();
    retitled.set(1, 1, "다른 제목").set(3, 8, "산재");
    FixtureSheet reheaded = opening_balance_form();
    reheaded.set(3, 8, "산재");
    EXPECT_EQ(refusal(renamed), "opening_balance_sheet_changed");
    EXPECT_EQ(refusal(retitled), "opening_balance_title_changed");
    EXPECT_EQ(refusal(reheaded), "opening_balance_headers_changed");
}

TEST_F(OpeningBalanceForm, RowsWithoutABalanceAreSkippedAndTheRestChecked)
{
    const FixtureSheet form = opening_balance_form();
    const FixtureValue none;
    FixtureSheet identity_only = with_row(form, 4, 1.0, none, none, none);
    // A month of one space counts as blank, so this row is skipped like the one above; with no row
    // left, the whole form is refused.
    identity_only = with_row(identity_only, 5, 2.0, std::string(" "), none, none);
    EXPECT_EQ(refusal(identity_only), "opening_balance_rows_missing");

    struct Case {
        const char* label;
        FixtureSheet sheet;
        const char* code;
    };
    // A month alone makes a row count as filled, so it is refused for its zero balance and not
    // skipped. Number and text forms are treated alike: ids 1.0 and "1" in rows 4 and 6 are
    // duplicates, and 0.0 with "0" is zero on both sides. The boolean true is not taken as 1, and
    // the twenty-digit text, too big for 64 bits, gets the ordinary amount error.
    const std::vector<Case> cases = {
        {"a month but no balance", with_row(form, 4, 1.0, std::string("2024-12"), none, none), "opening_balance_zero"},
        {"both zero", with_row(form, 4, 1.0, std::string("2024-12"), 0.0, std::string("0")), "opening_balance_zero"},
        {"a balance but no month", with_row(form, 4, 1.0, none, 100.0, none), "invalid_year_month"},
        {"no id", with_row(form, 4, none, std::string("2024-12"), 100.0, none), "opening_balance_instructor_invalid"},
        {"a fractional id", with_row(form, 4, 1.5, std::string("2024-12"), 100.0, none),
         "opening_balance_instructor_invalid"},
        {"a text id", with_row(form, 4, std::string("일"), std::string("2024-12"), 100.0, none),
         "opening_balance_instructor_invalid"},
        {"an id twice",
         with_row(with_row(form, 4, 1.0, std::string("2024-12"), 1.0, none), 6, std::string("1"),
                  std::string("2024-12"), 1.0, none),
         "opening_balance_instructor_duplicated"},
        {"2,000,000,001", with_row(form, 4, 1.0, std::string("2024-12"), 2000000001.0, none),
         "opening_balance_amount_invalid"},
        {"a fraction", with_row(form, 4, 1.0, std::string("2024-12"), 10.5, none), "opening_balance_amount_invalid"},
        {"true", with_row(form, 4, 1.0, std::string("2024-12"), true, none), "opening_balance_amount_invalid"},
        {"a sign twice", with_row(form, 4, 1.0, std::string("2024-12"), std::string("--5"), none),
         "opening_balance_amount_invalid"},
        {"a huge text", with_row(form, 4, 1.0, std::string("2024-12"), std::string("99999999999999999999"), none),
         "opening_balance_amount_invalid"},
        {"a name removed", with_row(form, 4, 1.0, std::string("2024-12"), 1.0, none).set(4, 2, std::string("")),
         "required_value_missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.sheet), c.code) << c.label;

    // Both limits are inclusive: minus and plus 2,000,000,000 pass, while the table above refuses
    // 2,000,000,001.
    FixtureSheet bounds = with_row(form, 4, 1.0, std::string("2024-12"), std::string("-2,000,000,000"), none);
    // "+ 1 500" must read as 1500, with the plus sign and inner spaces dropped. The rows also name
    // different months, which one form may do.
    bounds = with_row(bounds, 5, std::string("2"), std::string("2024-11"), std::string("+ 1 500"), 2000000000.0);
    const std::vector<OpeningBalanceExcelRow> rows = parse(bounds);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].employment_balance, -2'000'000'000);
    EXPECT_EQ(rows[1].employment_balance, 1500);
    EXPECT_EQ(rows[1].industrial_balance, 2'000'000'000);
}

} // namespace
} // namespace orvane::excel
