/*
 * Exercises the repository against a real database file in a temporary folder, initialized afresh
 * for each fixture test. Writes go either through the repository's own operations or through a
 * write session, which must be committed to leave anything behind. Results are then read back
 * through newly opened connections, so the checks look at what was committed to the file and not
 * at state held in memory. The tests also cover what happens around the database: folders, locks,
 * replacing the file and resetting all data.
 */
#include "storage/repository.h"

#include "database_support.h"
#include "domain/errors.h"
#include "storage/notice_store.h"
#include "storage/paths.h"
#include "storage/schema.h"
#include "support/coded_errors.h"
#include "support/register_rows.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace orvane::storage {
namespace {

using testing::query_int;
using testing::query_text;

// Members are built in the order declared and destroyed in reverse, so the folder exists before
// the repository takes its path and is removed only after the repository is gone.
class RepositoryTest : public ::testing::Test {
  protected:
    orvane::testing::TempDir dir;
    // Nothing here creates "nested" or "data": the constructor leaves the disk alone, so
    // initialize() has to make both levels.
    InsuranceRepository repository{dir / "nested" / "data" / "data.db", testing::reversible_protector()};

    void SetUp() override { repository.initialize(); }

    // Opens its own connection, so rows of a transaction that is still open elsewhere are not
    // counted.
    std::int64_t count(const std::string& table)
    {
        auto connection = repository.connect();
        return query_int(connection, "SELECT count(*) AS value FROM " + table);
    }
};

// The journal mode is stored in the database file, while the other three settings belong to a
// connection and have to be applied each time one is opened.
TEST_F(RepositoryTest, ConnectionsAreConfiguredForDurability)
{
    auto connection = repository.connect();
    EXPECT_EQ(testing::foreign_keys(connection), 1);
    EXPECT_EQ(query_text(connection, "SELECT journal_mode AS value FROM pragma_journal_mode"), "wal");
    // In SQLite 2 means FULL: the log is synced at each commit, so a committed transaction
    // survives a loss of power.
    EXPECT_EQ(query_int(connection, "SELECT synchronous AS value FROM pragma_synchronous"), 2);
    // In milliseconds, so a blocked writer waits up to ten seconds before it gives up.
    EXPECT_EQ(query_int(connection, "SELECT timeout AS value FROM pragma_busy_timeout"), 10000);
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
}

TEST_F(RepositoryTest, ConstructionTouchesNothing)
{
    // The folder "other" must still be absent afterwards: only initialize() may create it.
    InsuranceRepository elsewhere(dir / "other" / "data.db", testing::reversible_protector());
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));
    EXPECT_EQ(elsewhere.database_path(), dir / "other" / "data.db");
    // A missing protector is refused at construction, before anything can be stored without one.
    EXPECT_THROW(InsuranceRepository(dir / "x.db", nullptr), std::invalid_argument);
}

TEST_F(RepositoryTest, AFolderThatCannotBeMadeIsAStoragePathFailure)
{
    // A file stands where the database's folder would be.
    {
        std::ofstream(dir / "blocked") << "x";
    }
    // No folder can be created beneath a regular file, so making "blocked/data" fails. Callers get
    // a coded error for this and not a bare filesystem exception.
    InsuranceRepository blocked(dir / "blocked" / "data" / "data.db", testing::reversible_protector());
    EXPECT_ERROR_CODE(StoragePathError, blocked.initialize(), "database_folder_unavailable");
}

// Covers the three ways a session can end: by an exception, by leaving its scope without a commit,
// and by a commit. Only the last may leave rows.
TEST_F(RepositoryTest, AWriteSessionKeepsNothingUnlessCommitted)
{
    // Writes one row directly and one through the audit function, so the counts below show that
    // both share the session's transaction.
    const auto write_settings_row = [](WriteSession& session) {
        Connection& connection = session;
        connection.execute("INSERT INTO settings (key, value, updated_at) VALUES ('a', 'b', 't')");
        InsuranceRepository::append_audit_event(session, "something_done", "thing", 1, "done");
    };
    // The session is destroyed while the exception unwinds the block, and that has to undo both
    // rows.
    EXPECT_THROW(
        {
            WriteSession session = repository.write_session();
            write_settings_row(session);
            throw std::runtime_error("body failed");
        },
        std::runtime_error);
    {
        // No exception this time: reaching the end of the scope without commit() must have the
        // same effect.
        WriteSession session = repository.write_session();
        write_settings_row(session);
    }
    EXPECT_EQ(count("settings"), 0);
    EXPECT_EQ(count("audit_events"), 0);

    WriteSession session = repository.write_session();
    const auto id = InsuranceRepository::append_audit_event(session, "something_done", "thing", std::nullopt, "done");
    session.commit();
    // The first id is still free, because the events written by the two abandoned sessions were
    // rolled back.
    EXPECT_EQ(id, 1);
    // Nothing is written through a session once its transaction ended.
    EXPECT_THROW(InsuranceRepository::append_audit_event(session, "something_done", "thing", 2, "done"),
                 std::logic_error);
    auto connection = repository.connect();
    // An event without an entity keeps NULL in entity_id, and joining NULL with || would make the
    // whole text NULL; coalesce puts "none" in its place.
    EXPECT_EQ(query_text(connection, "SELECT event_type || '/' || entity_type || '/' || "
                                     "coalesce(entity_id, 'none') || '/' || detail_code AS value FROM audit_events"),
              "something_done/thing/none/done");
}

TEST_F(RepositoryTest, BadAuditCodeRollsBackItsTransaction)
{
    // In turn: capital letters, a leading digit, one character too many, nothing at all, and a
    // space.
    for (const std::string& bad :
         std::vector<std::string>{"Instructor_Created", "1abc", std::string(65, 'a'), "", "a b"}) {
        // Each bad text is tried as event type, entity type and detail code, which makes 5 × 3 =
        // 15 transactions.
        for (int position = 0; position < 3; ++position) {
            // Rebuilt on every pass, so exactly one of the three codes is bad and the refusal can
            // only be due to that one.
            std::string codes[3] = {"instructor_created", "instructor", "created"};
            codes[position] = bad;
            try {
                WriteSession session = repository.write_session();
                // Written before the event, so that the refused code has something to take back
                // with it.
                static_cast<Connection&>(session).execute(
                    "INSERT INTO settings (key, value, updated_at) VALUES ('a', 'b', 't')");
                InsuranceRepository::append_audit_event(session, codes[0], codes[1], 7, codes[2]);
                session.commit();
                // Reached only if the code was accepted. Otherwise the exception leaves the block
                // before the commit, and the session rolls back as it is destroyed.
                ADD_FAILURE() << "accepted '" << bad << "'";
            } catch (const domain::DomainError& error) {
                EXPECT_EQ(error.code(), "invalid_audit_code");
            }
        }
    }
    // Checked once after all the passes: a single settings row that stayed behind would show here.
    EXPECT_EQ(count("settings"), 0);
    EXPECT_EQ(count("audit_events"), 0);
    // The longest code still fits.
    WriteSession session = repository.write_session();
    InsuranceRepository::append_audit_event(session, std::string(64, 'a'), "b", 1, "c");
    session.commit();
    EXPECT_EQ(count("audit_events"), 1);
}

TEST_F(RepositoryTest, SettingsHoldOneValuePerKey)
{
    EXPECT_EQ(repository.get_setting("organization_name"), std::nullopt);
    repository.set_setting("organization_name", "첫 학교");
    repository.set_setting("organization_name", "둘째 학교");
    EXPECT_EQ(repository.get_setting("organization_name"), std::optional<std::string>("둘째 학교"));
    // The second value replaced the first in the same row. Settings changes also leave no audit
    // event, as the next check shows.
    EXPECT_EQ(count("settings"), 1);
    EXPECT_EQ(count("audit_events"), 0);

    // Characters, not bytes, count: 2000 Hangul syllables fit, 2001 do not.
    std::string long_value;
    // Each syllable takes three bytes in UTF-8, so the longest accepted value is 6000 bytes. A
    // limit counted in bytes would refuse it.
    for (int i = 0; i < 2000; ++i) {
        long_value += "가";
    }
    repository.set_setting("organization_name", long_value);
    EXPECT_THROW(repository.set_setting("organization_name", long_value + "가"), DatabaseError);
    // The refused write left the earlier value in place.
    EXPECT_EQ(repository.get_setting("organization_name"), long_value);
    EXPECT_THROW(repository.set_setting("", "x"), DatabaseError);
}

TEST_F(RepositoryTest, BackupBookkeeping)
{
    EXPECT_FALSE(repository.has_completed_backup());
    EXPECT_EQ(repository.latest_backup_time(), std::nullopt);
    // A backup id is 16 bytes and a fingerprint 32. The attempts below miss each length by one
    // byte, 15 and 31, and use fresh values otherwise, so a repeated id cannot be the cause of the
    // refusal.
    const Bytes backup_id(16, 0xab);
    const Bytes fingerprint(32, 0xcd);
    const auto id = repository.record_backup(backup_id, 1, 8, fingerprint, repository.now());
    EXPECT_TRUE(repository.has_completed_backup());
    const std::optional<std::string> recorded = repository.latest_backup_time();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_TRUE(recorded->ends_with("+00:00")) << *recorded;
    // The same backup cannot be recorded twice, nor with malformed ids; nothing is left of the attempts.
    EXPECT_THROW(repository.record_backup(backup_id, 1, 8, Bytes(32, 0x01), repository.now()), DatabaseError);
    EXPECT_THROW(repository.record_backup(Bytes(15, 0x02), 1, 8, Bytes(32, 0x03), repository.now()), DatabaseError);
    EXPECT_THROW(repository.record_backup(Bytes(16, 0x04), 1, 8, Bytes(31, 0x05), repository.now()), DatabaseError);
    EXPECT_EQ(count("backup_history"), 1);

    const auto restore_id = repository.record_restore(repository.now());
    auto connection = repository.connect();
    // The inner query puts the events in id order before they are joined. The exact text also
    // shows that the three refused backups left no event behind. A backup's event names the row it
    // recorded, while a restore's names no entity.
    EXPECT_EQ(query_text(connection, "SELECT group_concat(event_type || '/' || entity_type || '/' || "
                                     "coalesce(entity_id, 'none') || '/' || detail_code, ';') AS value "
                                     "FROM (SELECT * FROM audit_events ORDER BY id)"),
              "backup_created/backup/" + std::to_string(id) + "/completed;backup_restored/database/none/completed");
    // record_restore() returns the id of the audit event it wrote.
    EXPECT_EQ(query_int(connection, "SELECT max(id) AS value FROM audit_events"), restore_id);
}

TEST_F(RepositoryTest, ResetLeavesOnlyTheResetEvent)
{
    // One row in every table, each written the way the program writes it.
    const std::int64_t instructor = repository.create_instructor({
        .name = "김하늘",
        .resident_number = "900101-1234567",
        .birth_date = "1990-01-01",
        .course = "Art",
        .occupation_code = 951,
        .qualification_date = "2020-01-01",
        .contract_start = "2024-03-01",
    });
    const domain::YearMonth march(2024, 3);
    // The opening balance is for January and the payment for March, so the two concern different
    // months.
    repository.save_opening_balance(instructor, domain::YearMonth(2024, 1), 10, 0);
    const domain::MonthlyPayment payment{.instructor_id = instructor,
                                         .year_month = march,
                                         .gross_payment = domain::WonAmount(100),
                                         .employment_deduction = domain::WonAmount(1),
                                         .industrial_deduction = domain::WonAmount(1)};
    repository.save_monthly_payments_bulk(std::span(&payment, 1));
    repository.save_manual_insurance_payment({.instructor_id = instructor,
                                              .year_month = march,
                                              .insurance_type = "employment",
                                              .entry_type = "payment",
                                              .paid_amount = domain::WonAmount(5)});
    const std::int64_t rate =
        repository.add_expense_rate(domain::ExpenseRate::parse("0.3"), domain::YearMonth(2024, 1));
    repository.acknowledge_work(WORK_KIND_MONTHLY_REPORT, "2024-03");
    {
        // The remaining rows are written with functions that take an open session, so they all
        // share one transaction and appear together at the commit.
        WriteSession session = repository.write_session();
        Connection& connection = session;
        InsuranceRepository::ensure_business_rule_v1(session, domain::YearMonth(2024, 1));
        // The amounts agree with one another: 0.3 of 100 is an expense of 30, which leaves 70 to
        // report.
        InsuranceRepository::insert_monthly_report(session, {.year_month = march,
                                                             .expense_rate_id = rate,
                                                             .applied_rate = domain::ExpenseRate::parse("0.3"),
                                                             .instructor_count = 1,
                                                             .total_gross_amount = domain::WonAmount(100),
                                                             .total_expense_amount = domain::WonAmount(30),
                                                             .total_report_amount = domain::WonAmount(70),
                                                             .template_version = 1,
                                                             .output_fingerprint = Bytes(32, 3)});
        // Adds one batch for March. The callers pass 1, 2 and 3 as fingerprint, so no two batches
        // carry the same one.
        const auto batch = [&](InsuranceType insurance, std::uint8_t fingerprint,
                               std::optional<std::int64_t> replaced) {
            const Bytes file_fingerprint(32, fingerprint);
            return insert_notice_batch(session, {.insurance = insurance,
                                                 .year_month = march,
                                                 .file_fingerprint = file_fingerprint,
                                                 .row_count = 1,
                                                 .matched_count = 1,
                                                 .replaced_batch_id = replaced});
        };
        const std::int64_t replaced = batch(InsuranceType::EMPLOYMENT, 1, std::nullopt);
        // The old batch is marked as replaced before its successor is inserted, so two current
        // employment batches never stand side by side.
        set_notice_batch_status(session, replaced, NoticeBatchStatus::replaced);
        const std::int64_t employment = batch(InsuranceType::EMPLOYMENT, 2, replaced);
        // A reference both ways, which the program never writes, must not
        // stop the reset either.
        connection.prepare("UPDATE import_batches SET replaced_batch_id = ?2 WHERE id = ?1")
            .bind(1, replaced)
            .bind(2, employment)
            .run();
        const Bytes ledger_fingerprint(32, 4);
        // The industrial batch is inserted while this list is being built, so both batches exist
        // before the first notice row is written.
        for (const auto& [insurance, batch_id] :
             {std::pair{InsuranceType::EMPLOYMENT, employment},
              std::pair{InsuranceType::INDUSTRIAL, batch(InsuranceType::INDUSTRIAL, 3, std::nullopt)}}) {
            // The two kinds of insurance have their own lists of amount columns. Taking the size
            // from the list gives one zero for each column, whichever kind it is.
            const std::vector<std::int64_t> amounts(notice_amount_columns(insurance).size(), 0);
            NoticeRowWriter writer(session, insurance, batch_id, march);
            writer.insert_row(
                {.instructor_id = instructor, .amounts = amounts, .worker_ledger_no_fingerprint = ledger_fingerprint});
            writer.insert_decision({.source_row_key = "row-1", .instructor_id = instructor, .manual = true});
        }
        // February is closed, and not the March that the other rows use.
        orvane::testing::close_month(connection, "2024-02");
        session.commit();
    }
    repository.set_setting("organization_name", "학교");
    repository.record_backup(Bytes(16, 1), 1, 8, Bytes(32, 2), repository.now());

    repository.reset_all_data();

    auto connection = repository.connect();
    // The tables are taken from the schema, so one added later has to be emptied by the reset as
    // well, or this loop fails.
    for (const auto& table : testing::schema_names(connection, "table")) {
        // The metadata row stays because the file must remain a usable register, and the single
        // audit event is the one the reset itself writes.
        const auto expected = table == "schema_metadata" || table == "audit_events" ? 1 : 0;
        EXPECT_EQ(count(table), expected) << table;
    }
    EXPECT_EQ(query_text(connection, "SELECT event_type || '/' || entity_type || '/' || "
                                     "coalesce(entity_id, 'none') || '/' || detail_code AS value FROM audit_events"),
              "app_data_reset/application/none/user_confirmed");
    EXPECT_EQ(repository.schema_version(), SCHEMA_VERSION);
    // SQLite keeps this number in the file's header and not in a table, so it has to survive the
    // emptying of the tables.
    EXPECT_EQ(query_int(connection, "SELECT application_id AS value FROM pragma_application_id"), APPLICATION_ID);
}

// The repository object stays alive while its file is exchanged. That works only if each operation
// opens its own connection and closes it again.
TEST_F(RepositoryTest, NoConnectionOutlivesAnOperation)
{
    repository.set_setting("organization_name", "old");
    // Replacing the file between two operations, as a restore does.
    InsuranceRepository other(dir / "other.db", testing::reversible_protector());
    other.initialize();
    other.set_setting("organization_name", "restored");
    {
        auto source = other.connect();
        // Moves what is still in the write-ahead log into other.db and empties the log. Only the
        // main file is copied below, so a setting left in the log would be lost.
        source.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // A log left over from the old database must not lie beside the new file, as it belongs to
    // other contents. Removing a file that is already gone is not an error here.
    std::filesystem::remove(repository.database_path().string() + "-wal");
    std::filesystem::remove(repository.database_path().string() + "-shm");
    // Removed first: Windows refuses to remove a file a connection still holds.
    std::filesystem::remove(repository.database_path());
    // Without an overwrite option copy_file fails if the target exists, so the old file has to be
    // gone by now.
    std::filesystem::copy_file(dir / "other.db", repository.database_path());
    EXPECT_EQ(repository.get_setting("organization_name"), std::optional<std::string>("restored"));
}

TEST_F(RepositoryTest, WriterWaitsForAnotherConnectionsLock)
{
    auto holder = repository.connect();
    // Takes the write lock at once, before anything is written, so the other writer is blocked
    // from here on.
    holder.execute("BEGIN IMMEDIATE");
    // The lock is held for 300 ms, far less than the ten seconds a connection waits. Until the
    // join only this thread uses the holder.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.execute("COMMIT");
    });
    // Without the busy wait this would fail at once with "database is locked".
    EXPECT_NO_THROW(repository.set_setting("organization_name", "waited"));
    // The thread refers to the holder, so it has to finish before the holder is destroyed at the
    // end of the test.
    release.join();
    EXPECT_EQ(repository.get_setting("organization_name"), std::optional<std::string>("waited"));
}

TEST(UtcText, WholeSecondsWithUtcOffset)
{
    using namespace std::chrono;
    // The fraction is cut off and not rounded: rounding 59.999 seconds up would give
    // 2031-03-01T00:00:00.
    EXPECT_EQ(utc_text(sys_days{2031y / February / 28d} + 23h + 59min + 59s + 999ms), "2031-02-28T23:59:59+00:00");
}

} // namespace
} // namespace orvane::storage
