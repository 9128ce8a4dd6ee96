// The monthly payment and deduction form: one pre-filled row per instructor,
// the target month in B2, and amounts that must all be typed.

#include "excel/monthly_payment.h"

#include "excel/common/safe_workbook.h"
#include "form_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using orvane::testing::code_of;
using orvane::testing::FixtureDate;
using orvane::testing::FixtureSheet;
using orvane::testing::monthly_payment_form;
using orvane::testing::write_fixture;
using xlsx::CellValue;

class MonthlyPaymentForm : public ::testing::Test {
  protected:
    std::filesystem::path path() const { return dir_ / "payments.xlsx"; }

    MonthlyPaymentWorkbook parse(const FixtureSheet& sheet)
    {
        write_fixture(path(), sheet);
        return parse_monthly_payment_workbook(path());
    }
    // Both helpers write to the one path, so a later call replaces the form of an earlier one
    // within the same test.
    std::string refusal(const FixtureSheet& sheet)
    {
        write_fixture(path(), sheet);
        return code_of([&] { parse_monthly_payment_workbook(path()); });
    }

    orvane::testing::TempDir dir_;
};

// One instructor row of the form: id, name, course, then the three amounts.
FixtureSheet with_row(FixtureSheet sheet, std::uint32_t row, double id,
                      std::vector<orvane::testing::FixtureValue> amounts)
{
    // The sheet is taken by value, so the caller's form stays unchanged and one base form can
    // serve many cases.
    sheet.set(row, 1, id).set(row, 2, std::string("김하나")).set(row, 3, std::string("코딩"));
    // Amounts go into columns D, E and F in order. A shorter list leaves the remaining cells
    // unset, which is how the cases below produce a missing amount: {0.0, 0.0} fills D and E but
    // not F.
    for (std::uint32_t column = 4; column < 4 + amounts.size(); ++column)
        sheet.set(row, column, amounts[column - 4]);
    return sheet;
}

TEST_F(MonthlyPaymentForm, WrittenFormIsReadBackOnceFilled)
{
    write_monthly_payment_template(path(), domain::YearMonth(2025, 3), orvane::testing::registered_instructors());
    {
        const xlsx::Workbook book = load_safe_workbook(path());
        const xlsx::Sheet& sheet = book.sheets().front();
        EXPECT_EQ(sheet.value(2, 2), CellValue::of_text("2025-03"));
        EXPECT_EQ(sheet.value(5, 1), CellValue::of_integer(1));
        // A name beginning with "=" must be stored as text; as a formula it would not come back as
        // the same value.
        EXPECT_EQ(sheet.value(6, 2), CellValue::of_text("=이둘"));
        EXPECT_EQ(sheet.value(6, 3), CellValue::of_text("007 요리"));
        // Row 8 holds the fourth instructor, whose id is 7, so ids come from the register and not
        // from the row.
        EXPECT_EQ(sheet.value(8, 1), CellValue::of_integer(7));
        EXPECT_EQ(book.styles().number_format_code(sheet.style(8, 6)), "#,##0");
        EXPECT_EQ(sheet.max_row(), 8u);
    }
    // The pre-filled id, name and course make these data rows, so the empty form is refused for
    // its amounts and not for having no rows.
    EXPECT_EQ(code_of([&] { parse_monthly_payment_workbook(path()); }), "amount_missing");

    std::vector<orvane::testing::TypedCell> typed;
    for (std::uint32_t row = 5; row <= 7; ++row)
        for (std::uint32_t column = 4; column <= 6; ++column)
            typed.push_back({row, column, CellValue::of_integer(row * 100000 + column)});
    // Appended after the loop so that it replaces the 600004 already listed for D6 with a text
    // using thousands separators.
    typed.push_back({6, 4, CellValue::of_text("1,200,000")});
    orvane::testing::type_into(path(), typed);
    // Rows 5 to 7 are complete now, but row 8 still names an instructor without amounts.
    EXPECT_EQ(code_of([&] { parse_monthly_payment_workbook(path()); }), "amount_missing");
    // An instructor who was not paid is deleted from the form as a whole row.
    orvane::testing::type_into(path(), {{8, 1, {}}, {8, 2, {}}, {8, 3, {}}});

    const MonthlyPaymentWorkbook read = parse_monthly_payment_workbook(path());
    EXPECT_EQ(read.year_month, domain::YearMonth(2025, 3));
    // Clearing A8 to C8 was enough to remove the fourth instructor, because D8 to F8 had not been
    // filled and the row became blank.
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[0].instructor_id, 1);
    EXPECT_EQ(read.rows[0].gross_payment, domain::WonAmount(500004));
    EXPECT_EQ(read.rows[0].industrial_deduction, domain::WonAmount(500006));
    EXPECT_EQ(read.rows[1].name, "=이둘");
    EXPECT_EQ(read.rows[1].gross_payment, domain::WonAmount(1'200'000));
    EXPECT_EQ(read.rows[2].instructor_id, 3);
    EXPECT_EQ(read.rows[2].employment_deduction, domain::WonAmount(700005));
}

TEST_F(MonthlyPaymentForm, AChangedFormIsNamedByItsFirstChange)
{
    // As the variants overlap, each expected code also proves an order: sheet name, then title,
    // then month, then headers. This one breaks the name, title and a header.
    FixtureSheet renamed = monthly_payment_form("2025-03");
    renamed.name = "월지급";
    renamed.set(1, 1, "다른 제목").set(4, 4, "지급액");
    // The month is bad too, but the title is reported first.
    FixtureSheet retitled = monthly_payment_form("bad");
    retitled.set(1, 1, "다른 제목");
    FixtureSheet dated = monthly_payment_form("");
    // A real date cell is refused although it falls in the right month: B2 has to hold the month
    // as text. The changed header in D4 must not be reported before it.
    dated.set(2, 2, FixtureDate{2025, 3, 1}).set(4, 4, "지급액");
    FixtureSheet unmonthed = monthly_payment_form(" ");
    // Spaces around the month are accepted, which is why the check moves on to the changed header.
    FixtureSheet reheaded = monthly_payment_form(" 2025-03 ");
    reheaded.set(4, 4, "지급액");

    EXPECT_EQ(refusal(renamed), "monthly_payment_sheet_changed");
    EXPECT_EQ(refusal(retitled), "monthly_payment_title_changed");
    EXPECT_EQ(refusal(dated), "invalid_year_month");
    EXPECT_EQ(refusal(unmonthed), "invalid_year_month");
    EXPECT_EQ(refusal(reheaded), "monthly_payment_headers_changed");
    // An unaltered form passes the layout checks and then fails for having no instructor rows.
    EXPECT_EQ(refusal(monthly_payment_form("2025-03")), "monthly_payment_rows_missing");
}

TEST_F(MonthlyPaymentForm, AmountsFollowTheWholeWonRule)
{
    struct Case {
        const char* label;
        FixtureSheet sheet;
        const char* code;
    };
    const FixtureSheet form = monthly_payment_form("2025-03");
    // A negative number and a negative text get different codes: -5.0 is a readable amount below
    // zero, while "-5" is not an accepted spelling. A boolean is refused and not taken as 1. The
    // duplicate case uses id 2 in rows 5 and 6, with both rows otherwise valid.
    const std::vector<Case> cases = {
        {"amounts left empty", with_row(form, 5, 1, {}), "amount_missing"},
        {"one amount left empty", with_row(form, 5, 1, {0.0, 0.0}), "amount_missing"},
        {"a fraction of a won", with_row(form, 5, 1, {1200000.5, 0.0, 0.0}), "invalid_amount"},
        {"a fraction typed as text", with_row(form, 5, 1, {std::string("1200000.5"), 0.0, 0.0}), "invalid_amount"},
        {"a negative number", with_row(form, 5, 1, {-5.0, 0.0, 0.0}), "negative_amount"},
        {"a negative text", with_row(form, 5, 1, {std::string("-5"), 0.0, 0.0}), "invalid_amount"},
        {"true", with_row(form, 5, 1, {true, 0.0, 0.0}), "invalid_amount"},
        {"id 0", with_row(form, 5, 0, {0.0, 0.0, 0.0}), "invalid_instructor_id"},
        {"id twice", with_row(with_row(form, 5, 2, {0.0, 0.0, 0.0}), 6, 2, {0.0, 0.0, 0.0}),
         "monthly_payment_instructor_duplicated"},
        {"name removed", with_row(form, 5, 1, {0.0, 0.0, 0.0}).set(5, 2, std::string(" ")), "required_value_missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.sheet), c.code) << c.label;

    // A typed 0 is a real amount, unlike an empty cell.
    FixtureSheet zero_filled = with_row(form, 5, 1, {0.0, 0.0, 0.0});
    // Row 6 stays blank between the two instructors and is skipped. Text amounts may have outer
    // spaces, thousands separators or a leading plus sign, so " 1,200,000 " reads as 1200000 and
    // "+700" as 700.
    zero_filled = with_row(zero_filled, 7, 4, {std::string(" 1,200,000 "), std::string("+700"), 12.0});
    const MonthlyPaymentWorkbook read = parse(zero_filled);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].gross_payment, domain::WonAmount(0));
    EXPECT_EQ(read.rows[1].gross_payment, domain::WonAmount(1'200'000));
    EXPECT_EQ(read.rows[1].employment_deduction, domain::WonAmount(700));
    EXPECT_EQ(read.rows[1].industrial_deduction, domain::WonAmount(12));
}

} // namespace
} // namespace orvane::excel
