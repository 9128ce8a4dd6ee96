/*
 * Checks how payments, notice batches and manual entries in the ledger become one row per month
 * and instructor, with totals over all time beside them. Each test fills the ledger through the
 * fixture's helpers and then asks summarize_period for a span of months, so the seeding has to
 * come before the call. In the rows a difference is what was deducted from the instructor minus
 * what was paid, and it goes negative when more was paid. Both ends of the span belong to it, and
 * a span that ends before it starts is refused.
 */
#include "workflows/period_summary.h"

#include "ledger_fixture.h"

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using testing::month;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr auto INDUSTRIAL = InsuranceType::INDUSTRIAL;

using PeriodSummaryTest = LedgerTest;

// The five expected rows run by month and then by instructor id: January first, February first,
// February second, March first, March second. An instructor gets a row for a month when there is a
// payment, a current notice or a manual entry, so January has none for the second instructor.
TEST_F(PeriodSummaryTest, RowsPerMonthAndInstructorInOrder)
{
    // The instructor added first has the name that sorts last, so ordering by name would swap the
    // two February rows and fail the test.
    const auto first = add_instructor("나중이름");
    const auto second = add_instructor("가나다");
    pay(second, "2025-02", 900, 300, 200'000);
    pay(first, "2025-02", 1000, 400, 300'000);
    pay(first, "2025-02", 10, 4, 5'000); // a second line in the same month adds up
    pay(first, "2025-01", 100, 40, 50'000);
    pay(first, "2025-04", 1, 1, 1); // outside the period
    add_batch(EMPLOYMENT, "2025-02", {{first, 800}, {second, 950}});
    add_batch(INDUSTRIAL, "2025-02", {{first, 3}}); // the worker pays half, rounded down: 1
    // A replaced batch must not count. If it did, the first instructor's February employment_paid
    // would be 100,800 and not 800.
    add_batch(EMPLOYMENT, "2025-02", {{first, 100'000}}, storage::NoticeBatchStatus::replaced);
    // A notice line tied to no instructor makes no row and adds to nobody. A row for it would
    // raise the count from five to six.
    add_batch(EMPLOYMENT, "2025-03", {{std::nullopt, 7'000}});
    manual(second, "2025-03", INDUSTRIAL, "payment", 250); // a month with only a manual entry
    add_batch(INDUSTRIAL, "2025-03", {{first, 2'001}});    // a month with only a notice

    const PeriodSummary summary = summarize_period(repo(), month("2025-01"), month("2025-03"));
    EXPECT_EQ(summary.start, month("2025-01"));
    EXPECT_EQ(summary.end, month("2025-03"));
    ASSERT_EQ(summary.rows.size(), 5u);

    const auto& january = summary.rows[0];
    EXPECT_EQ(january.year_month, month("2025-01"));
    EXPECT_EQ(january.instructor_id, first);
    EXPECT_EQ(january.gross_payment, 50'000);
    EXPECT_EQ(january.employment_paid, 0);
    // No notice covers January, so nothing counts as paid and the whole deduction remains: 100 - 0
    // = 100.
    EXPECT_EQ(january.employment_difference, 100);

    const auto& february_first = summary.rows[1];
    EXPECT_EQ(february_first.instructor_id, first); // ordered by id, not by name
    EXPECT_EQ(february_first.name, "나중이름");
    EXPECT_EQ(february_first.gross_payment, 305'000);
    // Both February lines are summed before comparing: 1000 + 10 = 1010 for employment and 400 + 4
    // = 404 for industrial.
    EXPECT_EQ(february_first.employment_deducted, 1010);
    EXPECT_EQ(february_first.employment_paid, 800);
    EXPECT_EQ(february_first.employment_difference, 210);
    EXPECT_EQ(february_first.industrial_deducted, 404);
    EXPECT_EQ(february_first.industrial_paid, 1);
    // The notice's 3 is halved to 1 before the subtraction: 404 - 1 = 403.
    EXPECT_EQ(february_first.industrial_difference, 403);

    const auto& february_second = summary.rows[2];
    EXPECT_EQ(february_second.instructor_id, second);
    // 900 deducted against a notice of 950.
    EXPECT_EQ(february_second.employment_difference, -50);

    const auto& march_notice = summary.rows[3];
    EXPECT_EQ(march_notice.instructor_id, first);
    EXPECT_EQ(march_notice.gross_payment, 0);
    EXPECT_EQ(march_notice.industrial_deducted, 0);
    // Half of 2,001 is 1,000.5, which is rounded down. With no payment line in March the deduction
    // is 0, so the difference is the full -1,000.
    EXPECT_EQ(march_notice.industrial_paid, 1'000);
    EXPECT_EQ(march_notice.industrial_difference, -1'000);

    const auto& march = summary.rows[4];
    EXPECT_EQ(march.year_month, month("2025-03"));
    EXPECT_EQ(march.instructor_id, second);
    EXPECT_EQ(march.gross_payment, 0);
    EXPECT_EQ(march.industrial_deducted, 0);
    // A manual payment counts in full: 250 stays 250, whereas an industrial notice amount is
    // halved.
    EXPECT_EQ(march.industrial_paid, 250);
    EXPECT_EQ(march.industrial_difference, -250);

    // The totals are all time, the April line included.
    ASSERT_EQ(summary.instructor_totals.size(), 2u);
    EXPECT_EQ(summary.instructor_totals[0].instructor_id, first);
    // 1000 + 10 + 100 + 1 = 1111, where the last 1 is the April line that the rows leave out.
    EXPECT_EQ(summary.instructor_totals[0].employment_deducted, 1111);
    EXPECT_EQ(summary.birth_dates.at(first), "1990-01-01");
}

// Covers the edges of the span: a month before any data, a span of a single month, and an end that
// precedes its start.
TEST_F(PeriodSummaryTest, EmptyPeriodStillListsTotalsAndOneMonthIsAPeriod)
{
    const auto id = add_instructor("한결");
    pay(id, "2025-05", 10, 10);
    const auto empty = summarize_period(repo(), month("2024-01"), month("2024-01"));
    EXPECT_TRUE(empty.rows.empty());
    ASSERT_EQ(empty.instructor_totals.size(), 1u);
    // The birth dates go with the totals, so an instructor without a row in the span still has
    // one.
    EXPECT_EQ(empty.birth_dates.size(), 1u);
    EXPECT_EQ(summarize_period(repo(), month("2025-05"), month("2025-05")).rows.size(), 1u);
    EXPECT_CODE(summarize_period(repo(), month("2025-02"), month("2025-01")), "invalid_period_range");
}

} // namespace
} // namespace orvane::workflows
