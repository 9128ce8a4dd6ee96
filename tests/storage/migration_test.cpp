// Databases as older versions of the program left them, built here from the
// history of the schema, must reach the current version with every row kept.

#include "storage/schema.h"

#include "database_support.h"
#include "storage/repository.h"
#include "storage/schema_definitions.h"
#include "storage/sqlite.h"
#include "support/earlier_release_schema.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace orvane::storage {
namespace {

using testing::query_int;
using testing::query_text;

// The tables as each version had them: columns, keys and references as the
// step history gives them; value checks only where a test needs them.
std::vector<std::string> fixture_ddl(int version)
{
    // Tables present since version 1, with later changes switched in by version:
    // employment_loss_reported arrives in 8, qualification_date may be NULL from 7, the
    // one-line-per-month key goes in 6, and adjusted_worker_paid_amount arrives in 5. Added
    // columns sit where the upgraded table must have them, since structure() compares column
    // order. The triggers have trivial bodies because structure() compares only their names and
    // tables.
    std::vector<std::string> ddl = {
        "CREATE TABLE schema_metadata (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL) STRICT",
        std::string("CREATE TABLE instructors (id INTEGER PRIMARY KEY, name_encrypted BLOB NOT NULL, "
                    "resident_number_encrypted BLOB NOT NULL, birth_date_encrypted BLOB NOT NULL, "
                    "employment_worker_ledger_no_encrypted BLOB NOT NULL, "
                    "industrial_worker_ledger_no_encrypted BLOB NOT NULL, encryption_version INTEGER NOT NULL, "
                    "course TEXT NOT NULL, occupation_code INTEGER NOT NULL, qualification_date TEXT") +
            (version >= 7 ? "" : " NOT NULL") +
            ", contract_start TEXT NOT NULL, contract_end TEXT, employment_insured INTEGER NOT NULL, "
            "industrial_insured INTEGER NOT NULL, status TEXT NOT NULL, created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL" +
            (version >= 8 ? ", employment_loss_reported INTEGER NOT NULL DEFAULT 0" : "") + ") STRICT",
        std::string("CREATE TABLE monthly_payments (id INTEGER PRIMARY KEY, "
                    "instructor_id INTEGER NOT NULL REFERENCES instructors(id) ON DELETE RESTRICT, "
                    "year_month TEXT NOT NULL, gross_payment_amount INTEGER NOT NULL, "
                    "employment_deduction INTEGER NOT NULL, industrial_deduction INTEGER NOT NULL, "
                    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL") +
            (version >= 6 ? "" : ", UNIQUE (instructor_id, year_month)") + ") STRICT",
        "CREATE TABLE expense_rates (id INTEGER PRIMARY KEY, rate TEXT NOT NULL, effective_from_month TEXT NOT NULL, "
        "effective_to_month TEXT, note TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL, retired_at TEXT) STRICT",
        "CREATE TABLE rule_versions (id INTEGER PRIMARY KEY, rule_type TEXT NOT NULL, version TEXT NOT NULL, "
        "effective_from_month TEXT NOT NULL, parameters_json TEXT NOT NULL, evidence_note TEXT NOT NULL DEFAULT '', "
        "created_at TEXT NOT NULL, UNIQUE (rule_type, version)) STRICT",
        "CREATE TABLE import_batches (id INTEGER PRIMARY KEY, insurance_type TEXT NOT NULL, "
        "year_month TEXT NOT NULL, file_fingerprint BLOB NOT NULL, row_count INTEGER NOT NULL, "
        "matched_count INTEGER NOT NULL, unmatched_count INTEGER NOT NULL, status TEXT NOT NULL, "
        "imported_at TEXT NOT NULL, "
        "replaced_batch_id INTEGER REFERENCES import_batches(id) ON DELETE RESTRICT, "
        "UNIQUE (insurance_type, year_month, file_fingerprint)) STRICT",
        std::string("CREATE TABLE employment_notices (id INTEGER PRIMARY KEY, "
                    "import_batch_id INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE RESTRICT, "
                    "instructor_id INTEGER REFERENCES instructors(id) ON DELETE RESTRICT, "
                    "year_month TEXT NOT NULL, assessed_worker_unemployment INTEGER NOT NULL, "
                    "assessed_employer_unemployment INTEGER NOT NULL, "
                    "assessed_employer_stability_training INTEGER NOT NULL, assessed_total INTEGER NOT NULL, "
                    "reassessed_worker_unemployment INTEGER NOT NULL, "
                    "reassessed_employer_unemployment INTEGER NOT NULL, "
                    "reassessed_employer_stability_training INTEGER NOT NULL, reassessed_total INTEGER NOT NULL, "
                    "settlement_remuneration_total INTEGER NOT NULL, settlement_worker_unemployment INTEGER NOT NULL, "
                    "settlement_employer_unemployment INTEGER NOT NULL, "
                    "settlement_employer_stability_training INTEGER NOT NULL, settlement_total INTEGER NOT NULL, "
                    "insurance_worker_unemployment INTEGER NOT NULL, insurance_employer_unemployment INTEGER NOT NULL, "
                    "insurance_employer_stability_training INTEGER NOT NULL, insurance_total INTEGER NOT NULL, "
                    "worker_ledger_no_fingerprint BLOB NOT NULL, created_at TEXT NOT NULL, ") +
            (version >= 5 ? "adjusted_worker_paid_amount INTEGER, " : "") +
            "UNIQUE (import_batch_id, worker_ledger_no_fingerprint)) STRICT",
        std::string("CREATE TABLE industrial_notices (id INTEGER PRIMARY KEY, "
                    "import_batch_id INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE RESTRICT, "
                    "instructor_id INTEGER REFERENCES instructors(id) ON DELETE RESTRICT, "
                    "year_month TEXT NOT NULL, assessed_premium INTEGER NOT NULL, reassessed_premium INTEGER NOT NULL, "
                    "settlement_remuneration_total INTEGER NOT NULL, settlement_premium INTEGER NOT NULL, "
                    "insurance_total INTEGER NOT NULL, worker_ledger_no_fingerprint BLOB NOT NULL, "
                    "created_at TEXT NOT NULL, ") +
            (version >= 5 ? "adjusted_worker_paid_amount INTEGER, " : "") +
            "UNIQUE (import_batch_id, worker_ledger_no_fingerprint)) STRICT",
        "CREATE TABLE match_decisions (id INTEGER PRIMARY KEY, "
        "import_batch_id INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE RESTRICT, "
        "source_row_key TEXT NOT NULL, "
        "instructor_id INTEGER NOT NULL REFERENCES instructors(id) ON DELETE RESTRICT, "
        "match_method TEXT NOT NULL, confirmed_by_user INTEGER NOT NULL, confirmed_at TEXT NOT NULL, "
        "UNIQUE (import_batch_id, source_row_key)) STRICT",
        "CREATE TABLE monthly_reports (id INTEGER PRIMARY KEY, year_month TEXT NOT NULL UNIQUE, "
        "generated_at TEXT NOT NULL, "
        "expense_rate_id INTEGER NOT NULL REFERENCES expense_rates(id) ON DELETE RESTRICT, "
        "applied_rate TEXT NOT NULL, rounding_rule_version TEXT NOT NULL, instructor_count INTEGER NOT NULL, "
        "total_gross_amount INTEGER NOT NULL, total_expense_amount INTEGER NOT NULL, "
        "total_report_amount INTEGER NOT NULL, template_version INTEGER NOT NULL, "
        "output_fingerprint BLOB NOT NULL) STRICT",
        "CREATE TABLE monthly_closings (id INTEGER PRIMARY KEY, year_month TEXT NOT NULL UNIQUE, "
        "closed_at TEXT NOT NULL, report_generated INTEGER NOT NULL, employment_notice_imported INTEGER NOT NULL, "
        "industrial_notice_imported INTEGER NOT NULL, unmatched_count INTEGER NOT NULL, "
        "unsettled_count INTEGER NOT NULL, backup_completed INTEGER NOT NULL, override_reason TEXT) STRICT",
        "CREATE TABLE settings (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL, updated_at TEXT NOT NULL) STRICT",
        "CREATE TABLE audit_events (id INTEGER PRIMARY KEY, event_type TEXT NOT NULL, entity_type TEXT NOT NULL, "
        "entity_id INTEGER, occurred_at TEXT NOT NULL, detail_code TEXT NOT NULL) STRICT",
        "CREATE INDEX idx_monthly_payments_month ON monthly_payments (year_month)",
        "CREATE INDEX idx_employment_notices_month ON employment_notices (year_month)",
        "CREATE INDEX idx_industrial_notices_month ON industrial_notices (year_month)",
        "CREATE INDEX idx_audit_events_occurred ON audit_events (occurred_at)",
        "CREATE TRIGGER expense_rates_no_overlap_insert BEFORE INSERT ON expense_rates BEGIN SELECT 1; END",
        "CREATE TRIGGER expense_rates_no_overlap_update BEFORE UPDATE ON expense_rates BEGIN SELECT 1; END",
        "CREATE TRIGGER expense_rates_rate_immutable BEFORE UPDATE OF rate ON expense_rates BEGIN SELECT 1; END",
        "CREATE TRIGGER expense_rates_used_delete_protected BEFORE DELETE ON expense_rates BEGIN SELECT 1; END",
    };
    // Each later table gets its own block from the version that introduced it. A new schema
    // version needs its changes added in this function, or the tests would start from a database
    // that is merely labelled with that version.
    if (version >= 2) {
        ddl.push_back("CREATE TABLE backup_history (id INTEGER PRIMARY KEY, backup_id BLOB NOT NULL UNIQUE, "
                      "created_at TEXT NOT NULL, container_version INTEGER NOT NULL, "
                      "source_schema_version INTEGER NOT NULL, file_fingerprint BLOB NOT NULL UNIQUE) STRICT");
    }
    if (version >= 3) {
        // The key loosens over time. Versions 3 and 4 allow one entry per instructor, month and
        // insurance type, version 5 also tells entry types apart, and from version 6 identical
        // entries may repeat. The rows in fixture_rows are chosen to fit whichever key applies.
        const std::string unique = version >= 6   ? ""
                                   : version >= 5 ? ", UNIQUE (instructor_id, year_month, insurance_type, entry_type)"
                                                  : ", UNIQUE (instructor_id, year_month, insurance_type)";
        // entry_type stands before paid_amount, and fixture_rows inserts by position, so the two
        // functions have to change together.
        ddl.push_back(std::string("CREATE TABLE manual_insurance_payments (id INTEGER PRIMARY KEY, "
                                  "instructor_id INTEGER NOT NULL REFERENCES instructors(id) ON DELETE RESTRICT, "
                                  "year_month TEXT NOT NULL, insurance_type TEXT NOT NULL, ") +
                      (version >= 5 ? "entry_type TEXT NOT NULL, " : "") +
                      "paid_amount INTEGER NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL" + unique +
                      ") STRICT");
        ddl.push_back("CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments (year_month)");
    }
    // The UNIQUE on instructor_id allows one opening balance per instructor, whatever its month.
    if (version >= 4) {
        ddl.push_back("CREATE TABLE opening_balances (id INTEGER PRIMARY KEY, "
                      "instructor_id INTEGER NOT NULL UNIQUE REFERENCES instructors(id) ON DELETE RESTRICT, "
                      "as_of_month TEXT NOT NULL, employment_balance INTEGER NOT NULL, "
                      "industrial_balance INTEGER NOT NULL, source TEXT NOT NULL, created_at TEXT NOT NULL, "
                      "updated_at TEXT NOT NULL) STRICT");
        ddl.push_back("CREATE INDEX idx_opening_balances_month ON opening_balances (as_of_month)");
    }
    if (version >= 8) {
        ddl.push_back("CREATE TABLE work_acknowledgements (kind TEXT NOT NULL, year_month TEXT NOT NULL, "
                      "acknowledged_at TEXT NOT NULL, PRIMARY KEY (kind, year_month)) STRICT");
    }
    // The version is recorded twice, in the file header through user_version and as a row of
    // schema_metadata. An upgrade has to move both, and the tests read both.
    ddl.push_back("PRAGMA application_id = 1263752274");
    ddl.push_back("PRAGMA user_version = " + std::to_string(version));
    ddl.push_back("INSERT INTO schema_metadata VALUES ('schema_version', '" + std::to_string(version) + "')");
    return ddl;
}

// Columns are named because the table gains employment_loss_reported in version 8. Leaving it out
// lets one statement serve every version, with the default of 0 filling the column. The trailing
// space separates it from the VALUES that callers append.
const std::string INSTRUCTOR_INSERT =
    "INSERT INTO instructors (id, name_encrypted, resident_number_encrypted, birth_date_encrypted, "
    "employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, course, "
    "occupation_code, qualification_date, contract_start, contract_end, employment_insured, industrial_insured, "
    "status, created_at, updated_at) ";

// A few rows of every table the version has, with ids far from 1 so that a
// renumbering copy would show.
std::vector<std::string> fixture_rows(int version)
{
    // Instructor 12 takes two forms. From version 7 it has no qualification date and no
    // insurances; before that it has 2021-05-05 and both insurances. The upgrade must turn the
    // older form into the newer, so one expected result fits all versions. Texts such as 'c21' and
    // 'u21' name their column and row, so a copy that mixed up created_at and updated_at would
    // show.
    std::vector<std::string> rows = {
        INSTRUCTOR_INSERT + "VALUES (11, x'a1', x'a2', x'a3', x'a4', x'a5', 1, 'Art', 951, '2020-01-01', "
                            "'2024-03-01', '2024-12-31', 1, 1, 'active', 'c11', 'u11')",
        INSTRUCTOR_INSERT + (version >= 7 ? "VALUES (12, x'b1', x'b2', x'b3', x'b4', x'b5', 1, 'Music', 981, NULL, "
                                            "'2024-03-01', NULL, 0, 0, 'ended', 'c12', 'u12')"
                                          : "VALUES (12, x'b1', x'b2', x'b3', x'b4', x'b5', 1, 'Music', 981, "
                                            "'2021-05-05', '2024-03-01', NULL, 1, 1, 'ended', 'c12', 'u12')"),
        "INSERT INTO monthly_payments VALUES (21, 11, '2024-03', 1000000, 9000, 7000, 'c21', 'u21')",
        "INSERT INTO monthly_payments VALUES (22, 12, '2024-03', 500000, 0, 0, 'c22', 'u22')",
        "INSERT INTO expense_rates VALUES (31, '0.3', '2024-01', NULL, 'note', 'c31', 'u31', NULL)",
        "INSERT INTO monthly_reports VALUES (41, '2024-03', 'g41', 31, '0.3', 'v1', 2, 1500000, 450000, 1050000, 1, "
        "x'00112233445566778899aabbccddeeff')",
        "INSERT INTO import_batches VALUES (51, 'employment', '2024-03', x'00112233445566778899aabbccddeeff', 1, 1, 0, "
        "'imported', 'i51', NULL)",
        "INSERT INTO employment_notices (id, import_batch_id, instructor_id, year_month, "
        "assessed_worker_unemployment, assessed_employer_unemployment, assessed_employer_stability_training, "
        "assessed_total, reassessed_worker_unemployment, reassessed_employer_unemployment, "
        "reassessed_employer_stability_training, reassessed_total, settlement_remuneration_total, "
        "settlement_worker_unemployment, settlement_employer_unemployment, settlement_employer_stability_training, "
        "settlement_total, insurance_worker_unemployment, insurance_employer_unemployment, "
        "insurance_employer_stability_training, insurance_total, worker_ledger_no_fingerprint, created_at) "
        "VALUES (61, 51, 11, '2024-03', 1, 2, 3, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 6, "
        "x'ffeeddccbbaa99887766554433221100', 'c61')",
        "INSERT INTO match_decisions VALUES (71, 51, 'row-1', 11, 'manual', 1, 'k71')",
        "INSERT INTO settings VALUES ('organization_name', '학교', 's')",
        "INSERT INTO audit_events VALUES (81, 'instructor_created', 'instructor', 11, 'o81', 'created')",
    };
    // The two random blobs satisfy the unique columns and are not compared later. The stored
    // source version is 2 for every fixture, so the check after the upgrade is a fixed "91,2".
    if (version >= 2) {
        rows.push_back("INSERT INTO backup_history VALUES (91, randomblob(16), 'c91', 1, 2, randomblob(32))");
    }
    // Both entries share instructor, month and insurance type and differ only in entry type, which
    // the version 5 key permits.
    if (version >= 5) {
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (101, 11, '2024-03', 'employment', 'payment', "
                       "3000, 'c101', 'u101')");
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (102, 11, '2024-03', 'employment', "
                       "'personal_return', 500, 'c102', 'u102')");
    } else if (version >= 3) {
        // Without entry types the older key would refuse two employment entries for the same
        // month, so the second one is industrial here.
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (101, 11, '2024-03', 'employment', 3000, "
                       "'c101', 'u101')");
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (102, 11, '2024-03', 'industrial', 500, "
                       "'c102', 'u102')");
    }
    // One amount is negative, so a rebuild that lost the sign or swapped the two balances would be
    // noticed.
    if (version >= 4) {
        rows.push_back("INSERT INTO opening_balances VALUES (111, 12, '2024-01', -300, 200, 'excel', 'c111', 'u111')");
    }
    return rows;
}

// Writes a database file as the given version would have left it. The extra statements run last,
// so they can add rows that break a later version's rules or overwrite the version stamp. The
// connection closes on return, leaving the file free for the code under test.
void build_fixture(const std::filesystem::path& path, int version, const std::vector<std::string>& extra = {},
                   const std::string& journal_mode = "WAL")
{
    // The test with a dangling reference relies on this connection not enforcing foreign keys, as
    // its extra row points at an instructor that does not exist.
    auto connection = Connection::open(path, 1000);
    connection.execute("PRAGMA journal_mode = " + journal_mode);
    for (const auto& sql : fixture_ddl(version)) {
        connection.execute(sql);
    }
    for (const auto& sql : fixture_rows(version)) {
        connection.execute(sql);
    }
    for (const auto& sql : extra) {
        connection.execute(sql);
    }
}

// Columns, keys, references and named objects of every table, in a form that
// ignores how the CREATE statements were spelt.
std::string structure(Connection& connection)
{
    // The result is one text, so comparing two databases is a string comparison whose failure
    // message shows the differing lines.
    std::string out;
    for (const auto& table : testing::schema_names(connection, "table")) {
        out += "table " + table + "\n";
        // Ordered by position, so a column added in a different place counts as a difference. A
        // nullable text column without a default reads "qualification_date TEXT 0 - 0". The
        // coalesce is needed because joining a NULL default would make the whole line NULL.
        // notnull is quoted as it is also an SQL keyword.
        auto columns = connection.prepare(
            "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || coalesce(dflt_value, '-') || ' ' || pk "
            "AS d FROM pragma_table_info(?1) ORDER BY cid");
        columns.bind(1, table);
        while (columns.step()) {
            out += "  column " + columns.column_text("d") + "\n";
        }
        // A line reads "instructors(id) from instructor_id RESTRICT". It would expose a rebuild
        // that left a child table pointing at a temporary or renamed parent, or that lost the
        // delete rule.
        auto keys =
            connection.prepare("SELECT \"table\" || '(' || \"to\" || ') from ' || \"from\" || ' ' || on_delete AS d "
                               "FROM pragma_foreign_key_list(?1) ORDER BY \"from\"");
        keys.bind(1, table);
        while (keys.step()) {
            out += "  references " + keys.column_text("d") + "\n";
        }
        // Covers keys that come from UNIQUE and PRIMARY KEY clauses. SQLite names those indexes
        // itself, so they are described by origin and columns, such as "u
        // instructor_id,year_month". Origin 'c' marks indexes made by CREATE INDEX, which are
        // listed by name below.
        auto uniques = connection.prepare("SELECT il.origin || ' ' || (SELECT group_concat(name, ',') FROM "
                                          "(SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) AS d "
                                          "FROM pragma_index_list(?1) il WHERE il.origin <> 'c' ORDER BY d");
        uniques.bind(1, table);
        while (uniques.step()) {
            out += "  unique " + uniques.column_text("d") + "\n";
        }
    }
    // Indexes that SQLite creates for keys have no SQL text and are filtered out here, as they
    // were covered above. Only names and tables are compared, so a changed trigger body or index
    // column does not show in this text.
    for (const auto& type : {"index", "trigger"}) {
        auto objects = connection.prepare(
            "SELECT name || ' on ' || tbl_name AS d FROM sqlite_schema WHERE type = ?1 AND sql IS NOT NULL "
            "ORDER BY name");
        objects.bind(1, type);
        while (objects.step()) {
            out += std::string(type) + " " + objects.column_text("d") + "\n";
        }
    }
    return out;
}

std::string fresh_structure()
{
    // The expected structure comes from running the current schema on an empty database, so it
    // follows the schema without a second list to maintain.
    auto connection = Connection::open_in_memory();
    initialize_schema(connection);
    return structure(connection);
}

// Gives each test an own directory, a database path in it and a repository for that path. Tests
// write their fixture to the path first and then let the repository open it.
class MigrationTest : public ::testing::Test {
  protected:
    // Declared first because path is built from it and repository from path. Members are destroyed
    // in reverse, so the repository goes before the directory is removed.
    orvane::testing::TempDir dir;
    std::filesystem::path path = dir / "data.db";
    InsuranceRepository repository{path, testing::reversible_protector()};

    // Opens a connection for a single query and closes it again, so no open handle is left between
    // the steps of a test. The query names its result column value.
    std::string text(const std::string& sql)
    {
        auto connection = repository.connect();
        return query_text(connection, sql);
    }
};

class EveryEarlierVersion : public MigrationTest, public ::testing::WithParamInterface<int> {};

// Runs once per earlier version and holds each upgrade to the same outcome: the current structure,
// sound references, and the fixture's rows with their ids and values.
TEST_P(EveryEarlierVersion, UpgradesKeepingIdsAndValues)
{
    const int version = GetParam();
    build_fixture(path, version);
    repository.initialize();

    auto connection = repository.connect();
    EXPECT_EQ(testing::user_version(connection), SCHEMA_VERSION);
    EXPECT_EQ(query_text(connection, "SELECT value FROM schema_metadata WHERE key = 'schema_version'"),
              std::to_string(SCHEMA_VERSION));
    // An upgraded database must end up shaped like a new one, or later code and later steps would
    // meet two variants of the same version.
    EXPECT_EQ(structure(connection), fresh_structure());
    EXPECT_FALSE(connection.prepare("PRAGMA foreign_key_check").step());
    EXPECT_EQ(query_text(connection, "SELECT integrity_check AS value FROM pragma_integrity_check"), "ok");

    // Folds a query into one string, with the rows separated by semicolons. Joining with NULL
    // yields NULL and group_concat skips NULLs, so nullable columns need coalesce or their row
    // would vanish from the result.
    const auto rows = [&](const std::string& sql) {
        return query_text(connection, "SELECT group_concat(r, ';') AS value FROM (" + sql + ")");
    };
    // The three flags run together: "110" means both insurances and no reported loss. For fixtures
    // before version 7, instructor 12 started with 2021-05-05 and both insurances and must arrive
    // here as "-" and "000".
    EXPECT_EQ(rows("SELECT id || ',' || hex(name_encrypted) || ',' || course || ',' || occupation_code || ',' || "
                   "coalesce(qualification_date, '-') || ',' || contract_start || ',' || coalesce(contract_end, '-') "
                   "|| ',' || employment_insured || industrial_insured || employment_loss_reported || ',' || status "
                   "|| ',' || created_at || ',' || updated_at AS r FROM instructors ORDER BY id"),
              // The 981 instructor carries neither a qualification date nor the insurances.
              "11,A1,Art,951,2020-01-01,2024-03-01,2024-12-31,110,active,c11,u11;"
              "12,B1,Music,981,-,2024-03-01,-,000,ended,c12,u12");
    EXPECT_EQ(rows("SELECT id || ',' || instructor_id || ',' || year_month || ',' || gross_payment_amount || ',' || "
                   "employment_deduction || ',' || industrial_deduction || ',' || created_at || ',' || updated_at "
                   "AS r FROM monthly_payments ORDER BY id"),
              "21,11,2024-03,1000000,9000,7000,c21,u21;22,12,2024-03,500000,0,0,c22,u22");
    // The adjusted amount is NULL on either path: added by the upgrade for versions below 5, and
    // left unset by the fixture from 5 on.
    EXPECT_EQ(rows("SELECT id || ',' || insurance_total || ',' || coalesce(adjusted_worker_paid_amount, '-') AS r "
                   "FROM employment_notices"),
              "61,6,-");
    EXPECT_EQ(rows("SELECT id || ',' || rate || ',' || note AS r FROM expense_rates"), "31,0.3,note");
    EXPECT_EQ(rows("SELECT id || ',' || expense_rate_id AS r FROM monthly_reports"), "41,31");
    EXPECT_EQ(rows("SELECT id || ',' || source_row_key AS r FROM match_decisions"), "71,row-1");
    EXPECT_EQ(rows("SELECT key || ',' || value AS r FROM settings"), "organization_name,학교");
    EXPECT_EQ(rows("SELECT id || ',' || event_type AS r FROM audit_events"), "81,instructor_created");
    // A version 1 database gains this table during the upgrade, but the fixture has no row to put
    // in it.
    if (version >= 2) {
        EXPECT_EQ(rows("SELECT id || ',' || source_schema_version AS r FROM backup_history"), "91,2");
    }
    if (version >= 3) {
        // Entries from before entry types existed are payments.
        EXPECT_EQ(rows("SELECT id || ',' || insurance_type || ',' || entry_type || ',' || paid_amount || ',' || "
                       "created_at AS r FROM manual_insurance_payments ORDER BY id"),
                  version >= 5 ? "101,employment,payment,3000,c101;102,employment,personal_return,500,c102"
                               : "101,employment,payment,3000,c101;102,industrial,payment,500,c102");
    }
    if (version >= 4) {
        EXPECT_EQ(rows("SELECT id || ',' || instructor_id || ',' || employment_balance || ',' || industrial_balance "
                       "AS r FROM opening_balances"),
                  "111,12,-300,200");
    }

    // The ledgers are additive now: identical lines may stand side by side.
    connection.execute("INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, "
                       "employment_deduction, industrial_deduction, created_at, updated_at) "
                       "VALUES (11, '2024-03', 1000000, 9000, 7000, 't', 't')");
    for (int i = 0; i < 2; ++i) {
        connection.execute("INSERT INTO manual_insurance_payments (instructor_id, year_month, insurance_type, "
                           "entry_type, paid_amount, created_at, updated_at) "
                           "VALUES (11, '2024-04', 'employment', 'payment', 3000, 't', 't')");
    }
    // The fixture's own entries are in 2024-03, so the filter counts just the two inserted here.
    EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM manual_insurance_payments "
                                    "WHERE year_month = '2024-04'"),
              2);
}

// The end of Range is excluded, so this covers 1 up to the version before the current one. Raising
// SCHEMA_VERSION adds a case by itself, which then needs fixture_ddl to know that version. The
// names come out as from_version_1 and so on.
INSTANTIATE_TEST_SUITE_P(Versions, EveryEarlierVersion, ::testing::Range(1, SCHEMA_VERSION),
                         [](const auto& info) { return "from_version_" + std::to_string(info.param); });

std::string file_bytes(const std::filesystem::path& path)
{
    // Binary mode keeps line-end translation from altering the bytes on platforms that do it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(MigrationTest, LaterVersionIsRefusedAndLeftByteIdentical)
{
    // Also a file in rollback-journal mode, which a configured connection
    // would switch to WAL.
    for (const std::string journal_mode : {"WAL", "DELETE"}) {
        // The second round needs a new file, since the fixture's CREATE TABLE statements would
        // fail on the tables of the first.
        std::filesystem::remove(path);
        // The extra statement runs after the fixture's own stamp, so user_version ends one above
        // the current version while schema_metadata still says 8.
        build_fixture(path, 8, {"PRAGMA user_version = " + std::to_string(SCHEMA_VERSION + 1)}, journal_mode);
        const auto before = file_bytes(path);
        // Caught by hand because the error code has to be inspected. ADD_FAILURE does not end the
        // test, so the file comparison below still runs if the open wrongly succeeds.
        try {
            repository.initialize();
            ADD_FAILURE() << "a later version was opened";
        } catch (const SchemaError& error) {
            EXPECT_EQ(error.code(), "unsupported_schema_version");
        }
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
        // database files.
        EXPECT_TRUE(file_bytes(path) == before) << "the " << journal_mode << " file changed";
        // A leftover -wal file would mean that the refused open had left write-ahead state beside
        // a file it must not touch.
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    }
}

// Each step commits by itself. From version 3 the step to 4 succeeds and the step to 5 fails on
// the amount of -5, so the database must rest at 4 and a later start must go on from there.
TEST_F(MigrationTest, FailedStepKeepsEarlierStepsAndTheNextStartContinues)
{
    // A negative entry that an older program let through cannot be copied
    // into the rebuilt table of step 4 -> 5.
    build_fixture(path, 3,
                  {"INSERT INTO manual_insurance_payments VALUES (103, 12, '2024-05', 'employment', -5, "
                   "'c', 'u')"});
    try {
        repository.initialize();
        FAIL() << "the bad row was copied";
    } catch (const SchemaError& error) {
        EXPECT_EQ(error.code(), "schema_initialization_failed");
        // rethrow_if_nested throws the wrapped cause if there is one and returns otherwise, in
        // which case the next line reports it missing. The cause must be the CHECK failure, which
        // rules out the step having failed for some other reason.
        try {
            std::rethrow_if_nested(error);
            ADD_FAILURE() << "no cause";
        } catch (const DatabaseError& cause) {
            EXPECT_NE(std::string(cause.what()).find("CHECK"), std::string::npos);
        }
    }
    {
        // A plain connect() does not upgrade, so the state left by the failed start can be
        // examined. The block closes the connection before the next start.
        auto connection = repository.connect();
        EXPECT_EQ(testing::user_version(connection), 4);
        EXPECT_EQ(query_text(connection, "SELECT value FROM schema_metadata"), "4");
        // Version 1 has 13 tables, and versions 2, 3 and 4 add one each, which makes 16. A
        // half-built copy from the failed step would make it 17.
        EXPECT_EQ(testing::schema_names(connection, "table").size(), 16U); // opening_balances came, nothing else
        EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM manual_insurance_payments"), 3);
        // Step 5 also adds this column, so its absence shows that the whole step was rolled back
        // and not just the copy that failed.
        EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM pragma_table_info('employment_notices') "
                                        "WHERE name = 'adjusted_worker_paid_amount'"),
                  0);
        // Makes the amount one that the rebuilt table accepts, so the next start can copy all
        // three entries.
        connection.execute("UPDATE manual_insurance_payments SET paid_amount = 5 WHERE id = 103");
    }
    // Starts at version 4. Running the step from 3 again would fail, because opening_balances
    // already exists.
    repository.initialize();
    EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
    EXPECT_EQ(text("SELECT group_concat(id, ',') AS value FROM manual_insurance_payments"), "101,102,103");
}

TEST_F(MigrationTest, FailureInTheInstructorRebuildTurnsForeignKeysBackOn)
{
    // A course an older program let through is refused by the rebuilt table.
    build_fixture(path, 6,
                  {INSTRUCTOR_INSERT + "VALUES (13, x'c1', x'c2', x'c3', x'c4', x'c5', 1, '   ', 951, "
                                       "'2020-01-01', '2024-03-01', NULL, 1, 1, 'active', 'c', 'u')"});
    // The schema is initialised on this very connection, because foreign-key enforcement is a
    // setting of the connection and could not be observed from another one.
    auto connection = repository.connect();
    EXPECT_THROW(initialize_schema(connection), SchemaError);
    // SQLite ignores a change to this setting inside a transaction, so a failing rebuild has to
    // roll back first and only then switch enforcement on again. Left off, the connection would go
    // on to accept dangling references.
    EXPECT_EQ(testing::foreign_keys(connection), 1);
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(testing::user_version(connection), 6);
    // Versions 4 to 7 all have 16 tables, so the count would rise by one if the rebuild's new
    // table had survived.
    EXPECT_EQ(testing::schema_names(connection, "table").size(), 16U); // no instructors_v7 left over
    // Had the step been kept even in part, the date of this 981 instructor would have been
    // cleared.
    EXPECT_EQ(query_text(connection, "SELECT qualification_date AS value FROM instructors WHERE id = 12"),
              "2021-05-05");
}

TEST_F(MigrationTest, DanglingReferenceFailsAfterTheRebuildAndTheNextStartFinishes)
{
    build_fixture(path, 6, {"INSERT INTO monthly_payments VALUES (23, 99, '2024-03', 1, 0, 0, 'c', 'u')"});
    try {
        repository.initialize();
        FAIL() << "the dangling line went unnoticed";
    } catch (const SchemaError& error) {
        EXPECT_EQ(error.code(), "schema_initialization_failed");
    }
    // The step to 7 was already recorded when the reference check failed, so the error does not
    // undo the rebuild. The next start finds version 7 and has only the later steps to do.
    EXPECT_EQ(repository.schema_version(), 7);
    repository.initialize();
    EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
}

#ifndef _WIN32

// Starts `count` processes that initialise the database at `path` at the
// same moment; the exit status of each (0 when its initialisation succeeded).
std::vector<int> initialize_concurrently(const std::filesystem::path& path, int count)
{
    // The pipe serves as a starting gate. No data is sent through it: the children block on
    // reading until every write end is closed.
    int start[2];
    EXPECT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        // Each process gets its own copy of the write end. A child has to close its copy at once,
        // or its read would wait for itself and never see end-of-file.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char byte = 0;
            // A result of 0 is end-of-file, the expected signal. An error gives -1 and makes the
            // child report failure even if its initialisation works, since it may not have run
            // together with the others.
            const bool started = ::read(start[0], &byte, 1) == 0;
            int status = 1;
            // No exception may leave this block: it would unwind into the test runner, and the
            // child would carry on as a second copy of it. For the same reason the child leaves
            // through _exit, which skips exit handlers and does not flush output buffered by the
            // parent.
            try {
                // Builds a repository of its own after the fork, as SQLite connections must not be
                // carried from one process into another.
                InsuranceRepository(path, testing::reversible_protector()).initialize();
                status = started ? 0 : 1;
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]); // every child reads end-of-file at once
    std::vector<int> statuses;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Statuses come back in the order the processes were started. A child that was killed by a
        // signal has no exit status and is given -1, so it cannot pass for a success.
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

TEST_F(MigrationTest, ConcurrentStartsEachFindTheSchemaReady)
{
    constexpr int PROCESSES = 6;
    // Fresh, older and one-step-behind databases: every start succeeds and
    // no step runs twice (a re-run step fails on its duplicate column or table).
    for (const int version : {0, 5, 7, SCHEMA_VERSION - 1}) {
        // Whether two processes collide depends on timing, so each starting version is tried
        // several times.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(::testing::Message() << "version " << version << ", round " << round);
            // The two side files belong to the database being removed. Left in place, they would
            // sit beside the next file of the same name as if they were its own.
            std::filesystem::remove(path);
            std::filesystem::remove(path.string() + "-wal");
            std::filesystem::remove(path.string() + "-shm");
            // Version 0 stands for no file at all, so the processes also race to create the
            // database.
            if (version > 0) {
                build_fixture(path, version);
            }
            // Expects six zeros: a process that lost the race must wait and then find the work
            // done, not fail.
            EXPECT_EQ(initialize_concurrently(path, PROCESSES), std::vector<int>(PROCESSES, 0));
            EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
            auto connection = repository.connect();
            EXPECT_EQ(query_text(connection, "SELECT value FROM schema_metadata"), std::to_string(SCHEMA_VERSION));
            // The fixture holds two instructors, so another number would mean rows were lost or
            // copied twice. A newly created database has none.
            EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM instructors"), version > 0 ? 2 : 0);
        }
    }
}

// Complements the test above with databases built from the earlier release's statements. Here the
// stored definitions must match the current ones, not just the structure they describe.
TEST_F(MigrationTest, ConcurrentStartsRewriteAnEarlierSpellingOnce)
{
    constexpr int PROCESSES = 6;
    for (const int version : {5, 8}) {
        SCOPED_TRACE(::testing::Message() << "version " << version);
        std::filesystem::remove(path);
        {
            // The inner block closes this connection before any process is forked, so the children
            // do not inherit an open database.
            auto connection = Connection::open(path, 1000);
            connection.execute("PRAGMA journal_mode = WAL");
            for (const auto& sql : orvane::testing::earlier_release_schema(version)) {
                connection.execute(sql);
            }
            for (const auto& sql : orvane::testing::earlier_release_rows(version)) {
                connection.execute(sql);
            }
        }
        EXPECT_EQ(initialize_concurrently(path, PROCESSES), std::vector<int>(PROCESSES, 0));
        auto connection = repository.connect();
        // Both lists are turned into sets because the order in which the definitions are read back
        // does not matter. A missing, extra or differently worded definition still makes them
        // unequal.
        const std::vector<SchemaDefinition> found = read_schema_definitions(connection);
        const std::vector<SchemaDefinition>& own = own_schema_definitions();
        EXPECT_EQ(std::set<SchemaDefinition>(found.begin(), found.end()),
                  std::set<SchemaDefinition>(own.begin(), own.end()));
        // Rewriting the definitions must leave the data alone: both payment lines are still there,
        // whichever process did the work.
        EXPECT_EQ(query_int(connection, "SELECT count(*) AS value FROM monthly_payments"), 2);
    }
}

#endif

} // namespace
} // namespace orvane::storage
