/*
 * Adds up two balances per instructor by running separate SELECTs through each_row and updating
 * one shared vector from the row callbacks. The callbacks find their slot through the same lambda,
 * which takes the instructor id from column 0, so a ledger query must select it first. The scans
 * can run in any order, except that the imported batch ids must be collected and sorted before a
 * notice row is tested against them.
 */
#include "support/balances_floor.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace orvane::bench {

namespace {

// An adjusted amount replaces the notice's own figure, and an adjusted 0 still counts, as COALESCE
// passes over NULL alone. The alias n must match the one in the query built below.
const char* const WORKER_EMPLOYMENT = "COALESCE(n.adjusted_worker_paid_amount, n.insurance_worker_unemployment)";
// On integers SQLite's division drops the remainder: a total of 141 gives 70.
const char* const WORKER_INDUSTRIAL = "COALESCE(n.adjusted_worker_paid_amount, n.insurance_total / 2)";

// Calls `row(statement)` for every row of `sql`.
template <typename Row> void each_row(storage::Connection& connection, const std::string& sql, Row&& row)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        storage::throw_database_error(connection.handle(), sqlite3_errcode(connection.handle()));
    int result = 0;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    // Finalized before the result is checked, so that a failed step releases the statement before
    // the throw.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        storage::throw_database_error(connection.handle(), result);
}

} // namespace

std::vector<BalanceSums> balance_sums(storage::Connection& connection)
{
    const auto column = sqlite3_column_int64;
    std::size_t instructors = 0;
    each_row(connection,
             "SELECT id, name_encrypted, encryption_version, course, status, employment_insured,"
             " industrial_insured FROM instructors",
             [&](sqlite3_stmt*) { ++instructors; });
    // One slot more than there are instructors, so that ids counted from 1 index directly and slot
    // 0 stays spare.
    std::vector<BalanceSums> sums(instructors + 1);
    const auto of = [&](sqlite3_stmt* statement) -> BalanceSums& {
        const auto id = static_cast<std::size_t>(column(statement, 0));
        // Gaps in the ids can push one past the count: with three instructors and an id of 7, four
        // slots grow to eight. Growing may move the vector, so a returned reference holds only
        // until the next call.
        if (id >= sums.size())
            sums.resize(id + 1);
        return sums[id];
    };
    each_row(connection, "SELECT instructor_id, employment_deduction, industrial_deduction FROM monthly_payments",
             [&](sqlite3_stmt* row) {
                 BalanceSums& sum = of(row);
                 sum.employment += column(row, 1);
                 sum.industrial += column(row, 2);
                 ++sum.lines;
             });
    // The few counting batches first: a join looks one up per notice row.
    std::vector<std::int64_t> counting;
    each_row(connection, "SELECT id FROM import_batches WHERE status = 'imported'",
             [&](sqlite3_stmt* row) { counting.push_back(column(row, 0)); });
    // The query gives no order, and binary_search needs one.
    std::sort(counting.begin(), counting.end());
    for (const bool employment : {true, false}) {
        each_row(connection,
                 std::string("SELECT n.instructor_id, n.import_batch_id, ") +
                     (employment ? WORKER_EMPLOYMENT : WORKER_INDUSTRIAL) + " FROM " +
                     (employment ? "employment_notices" : "industrial_notices") + " n",
                 [&](sqlite3_stmt* row) {
                     // A NULL instructor id would read as 0 and be added to slot 0.
                     if (sqlite3_column_type(row, 0) == SQLITE_NULL ||
                         !std::binary_search(counting.begin(), counting.end(), column(row, 1)))
                         return;
                     (employment ? of(row).employment : of(row).industrial) -= column(row, 2);
                 });
    }
    // The comparison yields 1 or 0, so a type other than 'employment' counts as industrial.
    each_row(
        connection, "SELECT instructor_id, insurance_type = 'employment', paid_amount FROM manual_insurance_payments",
        [&](sqlite3_stmt* row) { (column(row, 1) != 0 ? of(row).employment : of(row).industrial) -= column(row, 2); });
    // Added, not subtracted: an opening 1,000 with 8,000 deducted, a notice of 8,010 and a manual
    // 500 leaves 490.
    each_row(connection, "SELECT instructor_id, employment_balance, industrial_balance FROM opening_balances",
             [&](sqlite3_stmt* row) {
                 BalanceSums& sum = of(row);
                 sum.employment += column(row, 1);
                 sum.industrial += column(row, 2);
             });
    return sums;
}

} // namespace orvane::bench
