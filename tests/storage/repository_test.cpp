/*
 * Tests the base of the repository: opening and configuring the database, transactions, settings,
 * backup records, reset and locking. The fixture initializes a database in a temporary folder with
 * a reversible test protector, and the cases then read it back over connections of their own. Two
 * promises run through the file: a failed operation leaves no rows, and no connection stays open
 * between operations, so the database file can be replaced. The last case fixes the form of the
 * time text.
 */
#include "storage/repository.h"

#include "database_support.h"
#include "domain/errors.h"
#include "storage/paths.h"
#include "storage/schema.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

namespace orvane::storage {
namespace {

using testing::query_int;
using testing::query_text;

// dir is declared first because the repository's path is built from it.
class RepositoryTest : public ::testing::Test {
  protected:
    orvane::testing::TempDir dir;
    // Neither nested nor data exists yet, so initialize has to make the folders as well as the
    // database.
    InsuranceRepository repository{dir / "nested" / "data" / "data.db", testing::reversible_protector()};

    // Constructing the repository does not touch the disk, so the tables exist from this call on.
    void SetUp() override { repository.initialize(); }

    // Opens a new connection, so it counts committed rows only. The table name is pasted into the
    // SQL and must come from the test or the schema.
    std::int64_t count(const std::string& table)
    {
        auto connection = repository.connect();
        return query_int(connection, "SELECT count(*) AS value FROM " + table);
    }
};

// These settings belong to a connection, except the journal mode, which SQLite keeps in the file.
// Each new connection therefore has to set them again, and the check uses a fresh one.
TEST_F(RepositoryTest, ConnectionsAreConfiguredForDurability)
{
    auto connection = repository.connect();
    EXPECT_EQ(testing::foreign_keys(connection), 1);
    EXPECT_EQ(query_text(connection, "SELECT journal_mode AS value FROM pragma_journal_mode"), "wal");
    // 2 is FULL, SQLite's setting that syncs the WAL at each commit.
    EXPECT_EQ(query_int(connection, "SELECT synchronous AS value FROM pragma_synchronous"), 2);
    // In milliseconds, so a writer waits up to ten seconds for a lock.
    EXPECT_EQ(query_int(connection, "SELECT timeout AS value FROM pragma_busy_timeout"), 10000);
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
}

TEST_F(RepositoryTest, ConstructionTouchesNothing)
{
    InsuranceRepository elsewhere(dir / "other" / "data.db", testing::reversible_protector());
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));
    EXPECT_EQ(elsewhere.database_path(), dir / "other" / "data.db");
    // Without a protector the repository could not seal anything, so null is refused at
    // construction and not at first use.
    EXPECT_THROW(InsuranceRepository(dir / "x.db", nullptr), std::invalid_argument);
}

TEST_F(RepositoryTest, AFolderThatCannotBeMadeIsAStoragePathFailure)
{
    // A file stands where the database's folder would be.
    {
        std::ofstream(dir / "blocked") << "x";
    }
    // blocked is a file, so no data folder can be made below it. The failure is reported as a path
    // problem with its own code, not as a DatabaseError.
    InsuranceRepository blocked(dir / "blocked" / "data" / "data.db", testing::reversible_protector());
    EXPECT_ERROR_CODE(StoragePathError, blocked.initialize(), "database_folder_unavailable");
}

TEST_F(RepositoryTest, TransactionKeepsNothingOfAFailedBody)
{
    // Both inserts work before the throw, so the empty tables below come from the rollback. The
    // body's own exception reaches the caller unchanged.
    EXPECT_THROW(repository.transaction([](Connection& connection) {
        connection.execute("INSERT INTO settings (key, value, updated_at) VALUES ('a', 'b', 't')");
        InsuranceRepository::append_audit_event(connection, "something_done", "thing", 1, "done");
        throw std::runtime_error("body failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count("settings"), 0);
    EXPECT_EQ(count("audit_events"), 0);

    const auto id = repository.transaction([](Connection& connection) {
        return InsuranceRepository::append_audit_event(connection, "something_done", "thing", std::nullopt, "done");
    });
    // The rolled-back event used up no id, so the first one kept gets 1.
    EXPECT_EQ(id, 1);
    auto connection = repository.connect();
    // A missing entity id is stored as NULL, and joining NULL with || would make the whole text
    // NULL; coalesce puts none in its place.
    EXPECT_EQ(query_text(connection, "SELECT event_type || '/' || entity_type || '/' || "
                                     "coalesce(entity_id, 'none') || '/' || detail_code AS value FROM audit_events"),
              "something_done/thing/none/done");
}

TEST_F(RepositoryTest, BadAuditCodeRollsBackItsTransaction)
{
    // An upper-case letter, a leading digit, one character too many, nothing at all and a space.
    for (const std::string& bad :
         std::vector<std::string>{"Instructor_Created", "1abc", std::string(65, 'a'), "", "a b"}) {
        // Puts the bad text into the event, entity and detail code in turn, so a check left out
        // for one of the three shows up.
        for (int position = 0; position < 3; ++position) {
            std::string codes[3] = {"instructor_created", "instructor", "created"};
            codes[position] = bad;
            try {
                repository.transaction([&](Connection& connection) {
                    // A valid write ahead of the bad code, so there is something to roll back.
                    connection.execute("INSERT INTO settings (key, value, updated_at) VALUES ('a', 'b', 't')");
                    InsuranceRepository::append_audit_event(connection, codes[0], codes[1], 7, codes[2]);
                });
                ADD_FAILURE() << "accepted '" << bad << "'";
            } catch (const domain::DomainError& error) {
                EXPECT_EQ(error.code(), "invalid_audit_code");
            }
        }
    }
    EXPECT_EQ(count("settings"), 0);
    EXPECT_EQ(count("audit_events"), 0);
    // The longest code still fits.
    repository.transaction([](Connection& connection) {
        InsuranceRepository::append_audit_event(connection, std::string(64, 'a'), "b", 1, "c");
    });
    EXPECT_EQ(count("audit_events"), 1);
}

TEST_F(RepositoryTest, SettingsHoldOneValuePerKey)
{
    // A key that was not set gives nullopt, not an empty text.
    EXPECT_EQ(repository.get_setting("organization_name"), std::nullopt);
    repository.set_setting("organization_name", "첫 학교");
    repository.set_setting("organization_name", "둘째 학교");
    EXPECT_EQ(repository.get_setting("organization_name"), std::optional<std::string>("둘째 학교"));
    // The second set replaced the first value, and neither left an audit event.
    EXPECT_EQ(count("settings"), 1);
    EXPECT_EQ(count("audit_events"), 0);

    // Characters, not bytes, count: 2000 Hangul syllables fit, 2001 do not.
    std::string long_value;
    for (int i = 0; i < 2000; ++i) {
        long_value += "가";
    }
    repository.set_setting("organization_name", long_value);
    // The refused value leaves the stored one in place, as the next line checks.
    EXPECT_THROW(repository.set_setting("organization_name", long_value + "가"), DatabaseError);
    EXPECT_EQ(repository.get_setting("organization_name"), long_value);
    EXPECT_THROW(repository.set_setting("", "x"), DatabaseError);
}

TEST_F(RepositoryTest, BackupBookkeeping)
{
    EXPECT_FALSE(repository.has_completed_backup());
    EXPECT_EQ(repository.latest_backup_time(), std::nullopt);
    const Bytes backup_id(16, 0xab);
    const Bytes fingerprint(32, 0xcd);
    const auto id = repository.record_backup(backup_id, 1, 8, fingerprint);
    EXPECT_TRUE(repository.has_completed_backup());
    const std::optional<std::string> recorded = repository.latest_backup_time();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_TRUE(recorded->ends_with("+00:00")) << *recorded;
    // The same backup cannot be recorded twice, nor with malformed ids; nothing is left of the attempts.
    EXPECT_THROW(repository.record_backup(backup_id, 1, 8, Bytes(32, 0x01)), DatabaseError);
    // 15 bytes instead of 16 here, 31 instead of 32 below. The other values are new, so the length
    // is the reason and not a repeated id.
    EXPECT_THROW(repository.record_backup(Bytes(15, 0x02), 1, 8, Bytes(32, 0x03)), DatabaseError);
    EXPECT_THROW(repository.record_backup(Bytes(16, 0x04), 1, 8, Bytes(31, 0x05)), DatabaseError);
    EXPECT_EQ(count("backup_history"), 1);

    // Returns the id of the audit event, as the last line shows. A restore concerns the whole
    // database, so its event has no entity id.
    const auto restore_id = repository.record_restore();
    auto connection = repository.connect();
    // The inner SELECT puts the events in order of id before they are joined into one text.
    EXPECT_EQ(query_text(connection, "SELECT group_concat(event_type || '/' || entity_type || '/' || "
                                     "coalesce(entity_id, 'none') || '/' || detail_code, ';') AS value "
                                     "FROM (SELECT * FROM audit_events ORDER BY id)"),
              "backup_created/backup/" + std::to_string(id) + "/completed;backup_restored/database/none/completed");
    EXPECT_EQ(query_int(connection, "SELECT max(id) AS value FROM audit_events"), restore_id);
}

TEST_F(RepositoryTest, ResetLeavesOnlyTheResetEvent)
{
    repository.transaction([](Connection& connection) {
        // Fills the tables so that an empty one after the reset proves something. Rows that others
        // refer to come first, since foreign keys are enforced. The two import batches end up
        // pointing at each other through replaced_batch_id: the second is inserted naming the
        // first, then the UPDATE closes the loop. The reset has to cope with that cycle.
        connection.execute(
            "INSERT INTO instructors (id, name_encrypted, resident_number_encrypted, birth_date_encrypted, "
            "employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, "
            "course, occupation_code, qualification_date, contract_start, employment_insured, industrial_insured, "
            "status, created_at, updated_at) VALUES (1, x'01', x'01', x'01', x'01', x'01', 1, 'Art', 951, "
            "'2020-01-01', '2024-03-01', 1, 1, 'active', 't', 't');"
            "INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, employment_deduction, "
            "industrial_deduction, created_at, updated_at) VALUES (1, '2024-03', 100, 1, 1, 't', 't');"
            "INSERT INTO manual_insurance_payments (instructor_id, year_month, insurance_type, entry_type, "
            "paid_amount, created_at, updated_at) VALUES (1, '2024-03', 'employment', 'payment', 5, 't', 't');"
            "INSERT INTO opening_balances (instructor_id, as_of_month, employment_balance, industrial_balance, "
            "source, created_at, updated_at) VALUES (1, '2024-01', 10, 0, 'manual', 't', 't');"
            "INSERT INTO expense_rates (id, rate, effective_from_month, created_at, updated_at) "
            "VALUES (1, '0.3', '2024-01', 't', 't');"
            "INSERT INTO monthly_reports (year_month, generated_at, expense_rate_id, applied_rate, "
            "rounding_rule_version, instructor_count, total_gross_amount, total_expense_amount, "
            "total_report_amount, template_version, output_fingerprint) VALUES ('2024-03', 't', 1, '0.3', 'v1', "
            "1, 100, 30, 70, 1, randomblob(32));"
            "INSERT INTO rule_versions (rule_type, version, effective_from_month, parameters_json, created_at) "
            "VALUES ('rounding', 'v1', '2024-01', '{}', 't');"
            "INSERT INTO import_batches (id, insurance_type, year_month, file_fingerprint, row_count, "
            "matched_count, unmatched_count, status, imported_at) VALUES (1, 'employment', '2024-03', "
            "randomblob(32), 1, 1, 0, 'replaced', 't');"
            "INSERT INTO import_batches (id, insurance_type, year_month, file_fingerprint, row_count, "
            "matched_count, unmatched_count, status, imported_at, replaced_batch_id) VALUES (2, 'employment', "
            "'2024-03', randomblob(32), 1, 1, 0, 'imported', 't', 1);"
            "UPDATE import_batches SET replaced_batch_id = 2 WHERE id = 1;"
            "INSERT INTO employment_notices (import_batch_id, instructor_id, year_month, "
            "assessed_worker_unemployment, assessed_employer_unemployment, assessed_employer_stability_training, "
            "assessed_total, reassessed_worker_unemployment, reassessed_employer_unemployment, "
            "reassessed_employer_stability_training, reassessed_total, settlement_remuneration_total, "
            "settlement_worker_unemployment, settlement_employer_unemployment, "
            "settlement_employer_stability_training, settlement_total, insurance_worker_unemployment, "
            "insurance_employer_unemployment, insurance_employer_stability_training, insurance_total, "
            "worker_ledger_no_fingerprint, created_at) VALUES (2, 1, '2024-03', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0, 0, 0, 0, 0, 0, randomblob(32), 't');"
            "INSERT INTO industrial_notices (import_batch_id, instructor_id, year_month, assessed_premium, "
            "reassessed_premium, settlement_remuneration_total, settlement_premium, insurance_total, "
            "worker_ledger_no_fingerprint, created_at) VALUES (2, 1, '2024-03', 0, 0, 0, 0, 0, randomblob(32), "
            "'t');"
            "INSERT INTO match_decisions (import_batch_id, source_row_key, instructor_id, match_method, "
            "confirmed_by_user, confirmed_at) VALUES (2, 'row-1', 1, 'manual', 1, 't');"
            "INSERT INTO monthly_closings (year_month, closed_at, report_generated, employment_notice_imported, "
            "industrial_notice_imported, unmatched_count, unsettled_count, backup_completed) "
            "VALUES ('2024-02', 't', 1, 1, 1, 0, 0, 1);"
            "INSERT INTO work_acknowledgements (kind, year_month, acknowledged_at) "
            "VALUES ('monthly_report', '2024-03', 't');");
        // This event and the one from record_backup must be gone afterwards.
        InsuranceRepository::append_audit_event(connection, "instructor_created", "instructor", 1, "created");
    });
    repository.set_setting("organization_name", "학교");
    repository.record_backup(Bytes(16, 1), 1, 8, Bytes(32, 2));

    repository.reset_all_data();

    auto connection = repository.connect();
    // The names come from the schema, so a table added later is checked too. Give it a row above,
    // or its zero proves nothing.
    for (const auto& table : testing::schema_names(connection, "table")) {
        // schema_metadata keeps its row, and audit_events holds the new reset event.
        const auto expected = table == "schema_metadata" || table == "audit_events" ? 1 : 0;
        EXPECT_EQ(count(table), expected) << table;
    }
    EXPECT_EQ(query_text(connection, "SELECT event_type || '/' || entity_type || '/' || "
                                     "coalesce(entity_id, 'none') || '/' || detail_code AS value FROM audit_events"),
              "app_data_reset/application/none/user_confirmed");
    EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
    // The mark that tells whose database this is has to survive the reset, like the schema
    // version.
    EXPECT_EQ(query_int(connection, "SELECT application_id AS value FROM pragma_application_id"), APPLICATION_ID);
}

TEST_F(RepositoryTest, NoConnectionOutlivesAnOperation)
{
    repository.set_setting("organization_name", "old");
    // Replacing the file between two operations, as a restore does.
    InsuranceRepository other(dir / "other.db", testing::reversible_protector());
    other.initialize();
    other.set_setting("organization_name", "restored");
    {
        auto source = other.connect();
        // Moves what is still in the WAL into the main file, as the copy below takes that file
        // alone. The block then closes the connection before the copy.
        source.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // A WAL left from the old database must not lie beside the new file. Removing a file that does
    // not exist is no error, so it does not matter whether SQLite has already cleaned up.
    std::filesystem::remove(repository.database_path().string() + "-wal");
    std::filesystem::remove(repository.database_path().string() + "-shm");
    // Removed first: Windows refuses to remove a file a connection still holds.
    std::filesystem::remove(repository.database_path());
    std::filesystem::copy_file(dir / "other.db", repository.database_path());
    // A connection kept open from before would still read "old" from the removed file.
    EXPECT_EQ(repository.get_setting("organization_name"), std::optional<std::string>("restored"));
}

TEST_F(RepositoryTest, WriterWaitsForAnotherConnectionsLock)
{
    auto holder = repository.connect();
    // IMMEDIATE takes the write lock at once, before anything is written, so the lock is held when
    // the other writer starts.
    holder.execute("BEGIN IMMEDIATE");
    // Commits after 300 ms, far within the 10,000 ms a writer waits. The thread uses holder by
    // reference, so this one leaves it alone until the join.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.execute("COMMIT");
    });
    // Without the busy wait this would fail at once with "database is locked".
    EXPECT_NO_THROW(repository.set_setting("organization_name", "waited"));
    // Joined before holder goes out of scope; a std::thread destroyed while joinable ends the
    // process.
    release.join();
    EXPECT_EQ(repository.get_setting("organization_name"), std::optional<std::string>("waited"));
}

TEST(UtcNowText, WholeSecondsWithUtcOffset)
{
    // Fixed width and a constant offset, so for four-digit years sorting the texts sorts the
    // times.
    const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\+00:00)");
    const auto text = utc_now_text();
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

} // namespace
} // namespace orvane::storage
