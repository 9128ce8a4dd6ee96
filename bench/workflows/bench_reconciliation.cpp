// The reconciliation reads against the fastest SQL that yields the same
// figures from the same file (the floor): a register of 5,000 instructors
// with 36 months of payment lines, one employment and one industrial batch
// per month linked to everyone, manual entries and opening balances.
// Balances for everyone, one instructor's history and one month's check each
// run beside hand-written queries that read only the columns their result
// needs, on whichever plan measured fastest here (plain table scans summed
// in C per instructor for everyone's balances, the instructor or month
// index for one instructor or month), on a connection opened with nothing
// set. Before
// timing, the floors' sums are checked against the workflows' results. Rounds
// alternate which side runs first so that machine noise falls on both;
// ratios are of the medians.

#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/balances_floor.h"
#include "support/measure.h"
#include "support/register_builder.h"
#include "workflows/balances.h"
#include "workflows/monthly_check.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace orvane;
using bench::median;
using bench::ScratchFolder;
using bench::seconds_of;

constexpr bench::RegisterSize SIZE;
constexpr int INSTRUCTORS = SIZE.instructors;
constexpr int ROUNDS = 7;

// Steps every row of a query through the bare SQLite API and adds up the
// integer columns from `first` on, each with its sign; the sum checks the
// floor against the workflow and keeps the reads from being skipped. `bound`
// is ?1: an instructor id, a month text or nothing.
using Bound = std::variant<std::monostate, std::int64_t, std::string>;

std::int64_t drain(storage::Connection& connection, const std::string& sql, int first = 0,
                   const std::vector<int>& signs = {}, const Bound& bound = {})
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        storage::throw_database_error(connection.handle(), sqlite3_errcode(connection.handle()));
    if (const auto* id = std::get_if<std::int64_t>(&bound))
        sqlite3_bind_int64(statement, 1, *id);
    else if (const auto* text = std::get_if<std::string>(&bound))
        sqlite3_bind_text(statement, 1, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    std::int64_t sum = 0;
    int result = 0;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        for (std::size_t i = 0; i < signs.size(); ++i)
            sum += signs[i] * sqlite3_column_int64(statement, first + static_cast<int>(i));
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        storage::throw_database_error(connection.handle(), result);
    return sum;
}

const char* const WORKER_EMPLOYMENT = "COALESCE(n.adjusted_worker_paid_amount, n.insurance_worker_unemployment)";
const char* const WORKER_INDUSTRIAL = "COALESCE(n.adjusted_worker_paid_amount, n.insurance_total / 2)";
const char* const ACTIVE = " JOIN import_batches b ON b.id = n.import_batch_id AND b.status = 'imported'";

// Every instructor's balances, from plain scans summed in C.
std::int64_t balances_floor(storage::Connection& connection)
{
    std::int64_t total = 0;
    for (const bench::BalanceSums& sums : bench::balance_sums(connection))
        total += sums.employment + sums.industrial;
    return total;
}

// One instructor's months and carried-in balance, on the instructor indexes.
std::int64_t history_floor(storage::Connection& connection, std::int64_t instructor)
{
    const Bound bind = instructor;
    std::int64_t total = 0;
    drain(connection, "SELECT id FROM instructors WHERE id = ?1", 0, {}, bind);
    total += drain(connection,
                   "SELECT year_month, SUM(employment_deduction), SUM(industrial_deduction) FROM monthly_payments"
                   " WHERE instructor_id = ?1 GROUP BY year_month",
                   1, {1, 1}, bind);
    for (const char* table : {"employment_notices", "industrial_notices"}) {
        const bool employment = std::string(table) == "employment_notices";
        total += drain(connection,
                       std::string("SELECT n.year_month, SUM(") + (employment ? WORKER_EMPLOYMENT : WORKER_INDUSTRIAL) +
                           ") FROM " + table + " n" + ACTIVE + " WHERE n.instructor_id = ?1 GROUP BY n.year_month",
                       1, {-1}, bind);
    }
    total += drain(connection,
                   "SELECT year_month, insurance_type, SUM(paid_amount) FROM manual_insurance_payments"
                   " WHERE instructor_id = ?1 GROUP BY year_month, insurance_type",
                   2, {-1}, bind);
    total += drain(connection,
                   "SELECT employment_balance, industrial_balance, as_of_month FROM opening_balances"
                   " WHERE instructor_id = ?1",
                   0, {1, 1}, bind);
    return total;
}

// One month's facts for the check, on the month indexes.
std::int64_t check_floor(storage::Connection& connection, const std::string& month)
{
    const Bound bind = month;
    std::int64_t total = 0;
    drain(connection, "SELECT id, name_encrypted, encryption_version, course, occupation_code, qualification_date,"
                      " contract_start, contract_end, employment_insured, industrial_insured, status FROM instructors");
    total += drain(connection,
                   "SELECT instructor_id, SUM(employment_deduction), SUM(industrial_deduction) FROM monthly_payments"
                   " WHERE year_month = ?1 GROUP BY instructor_id",
                   1, {1, 1}, bind);
    for (const char* table : {"employment_notices", "industrial_notices"}) {
        const bool employment = std::string(table) == "employment_notices";
        total += drain(connection,
                       std::string("SELECT n.instructor_id, SUM(") +
                           (employment ? WORKER_EMPLOYMENT : WORKER_INDUSTRIAL) + ") FROM " + table + " n" + ACTIVE +
                           " WHERE n.year_month = ?1 AND n.instructor_id IS NOT NULL GROUP BY n.instructor_id",
                       1, {-1}, bind);
    }
    total += drain(connection,
                   "SELECT instructor_id, insurance_type, SUM(paid_amount) FROM manual_insurance_payments"
                   " WHERE year_month = ?1 GROUP BY instructor_id, insurance_type",
                   2, {-1}, bind);
    drain(connection, "SELECT instructor_id FROM opening_balances WHERE as_of_month >= ?1", 0, {}, bind);
    drain(connection, "SELECT id FROM monthly_reports WHERE year_month = ?1", 0, {}, bind);
    drain(connection,
          "SELECT insurance_type, COUNT(*), SUM(unmatched_count) FROM import_batches"
          " WHERE year_month = ?1 AND status = 'imported' GROUP BY insurance_type",
          0, {}, bind);
    drain(connection,
          "SELECT rate FROM expense_rates WHERE retired_at IS NULL AND effective_from_month <= ?1"
          " AND COALESCE(effective_to_month, '9999-12') >= ?1",
          0, {}, bind);
    return total;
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
        if (round % 2 == 0)
            our_times.push_back(seconds_of(ours));
        floor_times.push_back(seconds_of(floor));
        if (round % 2 == 1)
            our_times.push_back(seconds_of(ours));
    }
    return {median(our_times), median(floor_times)};
}

void expect_same(const char* what, std::int64_t ours, std::int64_t floor)
{
    if (ours != floor) {
        std::fprintf(stderr, "%s: the floor reads %lld, the workflow %lld\n", what, static_cast<long long>(floor),
                     static_cast<long long>(ours));
        std::exit(1);
    }
}

std::int64_t total_of(const std::vector<domain::InstructorBalance>& balances)
{
    std::int64_t total = 0;
    for (const auto& balance : balances)
        total += balance.employment_balance() + balance.industrial_balance();
    return total;
}

std::int64_t total_of(const std::vector<workflows::InstructorInsuranceHistoryRow>& history)
{
    std::int64_t total = 0;
    for (const auto& row : history)
        total += row.total_balance();
    return total;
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

    const auto bare = [&] { return storage::Connection::open(repository.database_path(), storage::BUSY_TIMEOUT_MS); };
    std::int64_t sink = 0;

    {
        storage::Connection connection = bare();
        expect_same("balances", total_of(workflows::summarize_instructor_balances(repository)),
                    balances_floor(connection));
    }
    const Comparison balances =
        compare([&] { sink += static_cast<std::int64_t>(workflows::summarize_instructor_balances(repository).size()); },
                [&] {
                    storage::Connection connection = bare();
                    sink += balances_floor(connection);
                });

    const std::int64_t one = INSTRUCTORS / 2 + 1;
    {
        storage::Connection connection = bare();
        expect_same("history", total_of(workflows::list_instructor_insurance_history(repository, one)),
                    history_floor(connection, one));
    }
    const Comparison history = compare(
        [&] {
            sink += static_cast<std::int64_t>(workflows::list_instructor_insurance_history(repository, one).size());
        },
        [&] {
            storage::Connection connection = bare();
            sink += history_floor(connection, one);
        });

    const domain::YearMonth target(2024, 6);
    const Comparison check = compare(
        [&] { sink += static_cast<std::int64_t>(workflows::run_monthly_check(repository, target).findings.size()); },
        [&] {
            storage::Connection connection = bare();
            sink += check_floor(connection, target.text());
        });

    std::printf("balances: %.1f ms (floor %.1f ms)\n", balances.ours * 1e3, balances.floor * 1e3);
    std::printf("history: %.2f ms (floor %.2f ms)\n", history.ours * 1e3, history.floor * 1e3);
    std::printf("monthly check: %.1f ms (floor %.1f ms)\n", check.ours * 1e3, check.floor * 1e3);
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    std::printf("RESULT reconciliation history_floor_ratio=%.2f\n", history.ratio());
    std::printf("RESULT reconciliation balances_floor_ratio=%.2f check_floor_ratio=%.2f\n", balances.ratio(),
                check.ratio());
    return 0;
}
