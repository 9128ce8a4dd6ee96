/*
 * Drives the ledger's money sums to the ends of the signed 64-bit range: a figure that still fits
 * must come out exact, and one beyond it must end in amount_sum_overflow. Amounts are booked into
 * a register and read back through balances, history, settlement statement, period summary and
 * monthly check. Outcomes keeps the results of these five side by side, so a case can say for each
 * output whether it adds up the figure that overflows. The last two tests turn to sums made by
 * database queries and to totals over both insurances.
 */
#include "workflows/balances.h"
#include "workflows/monthly_check.h"
#include "workflows/period_summary.h"
#include "workflows/reporting.h"
#include "workflows/settlement_statement.h"

#include "ledger_fixture.h"
#include "storage/test_protector.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

namespace orvane::workflows {
namespace {

using orvane::testing::code_of;
using testing::LedgerTest;
using testing::month;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr std::int64_t MOST = std::numeric_limits<std::int64_t>::max();
// The range is lopsided: LEAST + 1 equals -MOST, but LEAST itself has no positive counterpart. The
// cases below rest on this difference of one.
constexpr std::int64_t LEAST = std::numeric_limits<std::int64_t>::min();
constexpr const char* OVERFLOW_CODE = "amount_sum_overflow";

class WonSumsTest : public LedgerTest {
  protected:
    // What each output of one instructor's money gives: "no error" or the code.
    struct Outcomes {
        std::string balances;
        std::string history;
        std::string statement;
        std::string period_summary;
        std::string monthly_check;
        friend bool operator==(const Outcomes&, const Outcomes&) = default;
        // GoogleTest finds this through argument-dependent lookup, so a failed comparison names
        // the output that differs.
        friend void PrintTo(const Outcomes& o, std::ostream* out)
        {
            *out << "balances " << o.balances << ", history " << o.history << ", statement " << o.statement
                 << ", period summary " << o.period_summary << ", monthly check " << o.monthly_check;
        }
    };

    Outcomes outcomes(std::int64_t id)
    {
        // The initializers below follow the order of the members of Outcomes. The period runs from
        // January to March 2025 while the monthly check reads February, which is why some cases
        // overflow in the one and not in the other.
        const std::int64_t ids[] = {id};
        return {
            code_of([&] { summarize_instructor_balances(repo()); }),
            code_of([&] { list_instructor_insurance_history(repo(), id); }),
            code_of([&] { build_settlement_statements(repo(), ids); }),
            code_of([&] { summarize_period(repo(), month("2025-01"), month("2025-03")); }),
            code_of([&] { run_monthly_check(repo(), month("2025-02"), NOTICE_DIFFERENCE_ALERT_WON); }),
        };
    }
};

TEST_F(WonSumsTest, FiguresAtTheLargestAmountAreExact)
{
    add_rate("0.3", "2024-01");
    const auto id = add_instructor("가");
    // The opening of 1 and January's MOST - 1 add up to exactly MOST deducted. The industrial -1
    // is only there to be replaced by the next statement.
    opening(id, "2024-12", 1, -1);
    // No form takes an opening balance this large; a register may hold one all the same.
    execute("UPDATE opening_balances SET industrial_balance = " + std::to_string(LEAST + 1));
    pay(id, "2025-01", MOST - 1, 0);
    pay(id, "2025-02", 0, 0);
    // The notice of MOST - 5 and the manual payment of 5 make exactly MOST paid in February.
    add_batch(EMPLOYMENT, "2025-02", {{id, MOST - 5}});
    manual(id, "2025-02", EMPLOYMENT, "payment", 5);

    const InstructorBalance balance = summarize_instructor_balances(repo()).front();
    EXPECT_EQ(balance.employment_deducted, MOST);
    EXPECT_EQ(balance.employment_paid, MOST);
    EXPECT_EQ(balance.industrial_paid, MOST);
    // MOST less MOST is 0. On the industrial side nothing is deducted and MOST is paid, which
    // gives -MOST, or LEAST + 1.
    EXPECT_EQ(balance.employment_balance(), 0);
    EXPECT_EQ(balance.industrial_balance(), LEAST + 1);

    const auto history = list_instructor_insurance_history(repo(), id);
    ASSERT_EQ(history.size(), 3u);
    // The history runs newest first: February is at the front and the opening balance at the end.
    EXPECT_EQ(history[0].employment_paid, MOST);
    EXPECT_EQ(history[2].industrial_paid, MOST);

    const std::int64_t ids[] = {id};
    const SettlementStatement statement = build_settlement_statements(repo(), ids).front();
    EXPECT_EQ(statement.employment_balance, 0);
    EXPECT_EQ(statement.industrial_balance, LEAST + 1);

    const PeriodSummary summary = summarize_period(repo(), month("2025-01"), month("2025-02"));
    ASSERT_EQ(summary.rows.size(), 2u);
    EXPECT_EQ(summary.rows[1].employment_paid, MOST);
    // February by itself has no deduction against MOST paid, so its difference is -MOST; January's
    // deduction stays in its own row.
    EXPECT_EQ(summary.rows[1].employment_difference, -MOST);

    const auto check = run_monthly_check(repo(), month("2025-02"), NOTICE_DIFFERENCE_ALERT_WON);
    EXPECT_TRUE(std::any_of(check.findings.begin(), check.findings.end(),
                            [](const auto& finding) { return finding.code == "C9" && finding.amount == -MOST; }));
}

// One figure a won beyond the range, reached each way the outputs add up:
// every output that adds it fails with the code, and the others still read.
TEST_F(WonSumsTest, AFigureBeyondTheRangeFailsEveryOutputThatAddsIt)
{
    const std::string no = "no error";
    const std::string fails = OVERFLOW_CODE;
    struct Case {
        const char* name;
        // Books the case's entries into a register that holds only one rate and the one
        // instructor.
        std::function<void(WonSumsTest&, std::int64_t)> book;
        Outcomes expected;
    };
    // The expected results stand in the order balances, history, statement, period summary,
    // monthly check.
    const Case cases[] = {
        {"a month's notice and manual entry",
         [](WonSumsTest& t, std::int64_t id) {
             // MOST and 1 meet in one month's paid figure, which all five outputs add up.
             t.add_batch(EMPLOYMENT, "2025-02", {{id, MOST}});
             t.manual(id, "2025-02", EMPLOYMENT, "personal_return", 1);
         },
         {fails, fails, fails, fails, fails}},
        {"two months' deductions",
         [](WonSumsTest& t, std::int64_t id) {
             // Each month fits by itself, so the history and February's check still read; the sum
             // over January and February is MOST + 1 and fails.
             t.pay(id, "2025-01", MOST, 0);
             t.pay(id, "2025-02", 1, 0);
         },
         {fails, no, fails, fails, no}},
        {"a surplus carried in on top of the deductions",
         [](WonSumsTest& t, std::int64_t id) {
             // The opening and January are separate lines in the history and fit there. Only
             // outputs that carry the 1 forward onto MOST go beyond the range.
             t.opening(id, "2024-12", 1, 0);
             t.pay(id, "2025-01", MOST, 0);
         },
         {fails, no, fails, fails, no}},
        {"a shortfall carried in of the lowest figure",
         [](WonSumsTest& t, std::int64_t id) {
             // A negative opening is shown as a paid amount, and LEAST cannot be negated within
             // the range. The monthly check of February does not need the figure.
             t.opening(id, "2024-12", -1, 0);
             t.execute("UPDATE opening_balances SET employment_balance = " + std::to_string(LEAST));
         },
         {fails, fails, fails, fails, no}},
        {"one month's payment lines",
         [](WonSumsTest& t, std::int64_t id) {
             // Two payments in the same month already overflow the month's own deduction, so the
             // outputs that kept months apart fail too.
             t.pay(id, "2025-02", MOST, 0);
             t.pay(id, "2025-02", 1, 0);
         },
         {fails, fails, fails, fails, fails}},
    };
    int register_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a database file of its own, data1.db onwards, so the huge amounts of one
        // case cannot add to those of the next.
        repository_.emplace(dir_ / ("data" + std::to_string(++register_number) + ".db"),
                            storage::testing::reversible_protector());
        repository_->initialize();
        add_rate("0.3", "2024-01");
        const auto id = add_instructor("가");
        c.book(*this, id);
        EXPECT_EQ(outcomes(id), c.expected);
    }
}

// The month's lines summed in SQL, for the payment page and the report.
TEST_F(WonSumsTest, TotalsTheDatabaseAddsAreRefusedAlike)
{
    const auto id = add_instructor("가");
    // Each of the two lines fits, but their last two amounts come to MOST + 1 over the month.
    pay(id, "2025-02", 0, MOST, MOST);
    pay(id, "2025-02", 0, 1, 1);
    EXPECT_EQ(code_of([&] { repo().get_monthly_payment(id, month("2025-02")); }), OVERFLOW_CODE);
    EXPECT_EQ(code_of([&] { repo().list_month_gross_payments(month("2025-02")); }), OVERFLOW_CODE);
    EXPECT_EQ(code_of([&] { load_monthly_report_sources(repo(), month("2025-02")); }), OVERFLOW_CODE);
}

TEST_F(WonSumsTest, TotalsOverBothInsurancesAreChecked)
{
    const auto id = add_instructor("가");
    // Either insurance fits by itself, so the balances and the history are still built. The
    // overflow comes only when a total over both is asked for, MOST + 1.
    pay(id, "2025-01", MOST, 1);

    const auto balances = summarize_instructor_balances(repo());
    EXPECT_EQ(balances.front().employment_deducted, MOST);
    EXPECT_EQ(code_of([&] { balances.front().total_deducted(); }), OVERFLOW_CODE);
    const auto history = list_instructor_insurance_history(repo(), id);
    EXPECT_EQ(code_of([&] { history.front().total_balance(); }), OVERFLOW_CODE);
}

} // namespace
} // namespace orvane::workflows
