// A register that an earlier release created in its own spelling reaches
// this build's text at start, with every row; one whose definitions differ
// in meaning is left as it is, and a register already in this build's text
// is only read.

#include "storage/schema.h"

#include "database_support.h"
#include "storage/schema_definitions.h"
#include "storage/sql_spelling.h"
#include "storage/sqlite.h"
#include "support/earlier_release_schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvane::storage {
namespace {

using testing::query_int;
using testing::query_text;

// As a set, so that two schemas compare equal whatever order their definitions were created or
// read in.
std::set<SchemaDefinition> definitions(Connection& connection)
{
    const std::vector<SchemaDefinition> read = read_schema_definitions(connection);
    return {read.begin(), read.end()};
}

std::set<SchemaDefinition> own_definitions()
{
    const std::vector<SchemaDefinition>& own = own_schema_definitions();
    return {own.begin(), own.end()};
}

// Every row of every table, in a form that compares between databases.
std::string all_rows(Connection& connection)
{
    std::string rows;
    for (const std::string& table : testing::schema_names(connection, "table")) {
        // Builds the select list for the table at hand: columns a and b give quote(a) || ',' ||
        // quote(b). quote() writes each value as an SQL literal, so NULL, the number 1 and the
        // text '1' stay distinct.
        auto columns = connection.prepare("SELECT group_concat('quote(' || name || ')', ' || '','' || ') AS value "
                                          "FROM pragma_table_info(?1)");
        columns.bind(1, table);
        columns.step();
        // Names come from the database's own schema, never from input.
        auto statement =
            connection.prepare("SELECT " + columns.column_text("value") + " AS r FROM " + table + " ORDER BY rowid");
        // The heading is written for an empty table too, so a table missing from one database
        // still shows as a difference.
        rows += "[" + table + "]";
        while (statement.step())
            rows += statement.column_text("r") + "\n";
    }
    return rows;
}

// SQLite changes this number whenever the schema changes, so the same value before and after a
// start means that no definition was rewritten, even if the text would have come out the same.
std::int64_t schema_cookie(Connection& connection)
{
    return query_int(connection, "SELECT schema_version AS value FROM pragma_schema_version");
}

// Builds the register in memory as the given version would have left it: schema first, then its
// rows, then the changes a test asks for. Foreign keys are switched on last, so that the code
// under test starts with them on.
Connection earlier_release_database(int version, const std::vector<std::string>& changes = {})
{
    Connection connection = Connection::open_in_memory();
    for (const std::string& sql : orvane::testing::earlier_release_schema(version))
        connection.execute(sql);
    for (const std::string& sql : orvane::testing::earlier_release_rows(version))
        connection.execute(sql);
    for (const std::string& sql : changes)
        connection.execute(sql);
    connection.execute("PRAGMA foreign_keys = ON");
    return connection;
}

// The parameter is the schema version the register starts from.
class EveryEarlierRelease : public ::testing::TestWithParam<int> {};

TEST_P(EveryEarlierRelease, ItsSpellingIsRewrittenInThisBuildsTextWithEveryRow)
{
    Connection connection = earlier_release_database(GetParam());
    // Guards the test itself: if the earlier text already equalled this build's, there would be
    // nothing to rewrite and the checks below would prove nothing.
    ASSERT_NE(definitions(connection), own_definitions());
    // What the steps alone leave: this version's schema in the earlier spelling.
    Connection stepped = earlier_release_database(GetParam());
    // Takes the same starting register through the version steps without the rewrite. Its rows are
    // what the rewritten register must contain, which leaves out of account anything the steps
    // themselves change.
    initialize_schema_to(stepped, SCHEMA_VERSION);

    initialize_schema(connection);
    EXPECT_EQ(definitions(connection), own_definitions());
    EXPECT_EQ(all_rows(connection), all_rows(stepped));
    // Both switches act on the whole connection, so the rewrite must leave foreign keys on and the
    // legacy way of renaming tables off for whatever uses the connection next.
    EXPECT_EQ(testing::foreign_keys(connection), 1);
    EXPECT_EQ(query_int(connection, "SELECT legacy_alter_table AS value FROM pragma_legacy_alter_table"), 0);
    EXPECT_EQ(query_text(connection, "SELECT integrity_check AS value FROM pragma_integrity_check"), "ok");

    // The rewritten rules hold: the trigger compares as this build's does.
    connection.execute("UPDATE expense_rates SET rate = '0.3' WHERE id = 31");
    // The update to 0.3 just above went through, so the trigger refuses a changed rate and not
    // every statement that names the column.
    EXPECT_THROW(connection.execute("UPDATE expense_rates SET rate = '0.4' WHERE id = 31"), DatabaseError);
    EXPECT_THROW(connection.execute("DELETE FROM expense_rates WHERE id = 31"), DatabaseError);
    // There is no month 13: the check on the month's text has to survive the rewrite as well.
    EXPECT_THROW(connection.execute("UPDATE monthly_payments SET year_month = '2024-13' WHERE id = 21"), DatabaseError);

    // Once in this build's text, a start only reads the schema.
    const std::int64_t cookie = schema_cookie(connection);
    initialize_schema(connection);
    EXPECT_EQ(schema_cookie(connection), cookie);
}

// The end of the range is not included, so this runs versions 1 to 8.
INSTANTIATE_TEST_SUITE_P(Versions, EveryEarlierRelease, ::testing::Range(1, 9),
                         [](const auto& info) { return "version_" + std::to_string(info.param); });

// A register created by this build has nothing to respell, so its second start must leave the
// schema number alone.
TEST(Respelling, AFreshRegisterIsOnlyRead)
{
    Connection connection = Connection::open_in_memory();
    initialize_schema(connection);
    const std::int64_t cookie = schema_cookie(connection);
    initialize_schema(connection);
    EXPECT_EQ(schema_cookie(connection), cookie);
}

TEST(Respelling, DifferencesOfMeaningAreLeftAsTheyAre)
{
    // Each leaves its table, and what is on it, in the earlier text; the
    // other tables are rewritten.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"settings", {"ALTER TABLE settings ADD COLUMN note TEXT"}},
        {"audit_events", {"CREATE INDEX extra ON audit_events (detail_code)"}},
        {"expense_rates", {"DROP TRIGGER expense_rates_rate_immutable"}},
        {"expense_rates",
         {"DROP TRIGGER expense_rates_rate_immutable",
          "CREATE TRIGGER expense_rates_rate_immutable BEFORE UPDATE OF rate ON expense_rates BEGIN SELECT 1; END"}},
        {"monthly_closings",
         {"PRAGMA writable_schema = ON",
          "UPDATE sqlite_schema SET sql = replace(sql, 'CHECK(backup_completed in (0,1))', '') "
          "WHERE name = 'monthly_closings'"}},
    };
    // Each case changes one thing: a column added, an index added, a trigger dropped, a trigger
    // with another body, or a check cut out of the stored text.
    for (const auto& [table, changes] : cases) {
        // The last statement names the case, since expense_rates appears twice and the table alone
        // would not tell the two apart.
        SCOPED_TRACE(changes.back());
        Connection connection = earlier_release_database(8, changes);
        // Read after the change and before the start, so the comparison is with the altered text
        // and not with the earlier release's own.
        const std::string before =
            query_text(connection, "SELECT sql AS value FROM sqlite_schema WHERE name = '" + table + "'");
        initialize_schema(connection);
        EXPECT_EQ(query_text(connection, "SELECT sql AS value FROM sqlite_schema WHERE name = '" + table + "'"),
                  before);
        std::set<SchemaDefinition> own = own_definitions();
        for (const SchemaDefinition& found : definitions(connection)) {
            // Passes over the changed table together with its indexes and triggers, which carry
            // the same table name. Everything else must be in this build's text, so one odd table
            // does not hold up the others.
            if (found.table != table) {
                EXPECT_TRUE(own.contains(found)) << found.name;
            }
        }
    }
}

TEST(Respelling, ARowThatFailsThisBuildsChecksFailsTheRewriteAndChangesNothing)
{
    // A row that got past the earlier release's checks (here with them
    // switched off) does not get past this build's, through which the
    // rewrite copies every row: the register stays as it was.
    Connection connection = earlier_release_database(8, {"PRAGMA ignore_check_constraints = ON",
                                                         "UPDATE monthly_payments SET gross_payment_amount = -1",
                                                         "PRAGMA ignore_check_constraints = OFF"});
    // The version steps are finished first, so the failure below can only come from the rewrite,
    // and the definitions saved next are those it started from.
    initialize_schema_to(connection, SCHEMA_VERSION);
    const std::set<SchemaDefinition> before = definitions(connection);
    try {
        // Caught by hand because the error's code is checked as well as its type.
        initialize_schema(connection);
        FAIL() << "a row against the checks was copied";
    } catch (const SchemaError& error) {
        EXPECT_EQ(error.code(), "schema_initialization_failed");
    }
    // The failure must leave no trace: the old definitions, no open transaction, foreign keys on
    // again, and the offending -1 still in its row.
    EXPECT_EQ(definitions(connection), before);
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(testing::foreign_keys(connection), 1);
    EXPECT_EQ(query_int(connection, "SELECT gross_payment_amount AS value FROM monthly_payments WHERE id = 21"), -1);
}

TEST(Respelling, SpellingKeysSetTheWayOfWritingAside)
{
    // Pairs that must give equal keys. They differ in letter case, spacing, quoting of names,
    // comments, the form of an operator, the order of constraints within a column or at the end of
    // the table, or a NOT NULL beside a primary key. The key also treats IS NOT and <> alike.
    const std::pair<std::string, std::string> same[] = {
        {"CREATE TABLE t (a TEXT CHECK (a IN ('0', '1')))", "create table \"T\"(a text check(a in ('0','1')))"},
        {"CREATE TABLE t (a INTEGER CHECK (a <> 0)) -- note", "CREATE TABLE [t] (a INTEGER CHECK (a != 0))"},
        {"CREATE TABLE t (k TEXT NOT NULL PRIMARY KEY, v TEXT)", "CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)"},
        {"CREATE TRIGGER x BEFORE UPDATE ON t WHEN NEW.a IS NOT OLD.a BEGIN SELECT 1; END",
         "CREATE TRIGGER x BEFORE UPDATE ON t WHEN NEW.a <> OLD.a BEGIN SELECT 1; END"},
        {"CREATE TABLE t (a INTEGER CHECK (a = 1))", "CREATE TABLE t (a INTEGER CHECK (a == 1 /* one */))"},
        {"CREATE TABLE t (a TEXT NOT NULL UNIQUE CHECK (a <> ''), b INTEGER, UNIQUE (a, b), CHECK (b > 0))",
         "CREATE TABLE t (a TEXT CHECK (a <> '') UNIQUE NOT NULL, b INTEGER, CHECK (b > 0), UNIQUE (a, b))"},
        {"CREATE TABLE t (k INTEGER NOT NULL PRIMARY KEY REFERENCES p(id) ON DELETE RESTRICT)",
         "CREATE TABLE t (k INTEGER REFERENCES p(id) ON DELETE RESTRICT PRIMARY KEY)"},
    };
    for (const auto& [ours, theirs] : same)
        EXPECT_EQ(spelling_key(ours), spelling_key(theirs)) << theirs;
    // Pairs that must stay apart, each with one small difference. Text inside quotes counts to the
    // last space, so '0 ' is not '0'. The order of columns counts although that of constraints
    // does not, and a check belongs to the column it is written on, even when its expression is
    // unchanged.
    const std::pair<std::string, std::string> different[] = {
        {"CREATE TABLE t (a TEXT CHECK (a IN ('0', '1')))", "CREATE TABLE t (a TEXT CHECK (a IN ('0 ', '1')))"},
        {"CREATE TABLE t (a TEXT NOT NULL, v TEXT)", "CREATE TABLE t (a TEXT, v TEXT)"},
        {"CREATE TABLE t (a TEXT CHECK (a IS NOT NULL))", "CREATE TABLE t (a TEXT CHECK (a IS NULL))"},
        {"CREATE TABLE t (a TEXT CHECK (a IS NOT NULL))", "CREATE TABLE t (a TEXT)"},
        {"CREATE TABLE t (k TEXT PRIMARY KEY CHECK (k IS NOT NULL))", "CREATE TABLE t (k TEXT PRIMARY KEY CHECK (k))"},
        {"CREATE TABLE t (a INTEGER CHECK (a >= 0))", "CREATE TABLE t (a INTEGER CHECK (a > 0))"},
        {"CREATE TABLE t (a INTEGER, b INTEGER)", "CREATE TABLE t (b INTEGER, a INTEGER)"},
        {"CREATE TABLE t (a INTEGER DEFAULT 0 NOT NULL)", "CREATE TABLE t (a INTEGER DEFAULT 0)"},
        {"CREATE TABLE t (a INTEGER CHECK (a > 0), b INTEGER)", "CREATE TABLE t (a INTEGER, b INTEGER CHECK (a > 0))"},
    };
    for (const auto& [ours, theirs] : different)
        EXPECT_NE(spelling_key(ours), spelling_key(theirs)) << theirs;
}

} // namespace
} // namespace orvane::storage
