/*
 * Runs the monthly check against a real database and compares the whole ordered list of findings,
 * so a surplus, absent or misplaced finding fails as surely as a wrong amount. Each test books its
 * world through the ledger fixture, calls the check for one month and reduces the result to code,
 * name, insurance and amount. One test provokes many findings at once, one shows a month with
 * none, and one covers expense rates that are absent or overlap.
 */
#include "workflows/monthly_check.h"

#include "ledger_fixture.h"

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using testing::month;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr auto INDUSTRIAL = InsuranceType::INDUSTRIAL;

// A cut-down finding holding only what the expectations spell out. Instructor id and course are
// left off and are checked separately on the full result.
struct Finding {
    std::string code;
    std::optional<std::string> name;
    std::optional<InsuranceType> insurance;
    std::optional<std::int64_t> amount;
    friend bool operator==(const Finding&, const Finding&) = default;
    // GoogleTest finds this friend by argument-dependent lookup and uses it in failure messages.
    // Absent fields print as "-", so the first expected finding below reads C1/나/-/-.
    friend void PrintTo(const Finding& f, std::ostream* out)
    {
        *out << f.code << "/" << f.name.value_or("-") << "/" << (f.insurance ? insurance_type_text(*f.insurance) : "-")
             << "/" << (f.amount ? std::to_string(*f.amount) : "-");
    }
};

class MonthlyCheckTest : public LedgerTest {
  protected:
    // Keeps the order in which the check returned its findings, so comparing the vectors also
    // tests the sorting.
    std::vector<Finding> findings(const std::string& target, std::int64_t threshold = NOTICE_DIFFERENCE_ALERT_WON)
    {
        std::vector<Finding> out;
        for (const auto& finding : run_monthly_check(repo(), month(target), threshold).findings) {
            out.push_back({finding.code, finding.instructor_name, finding.insurance_type, finding.amount});
        }
        return out;
    }
};

// Every finding the database can give, read back through the check's own
// queries: which month, which batches count, which rows are linked.
TEST_F(MonthlyCheckTest, ReadsTheMonthFromTheDatabase)
{
    add_rate("0.3", "2024-01");
    const auto paid = add_instructor("가");
    const auto unpaid = add_instructor("나");
    const auto notice_only = add_instructor("다");
    // The contract ends the day before March 2025 begins while the instructor stays registered.
    // That gives C7, and no C1 although no payment is booked.
    auto expired = instructor_form("라");
    expired.contract_end = "2025-02-28";
    add_instructor(expired);
    // Has an opening balance for the target month and no payment, and must not appear in the
    // findings at all.
    const auto opened = add_instructor("마");
    opening(opened, "2025-03", 100, 0);

    // The employment difference for this instructor is 30000 deducted less the 5000 booked by hand
    // below, which gives C9 with 25000. No employment notice row counts for them, hence C3 with
    // the full 30000.
    pay(paid, "2025-03", 30000, 2000);
    pay(paid, "2025-02", 999999, 999999); // another month: ignored
    // The unlinked row causes C5. The linked one belongs to someone without a payment line, so it
    // yields C6 and a C9 of 0 - 10000 = -10000.
    add_batch(EMPLOYMENT, "2025-03", {{std::nullopt, 100}, {notice_only, 10000}});
    // Only the replaced status keeps this row out. If it counted, C3 for this instructor would
    // vanish and the C9 amount would drop from 25000 to 24000.
    add_batch(EMPLOYMENT, "2025-03", {{paid, 1000}}, storage::NoticeBatchStatus::replaced);
    add_batch(INDUSTRIAL, "2025-02", {{paid, 4000}}); // another month: C4 for industrial in March
    manual(paid, "2025-03", EMPLOYMENT, "payment", 5000);

    EXPECT_EQ(findings("2025-03"), (std::vector<Finding>{
                                       {"C1", "나", std::nullopt, std::nullopt},
                                       {"C1", "다", std::nullopt, std::nullopt},
                                       {"C3", "가", EMPLOYMENT, 30000},
                                       {"C7", "라", std::nullopt, std::nullopt},
                                       {"C5", std::nullopt, EMPLOYMENT, std::nullopt},
                                       {"C6", "다", EMPLOYMENT, std::nullopt},
                                       {"C9", "가", EMPLOYMENT, 25000},
                                       {"C9", "다", EMPLOYMENT, -10000},
                                       {"C2", std::nullopt, std::nullopt, std::nullopt},
                                       {"C4", std::nullopt, INDUSTRIAL, std::nullopt},
                                   }));
    const MonthlyCheckResult result = run_monthly_check(repo(), month("2025-03"));
    EXPECT_EQ(result.year_month, month("2025-03"));
    // The three counts together cover the ten findings listed above: 4 + 4 + 2.
    EXPECT_EQ(result.missing_count, 4);
    EXPECT_EQ(result.attention_count, 4);
    EXPECT_EQ(result.progress_count, 2);
    EXPECT_EQ(result.findings.front().instructor_id, unpaid);
    EXPECT_EQ(result.findings.front().course, "방과후 코딩");
}

TEST_F(MonthlyCheckTest, RecordedReportAndLinkedNoticesQuietTheMonth)
{
    const auto rate = add_rate("0.3", "2024-01");
    const auto id = add_instructor("가");
    pay(id, "2025-03", 9000, 1000);
    add_batch(EMPLOYMENT, "2025-03", {{id, 9000}});
    add_batch(INDUSTRIAL, "2025-03", {{id, 2000}});
    // The report is stored directly, without running the report workflow, because the check only
    // needs to find it for the month; without it C2 would appear. Its totals follow the fixture's
    // default gross: 1,000,000 at a rate of 0.3 gives 300,000 expense and leaves 700,000.
    storage::WriteSession session = repo().write_session();
    storage::InsuranceRepository::ensure_business_rule_v1(session, month("2025-03"));
    storage::InsuranceRepository::insert_monthly_report(session, {.year_month = month("2025-03"),
                                                                  .expense_rate_id = rate,
                                                                  .applied_rate = domain::ExpenseRate::parse("0.3"),
                                                                  .instructor_count = 1,
                                                                  .total_gross_amount = domain::WonAmount(1'000'000),
                                                                  .total_expense_amount = domain::WonAmount(300'000),
                                                                  .total_report_amount = domain::WonAmount(700'000),
                                                                  .template_version = 1,
                                                                  .output_fingerprint = Bytes(32, 1)});
    session.commit();
    // The default threshold could hide a small difference, so the next check repeats this with a
    // threshold of 1.
    EXPECT_TRUE(findings("2025-03").empty());
    // Both differences are exactly zero: the industrial total of 2,000 is the worker's 1,000.
    EXPECT_TRUE(findings("2025-03", 1).empty());
}

TEST_F(MonthlyCheckTest, OnlyAMissingRateBecomesAFinding)
{
    // With no instructors there is nobody to report on, and C2 does not appear either. The absent
    // rate is listed first, then both insurances without a notice.
    EXPECT_EQ(findings("2025-03"), (std::vector<Finding>{
                                       {"C8", std::nullopt, std::nullopt, std::nullopt},
                                       {"C4", std::nullopt, EMPLOYMENT, std::nullopt},
                                       {"C4", std::nullopt, INDUSTRIAL, std::nullopt},
                                   }));
    // The rate starts in January 2025, so December 2024 stays uncovered and still leads with C8,
    // while March 2025 is covered and its list begins with C4.
    add_rate("0.3", "2025-01");
    EXPECT_EQ(findings("2024-12").front().code, "C8");
    EXPECT_EQ(findings("2025-03").front().code, "C4");

    // Two periods covering one month can only come from outside the program;
    // the check refuses to guess which applies.
    execute("DROP TRIGGER expense_rates_no_overlap_insert; DROP TRIGGER expense_rates_no_overlap_update");
    // Clearing effective_to_month on both rows leaves 0.3 open from 2025-01 and 0.4 open from
    // 2025-02, so March 2025 falls in both. The triggers have to be dropped before the update can
    // bring this about.
    add_rate("0.4", "2025-02");
    execute("UPDATE expense_rates SET effective_to_month = NULL");
    EXPECT_CODE(run_monthly_check(repo(), month("2025-03")), "expense_rate_overlap");
}

} // namespace
} // namespace orvane::workflows
