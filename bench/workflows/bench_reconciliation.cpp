// The reconciliation reads against the bare SQL they need (the floor): a
// register of 5,000 instructors with 36 months of payment lines, one
// employment and one industrial batch per month linked by ledger number,
// manual entries and opening balances. Balances for everyone, one
// instructor's history and one month's check each run beside the same
// instructor SELECT and grouped queries stepped to the end without anything
// built from them. Rounds alternate the two sides so that machine noise falls
// on both; ratios are of the medians.

#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/measure.h"
#include "support/register_builder.h"
#include "workflows/balances.h"
#include "workflows/monthly_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using bench::median;
using bench::ScratchFolder;
using bench::seconds_of;

constexpr bench::RegisterSize SIZE;
constexpr int INSTRUCTORS = SIZE.instructors;
constexpr int ROUNDS = 7;

// Steps every row of a query; the sum keeps the reads from being skipped.
std::int64_t drain(storage::Connection& connection, const std::string& sql,
                   const std::function<void(storage::Statement&)>& bind = {})
{
    auto statement = connection.prepare(sql);
    if (bind) {
        bind(statement);
    }
    std::int64_t rows = 0;
    while (statement.step()) {
        ++rows;
    }
    return rows;
}

const char* const INSTRUCTOR_SELECT =
    "SELECT id, name_encrypted, resident_number_encrypted, birth_date_encrypted,"
    " employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, course,"
    " occupation_code, qualification_date, contract_start, contract_end, employment_insured, industrial_insured,"
    " employment_loss_reported, status, created_at, updated_at FROM instructors ORDER BY id";

// The grouped reads: payments, worker amounts of both notice tables, manual
// entries, each grouped by `group` and filtered by `filter`.
std::int64_t drain_aggregates(storage::Connection& connection, const std::string& group, const std::string& filter,
                              const std::function<void(storage::Statement&)>& bind)
{
    const std::string where = filter.empty() ? "" : " WHERE " + filter;
    const std::string and_filter = filter.empty() ? "" : " AND " + filter;
    std::int64_t rows = drain(connection,
                              "SELECT " + group +
                                  ", SUM(n.employment_deduction), SUM(n.industrial_deduction)"
                                  " FROM monthly_payments n" +
                                  where + " GROUP BY " + group,
                              bind);
    rows += drain(connection,
                  "SELECT " + group +
                      ", SUM(COALESCE(n.adjusted_worker_paid_amount, n.insurance_worker_unemployment))"
                      " FROM employment_notices n JOIN import_batches b ON b.id = n.import_batch_id"
                      " AND b.status = 'imported' WHERE n.instructor_id IS NOT NULL" +
                      and_filter + " GROUP BY " + group,
                  bind);
    rows += drain(connection,
                  "SELECT " + group +
                      ", SUM(COALESCE(n.adjusted_worker_paid_amount, n.insurance_total / 2))"
                      " FROM industrial_notices n JOIN import_batches b ON b.id = n.import_batch_id"
                      " AND b.status = 'imported' WHERE n.instructor_id IS NOT NULL" +
                      and_filter + " GROUP BY " + group,
                  bind);
    rows += drain(connection,
                  "SELECT " + group + ", n.insurance_type, SUM(n.paid_amount) FROM manual_insurance_payments n" +
                      where + " GROUP BY " + group + ", n.insurance_type",
                  bind);
    return rows;
}

struct Comparison {
    double ours = 0;
    double floor = 0;
    double ratio() const { return ours / floor; }
};

Comparison compare(const std::function<void()>& ours, const std::function<void()>& floor)
{
    ours();
    floor();
    std::vector<double> our_times;
    std::vector<double> floor_times;
    for (int round = 0; round < ROUNDS; ++round) {
        our_times.push_back(seconds_of(ours));
        floor_times.push_back(seconds_of(floor));
    }
    return {median(our_times), median(floor_times)};
}

} // namespace

int main()
{
    const ScratchFolder folder;
    const storage::InsuranceRepository repository(
        folder.path() / "data.db",
        std::make_shared<storage::UserKeyFileProtector>(folder.path() / "key" / "field.key"));
    repository.initialize();
    std::printf("generating %d instructors x %d months...\n", SIZE.instructors, SIZE.months);
    std::fflush(stdout);
    bench::fill_register(repository, SIZE);

    std::int64_t sink = 0;
    const Comparison balances =
        compare([&] { sink += static_cast<std::int64_t>(workflows::summarize_instructor_balances(repository).size()); },
                [&] {
                    storage::Connection connection = repository.connect();
                    sink += drain(connection, INSTRUCTOR_SELECT);
                    sink += drain_aggregates(connection, "n.instructor_id", "", {});
                    sink +=
                        drain(connection, "SELECT instructor_id, as_of_month, employment_balance, industrial_balance"
                                          " FROM opening_balances");
                });

    const std::int64_t one = INSTRUCTORS / 2 + 1;
    const auto bind_instructor = [&](storage::Statement& statement) { statement.bind(1, one); };
    const Comparison history = compare(
        [&] {
            sink += static_cast<std::int64_t>(workflows::list_instructor_insurance_history(repository, one).size());
        },
        [&] {
            storage::Connection connection = repository.connect();
            sink += drain(connection, "SELECT id FROM instructors WHERE id = ?1", bind_instructor);
            sink += drain_aggregates(connection, "n.year_month", "n.instructor_id = ?1", bind_instructor);
            sink +=
                drain(connection, "SELECT as_of_month FROM opening_balances WHERE instructor_id = ?1", bind_instructor);
        });

    const domain::YearMonth target(2024, 6);
    const auto bind_month = [&](storage::Statement& statement) { statement.bind(1, target.text()); };
    const Comparison check = compare(
        [&] { sink += static_cast<std::int64_t>(workflows::run_monthly_check(repository, target).findings.size()); },
        [&] {
            storage::Connection connection = repository.connect();
            sink += drain(connection, INSTRUCTOR_SELECT);
            sink += drain_aggregates(connection, "n.instructor_id", "n.year_month = ?1", bind_month);
            sink += drain(connection, "SELECT instructor_id FROM opening_balances WHERE as_of_month >= ?1", bind_month);
            sink += drain(connection, "SELECT id FROM monthly_reports WHERE year_month = ?1", bind_month);
            sink += drain(connection,
                          "SELECT insurance_type, COUNT(*), SUM(unmatched_count) FROM import_batches"
                          " WHERE year_month = ?1 AND status = 'imported' GROUP BY insurance_type",
                          bind_month);
            sink += drain(connection, "SELECT id, rate, effective_from_month, effective_to_month FROM expense_rates");
        });

    std::printf("balances: %.1f ms (floor %.1f ms)\n", balances.ours * 1e3, balances.floor * 1e3);
    std::printf("history: %.2f ms (floor %.2f ms)\n", history.ours * 1e3, history.floor * 1e3);
    std::printf("monthly check: %.1f ms (floor %.1f ms)\n", check.ours * 1e3, check.floor * 1e3);
    std::printf("(rows read %lld)\n", static_cast<long long>(sink));
    std::printf("RESULT reconciliation history_floor_ratio=%.2f\n", history.ratio());
    std::printf("RESULT reconciliation balances_floor_ratio=%.2f check_floor_ratio=%.2f\n", balances.ratio(),
                check.ratio());
    return 0;
}
