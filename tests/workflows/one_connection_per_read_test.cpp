// Each read a page runs for one user action reads on one connection, opened
// at its top: no read opens another for a part of its work. A write that
// reads first reads on one and writes on one.

#include "excel_fixtures/notice_workbooks.h"
#include "ledger_fixture.h"
#include "support/connection_count.h"
#include "support/source_tree.h"
#include "workflows/balances.h"
#include "workflows/monthly_check.h"
#include "workflows/notice_import.h"
#include "workflows/period_summary.h"
#include "workflows/reminders.h"
#include "workflows/reporting.h"
#include "workflows/settlement_statement.h"

#include <functional>
#include <utility>
#include <vector>

namespace orvane::workflows {
namespace {

using testing::month;

class OneConnectionPerRead : public testing::LedgerTest {};

// Seeds enough that each read has something to load: a payment for both instructors, an opening
// balance for the second, an expense rate and a notice workbook. Then runs the reads one by one
// under a connection counter. The results are thrown away, because the number of connections is
// what is checked.
TEST_F(OneConnectionPerRead, EveryReadOfAnActionOpensOneConnection)
{
    const std::int64_t first = add_instructor("가");
    const std::int64_t second = add_instructor("나");
    opening(second, "2024-12", 100, 0);
    pay(first, "2025-01", 900, 300);
    pay(second, "2025-01", 800, 200);
    // Takes effect a year before the month under test, so the report generated at the end finds a
    // rate for 2025-01 and is not refused.
    add_rate("0.12", "2024-01");
    const std::vector<std::int64_t> one = {first};
    const std::vector<std::int64_t> both = {first, second};
    const std::filesystem::path notice = dir_ / "notice.xlsx";
    fixtures::write_fixture_workbook(notice, {fixtures::employment_notice_sheet(3)});
    const std::filesystem::path report_template = dir_ / "template.xlsx";
    std::filesystem::copy_file(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx"),
                               report_template);
    // The lambdas capture by reference and run later in this same body, so the ids, vectors and
    // paths above must outlive the loop. A new read belongs here as one more named row.
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"balances", [&] { summarize_instructor_balances(repo()); }},
        {"one history", [&] { list_instructor_insurance_history(repo(), first); }},
        {"one statement", [&] { build_settlement_statements(repo(), one); }},
        {"several statements", [&] { build_settlement_statements(repo(), both); }},
        {"reminders",
         [&] {
             collect_reminders(repo(), Date{std::chrono::year{2025}, std::chrono::February, std::chrono::day{1}});
         }},
        {"period summary", [&] { summarize_period(repo(), month("2025-01"), month("2025-02")); }},
        {"monthly check", [&] { run_monthly_check(repo(), month("2025-01")); }},
        {"report preview", [&] { load_monthly_report_preview(repo(), month("2025-01")); }},
        {"report sources", [&] { load_monthly_report_sources(repo(), month("2025-01")); }},
        {"notice preview", [&] { preview_notice_import(repo(), InsuranceType::EMPLOYMENT, month("2025-01"), notice); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // A counter made inside the loop, right before the read, gives each row its own count and
        // keeps the seeding above out of it.
        orvane::testing::ConnectionCount count;
        read();
        EXPECT_EQ(count.take(), 1);
    }

    orvane::testing::ConnectionCount count;
    // Generation from storage loads its own sources and then writes, so it stands outside the
    // table, where each row must come to one connection.
    generate_monthly_report_from_storage(repo(), month("2025-01"), report_template, dir_ / "report.xlsx");
    EXPECT_EQ(count.take(), 2) << "the report's sources and rate, then its record";
}

} // namespace
} // namespace orvane::workflows
