/*
 * Checks the storage schema by building it in an in-memory SQLite database and sending it rows
 * that it must take or refuse. The layout tests compare the catalog with fixed lists, and two more
 * cover a repeated initialization and a version that is too new. For column and row rules, the
 * tests build SQL statements that differ in one respect and run each inside a savepoint that is
 * rolled back, so attempts can share one connection. The rate tests keep some of their changes on
 * purpose, and there the order of the statements matters.
 */
#include "storage/schema.h"

#include "database_support.h"
#include "storage/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace orvane::storage {
namespace {

using testing::query_int;
using testing::query_text;
using testing::schema_names;

// Gives each test its own database, so no rows pass between tests. The tables hold no data yet
// apart from the metadata row that the initialization writes.
Connection fresh_database()
{
    auto connection = Connection::open_in_memory();
    connection.execute("PRAGMA foreign_keys = ON");
    initialize_schema(connection);
    return connection;
}

// The trailing space lets callers append a VALUES list directly. The list names sixteen columns,
// and every value list joined to it must keep that count and order. The id and
// employment_loss_reported are left out, so the schema has to fill them in itself.
const std::string INSTRUCTOR_COLUMNS =
    "INSERT INTO instructors (name_encrypted, resident_number_encrypted, birth_date_encrypted, "
    "employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, course, "
    "occupation_code, qualification_date, contract_start, contract_end, employment_insured, industrial_insured, "
    "status, created_at, updated_at) ";
// Must stay below INSTRUCTOR_COLUMNS: namespace-scope objects in one source file are initialized
// from top to bottom, and this one reads the other.
const std::string INSTRUCTOR_ROW =
    INSTRUCTOR_COLUMNS +
    "VALUES (x'01', x'01', x'01', x'01', x'01', 1, 'Art', 951, '2020-01-01', '2000-01-01', NULL, 1, 1, "
    "'active', 't', 't')";

// Parent rows every case below may reference: instructor 1, rate 1, batch 1.
void insert_parents(Connection& connection)
{
    // Needs empty tables: the ids are assigned by SQLite, and only the first row in each table
    // gets the 1 that later statements write as a literal.
    connection.execute(INSTRUCTOR_ROW);
    // The period is closed and not retired, so it takes part in the overlap check. A test row that
    // covers any month of 2020 has to be retired to avoid it.
    connection.execute(
        "INSERT INTO expense_rates (rate, effective_from_month, effective_to_month, created_at, updated_at) "
        "VALUES ('0.3', '2020-01', '2020-12', 't', 't')");
    connection.execute(
        "INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count, "
        "unmatched_count, status, imported_at) VALUES ('employment', '2024-01', randomblob(32), 0, 0, 0, "
        "'imported', 't')");
}

// Pins the complete layout, so a table, index, trigger or instructor column that is added, dropped
// or renamed has to be matched by a change here.
TEST(Schema, FreshDatabaseHasTheWholeLayoutAndOnlyTheMetadataRow)
{
    auto connection = fresh_database();
    // The version is stored twice, as SQLite's user_version and as text in schema_metadata. Both
    // are compared with SCHEMA_VERSION, here and further down, so they cannot drift apart.
    EXPECT_EQ(testing::user_version(connection), SCHEMA_VERSION);
    EXPECT_EQ(query_int(connection, "SELECT application_id AS value FROM pragma_application_id"), APPLICATION_ID);

    // The comparison below is on whole vectors, so these names must be in the order in which
    // schema_names returns them, which here is alphabetical. A new table goes in its sorted place,
    // not at the end.
    const std::vector<std::string> tables = {
        "audit_events",         "backup_history",     "employment_notices", "expense_rates",
        "import_batches",       "industrial_notices", "instructors",        "manual_insurance_payments",
        "match_decisions",      "monthly_closings",   "monthly_payments",   "monthly_reports",
        "opening_balances",     "rule_versions",      "schema_metadata",    "settings",
        "work_acknowledgements"};
    EXPECT_EQ(schema_names(connection, "table"), tables);
    // Goes through the same list, so a new table is also checked for being empty. Only
    // schema_metadata may start with a row, and exactly one.
    for (const auto& table : tables) {
        const auto rows = query_int(connection, "SELECT count(*) AS value FROM " + table);
        EXPECT_EQ(rows, table == "schema_metadata" ? 1 : 0) << table;
    }
    EXPECT_EQ(query_text(connection, "SELECT value FROM schema_metadata WHERE key = 'schema_version'"),
              std::to_string(SCHEMA_VERSION));

    // These are the explicitly named indexes. Those that SQLite creates for UNIQUE or PRIMARY KEY
    // constraints have names starting with sqlite_autoindex_ and do not belong in the list.
    EXPECT_EQ(schema_names(connection, "index"),
              (std::vector<std::string>{"idx_audit_events_occurred", "idx_employment_notices_instructor",
                                        "idx_employment_notices_month", "idx_industrial_notices_instructor",
                                        "idx_industrial_notices_month", "idx_manual_insurance_payments_instructor",
                                        "idx_manual_insurance_payments_month", "idx_monthly_payments_instructor",
                                        "idx_monthly_payments_month", "idx_opening_balances_month"}));
    EXPECT_EQ(schema_names(connection, "trigger"),
              (std::vector<std::string>{"expense_rates_no_overlap_insert", "expense_rates_no_overlap_update",
                                        "expense_rates_rate_immutable", "expense_rates_used_delete_protected"}));

    // Every table is STRICT.
    EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM pragma_table_list "
                                    "WHERE schema = 'main' AND name NOT LIKE 'sqlite_%' AND strict = 0"),
              0);
    // The inner query sorts by cid, the column position, before the names are joined, so moving a
    // column changes the string as much as adding one does.
    EXPECT_EQ(query_text(connection, "SELECT group_concat(name, ',') AS value FROM "
                                     "(SELECT name FROM pragma_table_info('instructors') ORDER BY cid)"),
              "id,name_encrypted,resident_number_encrypted,birth_date_encrypted,"
              "employment_worker_ledger_no_encrypted,industrial_worker_ledger_no_encrypted,encryption_version,"
              "course,occupation_code,qualification_date,contract_start,contract_end,employment_insured,"
              "industrial_insured,status,created_at,updated_at,employment_loss_reported");
}

// Opening an existing database must leave it as it is. The second call finds the current version
// already in place and may not write.
TEST(Schema, SecondInitializationRunsNoStep)
{
    auto connection = fresh_database();
    // A step would rewrite the metadata row; a marker there must survive.
    connection.execute("UPDATE schema_metadata SET value = 'marker'");
    initialize_schema(connection);
    EXPECT_EQ(query_text(connection, "SELECT value FROM schema_metadata"), "marker");
}

// A database from a newer program must be refused before anything is written: afterwards there are
// still no tables, and user_version keeps its higher number.
TEST(Schema, LaterVersionIsRefusedUntouched)
{
    auto connection = Connection::open_in_memory();
    connection.execute("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION + 1));
    try {
        initialize_schema(connection);
        // FAIL returns from the test at once, so the checks after the try block run only when the
        // error was thrown.
        FAIL() << "no error";
    } catch (const SchemaError& error) {
        EXPECT_EQ(error.code(), "unsupported_schema_version");
    }
    EXPECT_TRUE(schema_names(connection, "table").empty());
    EXPECT_EQ(testing::user_version(connection), SCHEMA_VERSION + 1);
}

// One column's rule: `sql` inserts a row with ?1 in that column.
struct ColumnRule {
    // Used only in failure messages, to show which column broke.
    std::string name;
    std::string sql;
    // Each of these must fail a CHECK constraint; a failure of another kind is reported as a test
    // error by inserts.
    std::vector<std::string> refused;
    std::vector<std::string> accepted;
};

// Binds the value as text to ?1 and tells whether the row was taken. The row never stays, even on
// success, so the same statement can be tried with many values without one attempt colliding with
// another.
bool inserts(Connection& connection, const std::string& sql, const std::string& value)
{
    connection.execute("SAVEPOINT attempt");
    bool ok = true;
    try {
        connection.prepare(sql).bind(1, value).run();
    } catch (const DatabaseError& error) {
        // Compares the extended result code, which separates a CHECK failure from a foreign key,
        // uniqueness or trigger failure. Without this, a statement with a missing parent row would
        // look like a correct refusal.
        EXPECT_EQ(error.result_code(), SQLITE_CONSTRAINT_CHECK) << error.what();
        ok = false;
    }
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow.
    // Otherwise each call would nest one level deeper and the transaction would never end.
    connection.execute("ROLLBACK TO attempt; RELEASE attempt");
    return ok;
}

// In each statement every column other than ?1 holds a valid value, so the month alone decides the
// result. The expense_rates rows are retired because an active period from 0001-01 to 2024-01
// would overlap the parent rate of 2020 and fail for the wrong reason. That start of 0001-01 also
// keeps every accepted end month from falling before it.
std::vector<ColumnRule> year_month_rules()
{
    const std::vector<std::pair<std::string, std::string>> columns = {
        {"monthly_payments.year_month",
         "INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, employment_deduction, "
         "industrial_deduction, created_at, updated_at) VALUES (1, ?1, 0, 0, 0, 't', 't')"},
        {"expense_rates.effective_from_month",
         "INSERT INTO expense_rates (rate, effective_from_month, created_at, updated_at, retired_at) "
         "VALUES ('0.3', ?1, 't', 't', 't')"},
        {"expense_rates.effective_to_month",
         "INSERT INTO expense_rates (rate, effective_from_month, effective_to_month, created_at, updated_at, "
         "retired_at) VALUES ('0.3', '0001-01', ?1, 't', 't', 't')"},
        {"rule_versions.effective_from_month",
         "INSERT INTO rule_versions (rule_type, version, effective_from_month, parameters_json, created_at) "
         "VALUES ('rounding', 'v1', ?1, '{}', 't')"},
        {"import_batches.year_month",
         "INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count, "
         "unmatched_count, status, imported_at) VALUES ('industrial', ?1, randomblob(32), 0, 0, 0, 'imported', "
         "'t')"},
        {"employment_notices.year_month",
         "INSERT INTO employment_notices (import_batch_id, year_month, assessed_worker_unemployment, "
         "assessed_employer_unemployment, assessed_employer_stability_training, assessed_total, "
         "reassessed_worker_unemployment, reassessed_employer_unemployment, "
         "reassessed_employer_stability_training, reassessed_total, settlement_remuneration_total, "
         "settlement_worker_unemployment, settlement_employer_unemployment, "
         "settlement_employer_stability_training, settlement_total, insurance_worker_unemployment, "
         "insurance_employer_unemployment, insurance_employer_stability_training, insurance_total, "
         "worker_ledger_no_fingerprint, created_at) "
         "VALUES (1, ?1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, randomblob(32), 't')"},
        {"industrial_notices.year_month",
         "INSERT INTO industrial_notices (import_batch_id, year_month, assessed_premium, reassessed_premium, "
         "settlement_remuneration_total, settlement_premium, insurance_total, worker_ledger_no_fingerprint, "
         "created_at) VALUES (1, ?1, 0, 0, 0, 0, 0, randomblob(32), 't')"},
        {"monthly_reports.year_month",
         "INSERT INTO monthly_reports (year_month, generated_at, expense_rate_id, applied_rate, "
         "rounding_rule_version, instructor_count, total_gross_amount, total_expense_amount, "
         "total_report_amount, template_version, output_fingerprint) "
         "VALUES (?1, 't', 1, '0.3', 'v1', 0, 0, 0, 0, 1, randomblob(32))"},
        {"monthly_closings.year_month",
         "INSERT INTO monthly_closings (year_month, closed_at, report_generated, employment_notice_imported, "
         "industrial_notice_imported, unmatched_count, unsettled_count, backup_completed) "
         "VALUES (?1, 't', 0, 0, 0, 0, 0, 0)"},
        {"manual_insurance_payments.year_month",
         "INSERT INTO manual_insurance_payments (instructor_id, year_month, insurance_type, entry_type, "
         "paid_amount, created_at, updated_at) VALUES (1, ?1, 'employment', 'payment', 0, 't', 't')"},
        {"opening_balances.as_of_month",
         "INSERT INTO opening_balances (instructor_id, as_of_month, employment_balance, industrial_balance, "
         "source, created_at, updated_at) VALUES (1, ?1, 1, 0, 'manual', 't', 't')"},
        {"work_acknowledgements.year_month", "INSERT INTO work_acknowledgements (kind, year_month, acknowledged_at) "
                                             "VALUES ('monthly_report', ?1, 't')"},
    };
    std::vector<ColumnRule> rules;
    for (const auto& [name, sql] : columns) {
        // All month columns share one format and so one set of values: months 00 and 13 lie just
        // outside the range, and the others have a wrong length or separator. With twelve columns
        // and ten values, this makes 120 inserts.
        rules.push_back({name,
                         sql,
                         {"2024-13", "2024-00", "24-01", "2024-1", "2024-01-01", "2024/01", ""},
                         {"2024-01", "2024-12", "9999-12"}});
    }
    return rules;
}

// Covers the columns that hold full dates, rates and codes. Columns of the same kind share their
// lists, so a value added to a list must suit every column that uses it.
std::vector<ColumnRule> other_rules()
{
    // Includes days that have the right shape but do not exist. SQLite's date() turns 2024-02-30
    // into 2024-03-01 instead of rejecting it, so a check that merely asks for a non-null date
    // would let it through.
    const std::vector<std::string> bad_dates = {
        "2023-02-29", "2024-02-30", "2024-13-01", "2024-1-01", "20240101", "2024-04-31", ""};
    // 2024-02-29 is valid because 2024 is a leap year, the counterpart of the refused 2023-02-29.
    // All three dates come after the fixed contract start of 2000-01-01, so they also work as
    // contract ends.
    const std::vector<std::string> good_dates = {"2024-02-29", "2024-12-31", "2001-01-01"};
    // Builds a valid instructor insert and swaps one literal for ?1. For contract_start, the part
    // '2020-01-01', '2000-01-01', NULL becomes '2020-01-01', ?1, NULL.
    auto instructor_with = [](const std::string& column) {
        std::string values = "x'01', x'01', x'01', x'01', x'01', 1, 'Art', 951, '2020-01-01', '2000-01-01', NULL, "
                             "1, 1, 'active', 't', 't'";
        // The search goes by the literal's text, so the two dates must stay different and NULL
        // must occur only once in the list. If both dates were equal, asking for contract_start
        // would replace the qualification date.
        const std::string from = column == "qualification_date" ? "'2020-01-01'"
                                 : column == "contract_start"   ? "'2000-01-01'"
                                                                : "NULL";
        const auto at = column == "contract_end" ? values.find("NULL") : values.find(from);
        values.replace(at, from.size(), "?1");
        return INSTRUCTOR_COLUMNS + "VALUES (" + values + ")";
    };
    // Rates are text in one strict form, not just numbers: 1 is accepted but 1.0 is not. A
    // fraction may have 18 digits, as in the accepted list, while the value here with 19 is
    // refused.
    const std::vector<std::string> bad_rates = {
        "0.5.1", "0.", ".5", "1.0", "0.5a", "2", "-0.5", "0.1234567890123456789", "0,5", ""};
    const std::vector<std::string> good_rates = {"0", "1", "0.123456789012345678", "0.5", "0.00"};
    // Codes start with a lowercase letter, continue with lowercase letters, digits or underscores,
    // and are 1 to 64 characters long. The lists test both sides of the upper limit, with 65
    // characters here and 64 below.
    const std::vector<std::string> bad_codes = {
        "Instructor_Created", "1abc", std::string(65, 'a'), "", "a-b", "_abc", "abc ", "가나"};
    const std::vector<std::string> good_codes = {"a", "instructor_created", std::string(64, 'z'), "a1_"};
    // The position must be 0, 1 or 2, for event_type, entity_type and detail_code in that order.
    // The other two keep one-letter codes that are valid.
    auto audit_with = [](int position) {
        std::string values[] = {"'e'", "'t'", "'d'"};
        values[position] = "?1";
        return "INSERT INTO audit_events (event_type, entity_type, entity_id, occurred_at, detail_code) VALUES (" +
               values[0] + ", " + values[1] + ", NULL, 't', " + values[2] + ")";
    };
    return {
        {"instructors.qualification_date", instructor_with("qualification_date"), bad_dates, good_dates},
        {"instructors.contract_start", instructor_with("contract_start"), bad_dates, good_dates},
        {"instructors.contract_end", instructor_with("contract_end"), bad_dates, good_dates},
        {"expense_rates.rate",
         "INSERT INTO expense_rates (rate, effective_from_month, created_at, updated_at, retired_at) "
         "VALUES (?1, '2024-01', 't', 't', 't')",
         bad_rates, good_rates},
        {"monthly_reports.applied_rate",
         "INSERT INTO monthly_reports (year_month, generated_at, expense_rate_id, applied_rate, "
         "rounding_rule_version, instructor_count, total_gross_amount, total_expense_amount, "
         "total_report_amount, template_version, output_fingerprint) "
         "VALUES ('2024-01', 't', 1, ?1, 'v1', 0, 0, 0, 0, 1, randomblob(32))",
         bad_rates, good_rates},
        {"audit_events.event_type", audit_with(0), bad_codes, good_codes},
        {"audit_events.entity_type", audit_with(1), bad_codes, good_codes},
        {"audit_events.detail_code", audit_with(2), bad_codes, good_codes},
    };
}

// The parent rows have to come first: many statements refer to instructor, rate or batch 1, and
// with foreign keys on they would otherwise fail for a reason other than the value under test.
TEST(Schema, ColumnRulesRefuseMalformedValuesAndAcceptTheirCounterparts)
{
    auto connection = fresh_database();
    insert_parents(connection);
    auto rules = year_month_rules();
    for (auto& rule : other_rules()) {
        rules.push_back(std::move(rule));
    }
    for (const auto& rule : rules) {
        for (const auto& value : rule.refused) {
            EXPECT_FALSE(inserts(connection, rule.sql, value)) << rule.name << " took '" << value << "'";
        }
        for (const auto& value : rule.accepted) {
            EXPECT_TRUE(inserts(connection, rule.sql, value)) << rule.name << " refused '" << value << "'";
        }
    }
}

// Runs `sql` and gives the engine's message, or "" when it succeeded.
std::string failure_of(Connection& connection, const std::string& sql)
{
    // A successful statement is undone as well, so setup that must last has to go through
    // connection.execute. Unlike inserts, this takes any database error and leaves it to the
    // caller to compare the message.
    connection.execute("SAVEPOINT attempt");
    std::string message;
    try {
        connection.execute(sql);
    } catch (const DatabaseError& error) {
        message = error.what();
    }
    connection.execute("ROLLBACK TO attempt; RELEASE attempt");
    return message;
}

// The qualification and contract_end arguments go into the SQL as they are, so callers pass either
// NULL or a date with its own quotes. Course and status are quoted here. The contract always
// starts on 2024-03-01, which the end-date cases depend on.
std::string instructor_row(const std::string& course, int occupation, const std::string& qualification,
                           const std::string& contract_end, const std::string& status)
{
    return INSTRUCTOR_COLUMNS + "VALUES (x'01', x'01', x'01', x'01', x'01', 1, '" + course + "', " +
           std::to_string(occupation) + ", " + qualification + ", '2024-03-01', " + contract_end + ", 0, 1, '" +
           status + "', 't', 't')";
}

// Covers rules that compare columns within a row, along with limits the column lists do not reach.
TEST(Schema, RowRulesRefuseInconsistentRows)
{
    auto connection = fresh_database();
    // Besides satisfying references, this supplies the batch for the replaced_batch_id case. An
    // UPDATE that matches no row succeeds, so with an empty table the self-reference would never
    // be checked.
    insert_parents(connection);
    const std::string ok = "";
    const std::string refused = "CHECK constraint failed";
    // Several refused rows miss by a small amount. The batch has 3 rows but 1 matched plus 1
    // unmatched, and the report has 1000000 minus 300000, which is 700000 and not 700001. A
    // 31-byte fingerprint fails where 32 bytes pass. Opening balances may be negative, as 0 and -5
    // show, but not both zero.
    struct Case {
        std::string sql;
        bool accepted;
    };
    // The instructor cases work as near pairs. A course of 100 characters passes and 101 fails.
    // Occupation 951 needs a qualification date while 981 does not, and 950 is refused even with
    // one. A contract ending on 2024-02-29 precedes its start and fails, whereas one ending on the
    // start day itself passes.
    const Case cases[] = {
        {instructor_row("Art", 951, "'2020-01-01'", "NULL", "active"), true},
        {instructor_row("   ", 951, "'2020-01-01'", "NULL", "active"), false},
        {instructor_row(std::string(100, 'c'), 951, "'2020-01-01'", "NULL", "active"), true},
        {instructor_row(std::string(101, 'c'), 951, "'2020-01-01'", "NULL", "active"), false},
        {instructor_row("Art", 951, "NULL", "NULL", "active"), false},
        {instructor_row("Art", 981, "NULL", "NULL", "active"), true},
        {instructor_row("Art", 950, "'2020-01-01'", "NULL", "active"), false},
        {instructor_row("Art", 981, "NULL", "'2024-02-29'", "active"), false},
        {instructor_row("Art", 981, "NULL", "'2024-03-01'", "ended"), true},
        {instructor_row("Art", 981, "NULL", "NULL", "retired"), false},
        {"INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, employment_deduction, "
         "industrial_deduction, created_at, updated_at) VALUES (1, '2024-01', -1, 0, 0, 't', 't')",
         false},
        {"INSERT INTO opening_balances (instructor_id, as_of_month, employment_balance, industrial_balance, "
         "source, created_at, updated_at) VALUES (1, '2024-01', 0, 0, 'manual', 't', 't')",
         false},
        {"INSERT INTO opening_balances (instructor_id, as_of_month, employment_balance, industrial_balance, "
         "source, created_at, updated_at) VALUES (1, '2024-01', 0, -5, 'excel', 't', 't')",
         true},
        {"INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count, "
         "unmatched_count, status, imported_at) VALUES ('employment', '2024-02', randomblob(32), 3, 1, 1, "
         "'imported', 't')",
         false},
        {"INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count, "
         "unmatched_count, status, imported_at) VALUES ('employment', '2024-02', randomblob(15), 0, 0, 0, "
         "'imported', 't')",
         false},
        {"UPDATE import_batches SET replaced_batch_id = id", false},
        {"INSERT INTO monthly_reports (year_month, generated_at, expense_rate_id, applied_rate, "
         "rounding_rule_version, instructor_count, total_gross_amount, total_expense_amount, total_report_amount, "
         "template_version, output_fingerprint) VALUES ('2024-01', 't', 1, '0.3', 'v1', 1, 1000000, 300000, "
         "700001, 1, randomblob(32))",
         false},
        {"INSERT INTO rule_versions (rule_type, version, effective_from_month, parameters_json, created_at) "
         "VALUES ('rounding', 'v1', '2024-01', '{not json', 't')",
         false},
        {"INSERT INTO backup_history (backup_id, created_at, container_version, source_schema_version, "
         "file_fingerprint) VALUES (randomblob(16), 't', 1, 8, randomblob(31))",
         false},
        {"INSERT INTO backup_history (backup_id, created_at, container_version, source_schema_version, "
         "file_fingerprint) VALUES (randomblob(16), 't', 1, 8, randomblob(32))",
         true},
    };
    for (const auto& c : cases) {
        const auto message = failure_of(connection, c.sql);
        if (c.accepted) {
            EXPECT_EQ(message, ok) << c.sql;
        } else {
            // Searches for the general text only, since SQLite appends the constraint's name or
            // expression to it.
            EXPECT_NE(message.find(refused), std::string::npos) << c.sql << " -> " << message;
        }
    }
}

// Runs without parent rows, so the final count covers only what this loop inserts.
TEST(Schema, ProtectedColumnsRefuseEmptyBlobsAndText)
{
    auto connection = fresh_database();
    for (int column = 0; column < 5; ++column) {
        std::string values[5] = {"x'01'", "x'01'", "x'01'", "x'01'", "x'01'"};
        // One column at a time becomes the parameter while the other four keep a valid one-byte
        // blob, so a refusal can only come from this column.
        values[column] = "?1";
        const std::string sql = INSTRUCTOR_COLUMNS + "VALUES (" + values[0] + ", " + values[1] + ", " + values[2] +
                                ", " + values[3] + ", " + values[4] +
                                ", 1, 'Art', 981, NULL, '2024-03-01', NULL, 0, 0, 'active', 't', 't')";
        // Any DatabaseError will do here, because a wrong type in a STRICT table is reported with
        // a different code from a failed CHECK.
        EXPECT_THROW(connection.prepare(sql).bind(1, Bytes{}).run(), DatabaseError) << column;
        EXPECT_THROW(connection.prepare(sql).bind(1, "text").run(), DatabaseError) << column;
        // A single zero byte is enough: the rule is about type and length, not content. This
        // insert is not rolled back, which is how the five passes leave the five rows counted
        // below.
        connection.prepare(sql).bind(1, Bytes{0}).run();
    }
    EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM instructors"), 5);
}

// Follows one set of periods through inserts and updates. Calls to failure_of leave no trace,
// while those to connection.execute change the periods that the later steps meet.
TEST(Schema, ExpenseRatePeriodsMayNotOverlap)
{
    auto connection = fresh_database();
    // Compared with the whole message, so a failure from any other constraint does not count as an
    // overlap.
    const std::string overlap = "expense_rate_period_overlap";
    // Without an end month the period runs on indefinitely, so it covers 2025-01 and blocks the
    // later rate.
    connection.execute("INSERT INTO expense_rates (rate, effective_from_month, created_at, updated_at) "
                       "VALUES ('0.6', '2024-03', 't', 't')");
    const std::string later = "INSERT INTO expense_rates (rate, effective_from_month, created_at, updated_at) "
                              "VALUES ('0.7', '2025-01', 't', 't')";
    EXPECT_EQ(failure_of(connection, later), overlap);
    // A retired period neither blocks nor is blocked.
    EXPECT_EQ(failure_of(connection,
                         "INSERT INTO expense_rates (rate, effective_from_month, created_at, updated_at, retired_at) "
                         "VALUES ('0.7', '2024-05', 't', 't', 't')"),
              "");
    // Both end months are inclusive. A period ending in 2024-03 shares that month with the one
    // starting then, while the next attempt, ending in 2024-02, only touches it and is accepted.
    EXPECT_EQ(failure_of(connection,
                         "INSERT INTO expense_rates (rate, effective_from_month, effective_to_month, created_at, "
                         "updated_at) VALUES ('0.5', '2023-01', '2024-03', 't', 't')"),
              overlap);
    EXPECT_EQ(failure_of(connection,
                         "INSERT INTO expense_rates (rate, effective_from_month, effective_to_month, created_at, "
                         "updated_at) VALUES ('0.5', '2023-01', '2024-02', 't', 't')"),
              "");

    // Closing the first period at 2024-12 makes room for the same insert that was refused above,
    // since 2025-01 is the very next month. This time both changes are kept.
    connection.execute("UPDATE expense_rates SET effective_to_month = '2024-12' WHERE rate = '0.6'");
    connection.execute(later);
    // Reopening the older period, or moving the newer one back, meets again.
    EXPECT_EQ(failure_of(connection, "UPDATE expense_rates SET effective_to_month = NULL WHERE rate = '0.6'"), overlap);
    // Moving the start to 2024-12 shares just one month with the older period, and that is already
    // an overlap.
    EXPECT_EQ(failure_of(connection, "UPDATE expense_rates SET effective_from_month = '2024-12' WHERE rate = '0.7'"),
              overlap);
    // Retiring the older period and un-retiring it.
    connection.execute("UPDATE expense_rates SET retired_at = 't' WHERE rate = '0.6'");
    // Allowed only while the older period is retired. It now lies across 2024-03 to 2024-12, so
    // bringing that period back has to fail, which shows that changing retired_at alone triggers
    // the check too.
    connection.execute("UPDATE expense_rates SET effective_from_month = '2024-06' WHERE rate = '0.7'");
    EXPECT_EQ(failure_of(connection, "UPDATE expense_rates SET retired_at = NULL WHERE rate = '0.6'"), overlap);
    // Other columns of a row never count it against itself.
    EXPECT_EQ(failure_of(connection, "UPDATE expense_rates SET note = 'x', effective_to_month = NULL "
                                     "WHERE rate = '0.7'"),
              "");
}

// Reports refer to a rate by id, so a rate's value is fixed once stored and its row must stay for
// as long as a report uses it.
TEST(Schema, RateIsImmutableAndUsedRateCannotBeDeleted)
{
    auto connection = fresh_database();
    connection.execute("INSERT INTO expense_rates (id, rate, effective_from_month, created_at, updated_at) "
                       "VALUES (1, '0.3', '2024-01', 't', 't')");
    // Does not use failure_of because the result code is checked along with the message, to show
    // that a trigger raised the error.
    try {
        connection.execute("UPDATE expense_rates SET rate = '0.4' WHERE id = 1");
        FAIL() << "rate changed";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "expense_rate_value_immutable");
        EXPECT_EQ(error.result_code(), SQLITE_CONSTRAINT_TRIGGER);
    }
    // Writing the same value again is allowed: the rule compares old and new values and does not
    // forbid naming the column in an UPDATE.
    connection.execute("UPDATE expense_rates SET rate = '0.3' WHERE id = 1");

    // The amounts must add up, 1000 minus 300 being 700, or the report's own check would refuse
    // the row before the rate could count as used.
    connection.execute(
        "INSERT INTO monthly_reports (year_month, generated_at, expense_rate_id, applied_rate, "
        "rounding_rule_version, instructor_count, total_gross_amount, total_expense_amount, total_report_amount, "
        "template_version, output_fingerprint) VALUES ('2024-01', 't', 1, '0.3', 'v1', 1, 1000, 300, 700, 1, "
        "randomblob(32))");
    EXPECT_EQ(failure_of(connection, "DELETE FROM expense_rates WHERE id = 1"), "used_expense_rate_delete_forbidden");
    // Use is judged by the reports that exist now. Once the last one is gone, the same DELETE goes
    // through.
    connection.execute("DELETE FROM monthly_reports");
    connection.execute("DELETE FROM expense_rates WHERE id = 1");
}

} // namespace
} // namespace orvane::storage
