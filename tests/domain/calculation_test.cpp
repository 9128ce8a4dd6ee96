/*
 * Checks the monthly calculation from gross payment and expense rate to expenses and reported
 * amount. Expenses are rounded down to whole won and the reported amount is the remainder, so the
 * two add up to the gross in each case. The result also carries its inputs and the name of the
 * rule.
 */
#include "domain/calculation.h"

#include <gtest/gtest.h>

using namespace orvane::domain;

namespace {

TEST(MonthlyReportCalculation, FloorsExpensesToWholeWon)
{
    struct Case {
        std::int64_t gross;
        const char* rate;
        std::int64_t expenses;
        std::int64_t report;
    };
    // 1,234,567 × 0.3 is 370,370.1, so expenses are 370,370 and 864,197 is reported. The cases
    // near the 64-bit maximum need exact arithmetic, as a double keeps only 53 significant bits.
    const Case cases[] = {
        {1'234'567, "0.3", 370'370, 864'197},
        {1'000'001, "0.25", 250'000, 750'001},
        {999, "0.333", 332, 667},
        {1, "0.999999999999999999", 0, 1},
        {500'000, "0", 0, 500'000},
        {500'000, "1", 500'000, 0},
        {0, "0.165", 0, 0},
        {9'999'999'999, "0.165", 1'649'999'999, 8'350'000'000},
        {9'223'372'036'854'775'807, "0.999999999999999999", 9'223'372'036'854'775'797, 10},
        {9'223'372'036'854'775'807, "1", 9'223'372'036'854'775'807, 0},
    };
    for (const auto& c : cases) {
        const auto result = calculate_monthly_report(WonAmount(c.gross), ExpenseRate::parse(c.rate));
        EXPECT_EQ(result.expense_amount.value(), c.expenses) << c.gross << " × " << c.rate;
        EXPECT_EQ(result.report_amount.value(), c.report) << c.gross << " × " << c.rate;
        EXPECT_EQ(result.expense_amount.value() + result.report_amount.value(), c.gross);
        EXPECT_EQ(result.gross_payment.value(), c.gross);
        EXPECT_EQ(result.expense_rate, ExpenseRate::parse(c.rate));
        EXPECT_EQ(result.rule_version, "bramblecote_v1");
    }
}

} // namespace
