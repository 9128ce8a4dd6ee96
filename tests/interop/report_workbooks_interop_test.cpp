// The period summary and a settlement statement, read back by openpyxl
// (tests/interop/report_workbooks_check.py) with the system Python.

#include "excel/period_summary.h"
#include "excel/settlement_statement.h"
#include "support/python_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using domain::YearMonth;

// The names that begin with "=" must reach openpyxl as text and not as formulas, in both
// workbooks.
TEST(ReportWorkbooksInterop, OpenpyxlSeesTheLayout)
{
    testing::TempDir dir;
    domain::PeriodSummary summary{.start = YearMonth(2025, 1), .end = YearMonth(2025, 3)};
    // The amounts in a row agree with each other: 2,700 - 2,000 = 700 and 4,000 - 3,000 = 1,000 in
    // the first, 0 - 900 = -900 in the second, which also covers a negative amount.
    summary.rows = {
        {YearMonth(2025, 1), 1, "김하늘", "코딩", 300'000, 2'700, 2'000, 700, 4'000, 3'000, 1'000},
        {YearMonth(2025, 1), 2, "=HYPERLINK(\"x\")", "미술", 0, 0, 900, -900, 0, 0, 0},
    };
    summary.instructor_totals = {{.instructor_id = 1, .name = "김하늘", .course = "코딩", .status = "active"}};
    write_period_summary(dir / "summary.xlsx", summary);

    // The row without a month is the opening one. The balances follow from the two rows: (0 -
    // 3,000) + (1,000 - 900) = -2,900 for employment and (1,500 - 0) + (500 - 0) = 2,000 for
    // industrial.
    const domain::SettlementStatement statement{
        .instructor_id = 1,
        .name = "=김하늘",
        .birth_date = "1990-01-01",
        .course = "코딩",
        .status = "재직",
        .rows = {{std::nullopt, 0, 3'000, 1'500, 0}, {YearMonth(2024, 3), 1'000, 900, 500, 0}},
        .employment_balance = -2'900,
        .industrial_balance = 2'000,
        .opening_as_of_month = YearMonth(2024, 2),
    };
    write_settlement_statement(dir / "statement.xlsx", statement, "푸른초등학교", *make_date(2025, 4, 10));

    EXPECT_EQ(orvane::testing::run_python_script("report_workbooks_check.py",
                                                 {orvane::testing::python_path(dir / "summary.xlsx"),
                                                  orvane::testing::python_path(dir / "statement.xlsx")}),
              0);
}

} // namespace
} // namespace orvane::excel
