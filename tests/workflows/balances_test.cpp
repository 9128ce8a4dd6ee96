/*
 * Checks the balances and the month-by-month insurance history computed from a ledger that each
 * test fills through fixture helpers. Payments supply the deducted amounts; notice batches and
 * manual entries supply the paid ones, with industrial notice amounts halved. An opening balance
 * counts as deducted when positive and as paid when negative, and a balance is deducted minus
 * paid. Several tests read the same entries through both the summary and the history, so the two
 * have to agree.
 */
#include "workflows/balances.h"

#include "ledger_fixture.h"

#include <functional>
#include <utility>
#include <vector>

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using testing::month;
using History = std::vector<InstructorInsuranceHistoryRow>;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr auto INDUSTRIAL = InsuranceType::INDUSTRIAL;

class BalancesTest : public LedgerTest {
  protected:
    // Computes the whole summary again on each call, so it sees entries added or changed since the
    // last one. A missing instructor records a failure without ending the test, which goes on with
    // a default balance.
    InstructorBalance balance_of(std::int64_t instructor_id)
    {
        for (const auto& balance : summarize_instructor_balances(repo())) {
            if (balance.instructor_id == instructor_id) {
                return balance;
            }
        }
        ADD_FAILURE() << "no balance for " << instructor_id;
        return {};
    }
};

TEST_F(BalancesTest, WorkedExample)
{
    const auto id = add_instructor("한결");
    opening(id, "2024-12", -3000, 1500);
    pay(id, "2025-01", 10000, 2000);
    add_batch(EMPLOYMENT, "2025-01", {{id, 9500}});
    add_batch(INDUSTRIAL, "2025-01", {{id, 3990}});
    manual(id, "2025-02", EMPLOYMENT, "personal_return", 500);

    const InstructorBalance balance = balance_of(id);
    EXPECT_EQ(balance.name, "한결");
    EXPECT_EQ(balance.course, "방과후 코딩");
    EXPECT_EQ(balance.status, "active");
    EXPECT_EQ(balance.employment_deducted, 10000);
    // The notice gives 9500, the manual return 500, and the negative opening balance the remaining
    // 3000.
    EXPECT_EQ(balance.employment_paid, 13000);
    EXPECT_EQ(balance.employment_balance(), -3000);
    // The payment's 2000 plus the positive opening balance of 1500. On the paid side, half of the
    // notice's 3990 is 1995.
    EXPECT_EQ(balance.industrial_deducted, 3500);
    EXPECT_EQ(balance.industrial_paid, 1995);
    EXPECT_EQ(balance.industrial_balance(), 1505);
    EXPECT_EQ(balance.total_deducted(), 13500);
    EXPECT_EQ(balance.total_paid(), 14995);
    EXPECT_EQ(balance.total_balance(), -1495);
    EXPECT_EQ(balance.opening_as_of_month, month("2024-12"));
    EXPECT_EQ(balance.opening_employment_balance, -3000);
    EXPECT_EQ(balance.opening_industrial_balance, 1500);

    // Newest month first. Each row holds employment deducted and paid, then industrial deducted
    // and paid; the final true marks the opening balance, whose -3000 shows up as 3000 paid.
    EXPECT_EQ(list_instructor_insurance_history(repo(), id), (History{
                                                                 {month("2025-02"), 0, 500, 0, 0},
                                                                 {month("2025-01"), 10000, 9500, 2000, 1995},
                                                                 {month("2024-12"), 0, 3000, 1500, 0, true},
                                                             }));
}

TEST_F(BalancesTest, EveryInstructorIsListedInIdOrderEvenWithoutData)
{
    const auto first = add_instructor("가");
    auto ended = instructor_form("나");
    ended.status = "ended";
    ended.contract_end = "2024-12-31";
    const auto second = add_instructor(ended);
    pay(first, "2025-01", 100, 50);

    const auto balances = summarize_instructor_balances(repo());
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].instructor_id, first);
    EXPECT_EQ(balances[1].instructor_id, second);
    EXPECT_EQ(balances[1].status, "ended");
    EXPECT_EQ(balances[1].total_deducted(), 0);
    EXPECT_EQ(balances[1].total_paid(), 0);
    EXPECT_FALSE(balances[1].opening_as_of_month);
    // A registered instructor without entries has an empty history, which is different from the
    // error an unknown id gives.
    EXPECT_TRUE(list_instructor_insurance_history(repo(), second).empty());
}

TEST_F(BalancesTest, OnlyLinkedRowsOfCountingBatchesArePaid)
{
    const auto id = add_instructor("가");
    const auto other = add_instructor("나");
    // Kept so that its id can be handed to the batch that takes its place; its 4000 must not count
    // while it has this status.
    const auto replaced = add_batch(EMPLOYMENT, "2025-01", {{id, 4000}}, storage::NoticeBatchStatus::replaced);
    // The 50000 belongs to a row linked to no instructor, so it must reach nobody's balance.
    add_batch(EMPLOYMENT, "2025-01", {{id, 1000}, {std::nullopt, 50000}}, storage::NoticeBatchStatus::imported,
              replaced);
    // A second counting batch of the same month adds its rows.
    add_batch(EMPLOYMENT, "2025-01", {{id, 200}, {other, 300}});
    // A batch that is merely previewed adds nothing to the sum and no February row to the history.
    add_batch(EMPLOYMENT, "2025-02", {{id, 9000}}, storage::NoticeBatchStatus::previewed);

    // 1000 from the replacing batch plus 200 from the second one.
    EXPECT_EQ(balance_of(id).employment_paid, 1200);
    EXPECT_EQ(balance_of(other).employment_paid, 300);
    EXPECT_EQ(list_instructor_insurance_history(repo(), id), (History{{month("2025-01"), 0, 1200, 0, 0}}));

    // Once the batch counts again, so do its rows.
    execute("UPDATE import_batches SET status = 'imported' WHERE status = 'replaced'");
    // The 4000 comes back on top of the 1200, because the status is looked at on every read and
    // not fixed when the batch is stored.
    EXPECT_EQ(balance_of(id).employment_paid, 5200);
}

TEST_F(BalancesTest, IndustrialRowsAreHalvedOneByOneAndAdjustmentsWin)
{
    const auto id = add_instructor("가");
    add_batch(INDUSTRIAL, "2025-03", {{id, 3}});
    add_batch(INDUSTRIAL, "2025-03", {{id, 3}});
    // Each 3 is halved and rounded down to 1, which makes 2. Halving the sum of 6 would give 3, so
    // the order of halving and adding matters.
    EXPECT_EQ(balance_of(id).industrial_paid, 2);
    EXPECT_EQ(list_instructor_insurance_history(repo(), id), (History{{month("2025-03"), 0, 0, 0, 2}}));

    // The second amount is an adjustment that replaces the notice's own and is taken whole, not
    // halved: 2 from March plus 100 makes 102.
    add_batch(INDUSTRIAL, "2025-04", {{id, 12345, 100}});
    // An adjustment of 0 is a value like another: it must bring the paid amount to 0 and not fall
    // back to 12345.
    add_batch(EMPLOYMENT, "2025-04", {{id, 12345, 0}});
    EXPECT_EQ(balance_of(id).industrial_paid, 102);
    EXPECT_EQ(balance_of(id).employment_paid, 0);
}

TEST_F(BalancesTest, HistoryMonthsComeFromEveryKindOfEntry)
{
    const auto id = add_instructor("가");
    pay(id, "2025-01", 3000, 1000);
    pay(id, "2025-01", 2000, 500);
    // Both kinds of manual entry add to the paid side, 700 + 300 = 1000, and they open a month
    // that has no payment or notice.
    manual(id, "2025-03", INDUSTRIAL, "payment", 700);
    manual(id, "2025-03", INDUSTRIAL, "personal_return", 300);
    add_batch(INDUSTRIAL, "2025-02", {{id, 801}});
    EXPECT_EQ(list_instructor_insurance_history(repo(), id), (History{
                                                                 {month("2025-03"), 0, 0, 0, 1000},
                                                                 {month("2025-02"), 0, 0, 0, 400},
                                                                 {month("2025-01"), 5000, 0, 1500, 0},
                                                             }));
    const InstructorBalance balance = balance_of(id);
    EXPECT_EQ(balance.employment_balance(), 5000);
    // Deducted 1000 + 500 = 1500, less 1000 paid by hand and 400 from the notice, where 801 is
    // halved and rounded down.
    EXPECT_EQ(balance.industrial_balance(), 100);
}

TEST_F(BalancesTest, HistoryOfAnOpeningBalanceAloneAndOfNobody)
{
    const auto id = add_instructor("가");
    // The sign is judged for each insurance by itself: 2500 lands on the deducted side while -700
    // becomes 700 paid, within the same row.
    opening(id, "2024-06", 2500, -700);
    EXPECT_EQ(list_instructor_insurance_history(repo(), id), (History{{month("2024-06"), 2500, 0, 0, 700, true}}));
    EXPECT_EQ(balance_of(id).employment_balance(), 2500);
    EXPECT_EQ(balance_of(id).industrial_balance(), -700);
    EXPECT_CODE(list_instructor_insurance_history(repo(), id + 1), "instructor_not_found");
}

TEST_F(BalancesTest, TotalsBeyondSixtyFourBitsFailInsteadOfWrapping)
{
    const auto id = add_instructor("가");
    const auto other = add_instructor("나");
    // Two payments are needed, since a single one at the largest 64-bit value still fits; the
    // overflow comes from adding the second.
    pay(id, "2025-01", 0, 0);
    pay(id, "2025-01", 0, 0);
    // No form takes amounts this large; only a damaged register holds them.
    execute("UPDATE monthly_payments SET employment_deduction = 9223372036854775807");
    const std::vector<std::int64_t> both = {id, other};
    // Each way of reading the amounts is run by itself, so none of them can return a wrapped total
    // unnoticed.
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"balances", [&] { summarize_instructor_balances(repo()); }},
        {"one history", [&] { list_instructor_insurance_history(repo(), id); }},
        {"every history",
         [&] {
             storage::ReadSession session = repo().read_session();
             list_instructor_insurance_histories(session, both);
         }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        EXPECT_CODE(read(), "amount_sum_overflow");
    }
}

} // namespace
} // namespace orvane::workflows
