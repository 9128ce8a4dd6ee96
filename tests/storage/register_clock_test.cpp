// Every time the register stores comes from the repository's clock, read
// once at the top of each operation, so the rows of one operation agree.

#include "store_fixture.h"

#include "support/field_protector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::storage::testing {
namespace {

using namespace std::chrono;

// Each stored time of the register, by table, row and column: every column
// whose name ends in "_at".
using StoredTimes = std::map<std::tuple<std::string, std::int64_t, std::string>, std::string>;

// The column names are read from the schema first and the values second, so a table or column
// added later is covered without a change here. Calling this before and after an operation gives
// two snapshots that can be compared cell by cell.
StoredTimes stored_times(Connection& connection)
{
    std::vector<std::pair<std::string, std::string>> columns;
    // In LIKE a bare underscore matches any one character, so it is escaped here. Without the
    // escape a column named "flat" would match as well, its "l" taking the place of the
    // underscore.
    auto found = connection.prepare(
        "SELECT t.name AS table_name, c.name AS column_name FROM sqlite_schema AS t, pragma_table_info(t.name) AS c"
        " WHERE t.type = 'table' AND c.name LIKE '%\\_at' ESCAPE '\\'");
    while (found.step())
        columns.emplace_back(found.column_text("table_name"), found.column_text("column_name"));
    StoredTimes times;
    for (const auto& [table, column] : columns) {
        // SQL parameters cannot stand for table or column names, so both are joined into the text;
        // they come from the schema itself. A time that is still NULL makes no entry, and so
        // counts as new once an operation fills it in. Each table needs a rowid, which identifies
        // the row in both snapshots.
        auto rows = connection.prepare("SELECT rowid AS id, " + column + " AS value FROM " + table + " WHERE " +
                                       column + " IS NOT NULL");
        while (rows.step())
            times.emplace(std::tuple{table, rows.column_int("id"), column}, rows.column_text("value"));
    }
    return times;
}

// A second read of the clock within an operation would cross into the next
// day, and the next month.
const SystemTime END_OF_FEBRUARY = sys_days{2031y / February / 28d} + 23h + 59min + 59s;

// Puts a clock the test controls under the repository. The clock function holds a pointer to the
// fixture, so a test moves it by assigning to now_, even after the repository is built.
class RegisterClockTest : public StoreTest {
  protected:
    void SetUp() override
    {
        // Each read is a second later than the one before.
        repository_.emplace(dir_ / "data" / "data.db", orvane::testing::field_protector(dir_ / "key" / "field.key"),
                            nullptr, [this] { return std::exchange(now_, now_ + 1s); });
        // Runs after the clock is in place, so any time stored during initialization comes from
        // now_ too.
        repo().initialize();
    }

    // The times `operation` stored or changed, as "table.column" → times.
    std::map<std::string, std::set<std::string>> stamped_by(const std::function<void()>& operation)
    {
        // Both snapshots go through this one connection, opened before the operation runs. The
        // operation itself works through the repository.
        Connection connection = repo().connect();
        const StoredTimes before = stored_times(connection);
        operation();
        std::map<std::string, std::set<std::string>> stamped;
        for (const auto& [cell, time] : stored_times(connection)) {
            const auto earlier = before.find(cell);
            // A time overwritten with an equal one cannot be told from an untouched one, so the
            // caller gives each operation a time of its own. Rows that were deleted are not
            // reported.
            if (earlier == before.end() || earlier->second != time)
                stamped[std::get<0>(cell) + "." + std::get<2>(cell)].insert(time);
        }
        return stamped;
    }

    // Holds the time the next read will return: std::exchange hands out the present value and
    // leaves it one second later.
    SystemTime now_ = END_OF_FEBRUARY;
};

// The operations run in the order listed against one register, since later ones use the
// instructor, rate and report that earlier ones made.
TEST_F(RegisterClockTest, EveryRowAnOperationWritesCarriesTheOneTimeOfItsStart)
{
    // Both ids are filled in while the operations run. The lambdas capture them by reference,
    // because they are still 0 when the list is built.
    std::int64_t instructor = 0;
    std::int64_t rate = 0;
    struct Operation {
        std::string name;
        std::function<void()> run;
        std::set<std::string> stamped; // "table.column"
    };
    // Where an entry calls repo().now(), that call takes the first reading, and the stored times
    // are expected to equal the value passed on.
    const std::vector<Operation> operations = {
        {"register an instructor",
         [&] { instructor = add_instructor(); },
         {"audit_events.occurred_at", "instructors.created_at", "instructors.updated_at", "settings.updated_at"}},
        {"update the instructor",
         [&] { repo().update_instructor_profile(instructor, make_profile("김하늘", "900101-1234567")); },
         {"audit_events.occurred_at", "instructors.updated_at"}},
        {"save two payment lines",
         [&] {
             // Two lines in one call show that the time is shared between rows, and not only
             // between the columns of one row.
             repo().save_monthly_payments_bulk(
                 std::vector{make_payment(instructor, "2025-03", 100), make_payment(instructor, "2025-03", 200)});
         },
         {"audit_events.occurred_at", "monthly_payments.created_at", "monthly_payments.updated_at"}},
        {"record a manual entry",
         [&] {
             repo().save_manual_insurance_payment({.instructor_id = instructor,
                                                   .year_month = month("2025-03"),
                                                   .insurance_type = "employment",
                                                   .entry_type = "payment",
                                                   .paid_amount = domain::WonAmount(5)});
         },
         {"audit_events.occurred_at", "manual_insurance_payments.created_at", "manual_insurance_payments.updated_at"}},
        {"add a rate",
         [&] { rate = repo().add_expense_rate(domain::ExpenseRate::parse("0.3"), month("2024-01")); },
         {"audit_events.occurred_at", "expense_rates.created_at", "expense_rates.updated_at"}},
        {"record a report",
         [&] { record_report("2025-03", rate); },
         {"audit_events.occurred_at", "rule_versions.created_at", "monthly_reports.generated_at"}},
        {"import a notice batch",
         [&] { add_notice_batch("employment", "2025-03", {instructor}); },
         {"import_batches.imported_at", "employment_notices.created_at"}},
        {"acknowledge the report",
         [&] { repo().acknowledge_work(WORK_KIND_MONTHLY_REPORT, "2025-03"); },
         {"audit_events.occurred_at", "work_acknowledgements.acknowledged_at"}},
        {"retire the instructor",
         [&] { repo().retire_instructor(instructor, 2025y / June / 30d); },
         {"audit_events.occurred_at", "instructors.updated_at"}},
        {"record a backup",
         [&] { repo().record_backup(Bytes(16, 1), 1, repo().schema_version(), Bytes(32, 2), repo().now()); },
         {"audit_events.occurred_at", "backup_history.created_at"}},
        {"record a restore", [&] { repo().record_restore(repo().now()); }, {"audit_events.occurred_at"}},
        {"set a setting", [&] { repo().set_setting("organization_name", "하늘초"); }, {"settings.updated_at"}},
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Operation& operation = operations[i];
        SCOPED_TRACE(operation.name);
        // Each operation a day before the last, always at 23:59:59 UTC.
        now_ = END_OF_FEBRUARY - days(i);
        // Worked out before the operation runs, because each reading moves now_ on. For the second
        // entry, i = 1, this is 2031-02-27T23:59:59+00:00; a second reading would be stored as
        // 2031-02-28T00:00:00+00:00.
        const std::string expected = utc_text(now_);
        const auto stamped = stamped_by(operation.run);
        std::set<std::string> columns;
        for (const auto& [column, times] : stamped) {
            columns.insert(column);
            EXPECT_EQ(times, std::set<std::string>{expected}) << column;
        }
        // Comparing whole sets catches a column that was stamped unexpectedly as well as one that
        // was missed.
        EXPECT_EQ(columns, operation.stamped);
    }
    // The expected texts above come from utc_text too, so one literal pins down the format itself.
    EXPECT_EQ(utc_text(END_OF_FEBRUARY), "2031-02-28T23:59:59+00:00");
}

} // namespace
} // namespace orvane::storage::testing
