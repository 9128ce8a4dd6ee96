/*
 * Exercises making a backup, restoring it and going back to a restore point on real SQLite files
 * in a temporary folder. A test starts from a register holding the sample instructors, seals it
 * with create_backup or builds a container by hand with encode_payload and seal_backup, then
 * passes it to restore_backup. Outcomes are read back through a repository, as error codes from
 * code_of, or by comparing the files on disk before and after. Failures in mid-restore come from a
 * callback that receives each RestoreStep as it begins and throws or damages files there. Crafted
 * containers share one password with genuine ones, so they open and reach the later checks.
 */
#include "backup/backup.h"

#include "backup/backup_crypto.h"
#include "backup/backup_payload.h"
#include "backup/restore_point_return.h"
#include "backup_fixture.h"
#include "common/dates.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "storage/schema.h"
#include "storage/sqlite.h"
#include "storage/write_gate.h"
#include "support/coded_errors.h"
#include "support/earlier_release_schema.h"
#include "support/field_protector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <utility>

namespace orvane::backup {
namespace {

using orvane::testing::code_of;

using testing::DataFolder;
using testing::InstructorFields;
using testing::SAMPLE_INSTRUCTORS;

// The iteration count is not what these tests are about.
constexpr std::int64_t FAST = MIN_PBKDF2_ITERATIONS;
// Ten characters with Hangul and spaces, so sealing and opening are exercised with a password that
// is not ASCII. write_crafted_backup seals with it too, which is why a crafted file can be handed
// to restore_backup with the same constant.
const std::string PASSWORD = "백업 암호 2025";

// The query must name its result column n, and must yield a row, as an aggregate without GROUP BY
// does even over an empty table: the result of step is not looked at. The connection is opened for
// this one query and closed on return, so it holds no lock on a file that a following restore
// replaces.
std::int64_t count(const storage::InsuranceRepository& repository, const std::string& sql)
{
    storage::Connection connection = repository.connect();
    auto statement = connection.prepare(sql);
    statement.step();
    return statement.column_int("n");
}

// Takes the row with the highest id, not the latest time, so events stamped with the same second
// still come in the order they were written. An empty table gives an empty string, which fails a
// comparison with an event name instead of throwing.
std::string last_audit_event(const storage::InsuranceRepository& repository)
{
    storage::Connection connection = repository.connect();
    auto statement = connection.prepare("SELECT event_type FROM audit_events ORDER BY id DESC LIMIT 1");
    return statement.step() ? statement.column_text("event_type") : "";
}

// Seals `image` as a backup file the way an earlier or a tampered program might have.
void write_crafted_backup(const std::filesystem::path& path, const Bytes& image, int metadata_version)
{
    // The bytes after 1, 2, 3 are zero. Restores of such files succeed further down, so an id need
    // not have the form that create_backup gives its own.
    const std::array<std::uint8_t, BACKUP_ID_SIZE> id{1, 2, 3};
    // The version written to the metadata is a separate argument from the one inside the image.
    // That lets a test make the two disagree, as a version 5 image declared as 8 does.
    const Bytes payload = encode_payload(id, "2020-01-01T00:00:00+00:00", metadata_version, image);
    platform::write_new_file_synced(path, seal_backup(payload, PASSWORD, FAST));
}

// The bytes of a database file as a rollback-journal image.
Bytes image_of_file(const std::filesystem::path& database)
{
    {
        // Leaving WAL mode writes the log's pages into the main file and marks its header as
        // rollback-journal, so the one file holds the whole database. The inner block closes the
        // connection before the bytes are read. This changes the file it is given, which tests
        // also use on the live register to empty its log.
        storage::Connection connection = storage::Connection::open(database, 1000);
        connection.execute("PRAGMA journal_mode = DELETE");
    }
    return platform::read_file(database);
}

// The common start: a register in home with the sample instructors, stored under key 0x11 with
// encryption version 2. No backup exists yet; a test that needs one makes it, so that it can
// choose what is changed before and after.
class BackupTest : public ::testing::Test {
  protected:
    // Declared first because home and backup_file are built from it, and destroyed last, after the
    // repository in home is gone.
    orvane::testing::TempDir dir;
    // Tests rely on both numbers: another key on the same folder must be refused, and rows
    // restored here must carry version 2 whatever version the image gave them.
    DataFolder home{dir / "home", 0x11, 2};
    std::filesystem::path backup_file = dir / "out" / "backup.vrnbak";

    void SetUp() override { home.create(SAMPLE_INSTRUCTORS, "하늘초등학교"); }
};

// Follows one backup from creation to a register of another user: the result's fields against the
// file, the history row and audit event, the fields inside the container, and then the same fields
// read back under a different key.
TEST_F(BackupTest, BackupRestoresUnderAnotherUserWithFieldsProtectedAnew)
{
    const BackupResult backup = create_backup(home.repository(), backup_file, PASSWORD, FAST);
    const Bytes container = platform::read_file(backup_file);
    EXPECT_EQ(backup.output_path, backup_file);
    // A version 4 UUID in lower case without hyphens: 12 digits, the 4, 3 digits, the variant
    // digit 8 to b, and 15 more, which makes 32.
    EXPECT_TRUE(std::regex_match(backup.backup_id, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}")));
    EXPECT_TRUE(std::regex_match(backup.sha256, std::regex("[0-9A-F]{64}")));
    // The expected fingerprint is computed afresh from the bytes on disk and raised to upper case,
    // the form the result has. The cast to unsigned char is needed because toupper is undefined
    // for a negative char.
    EXPECT_EQ(backup.sha256, [&] {
        std::string hex = to_hex(platform::sha256(container));
        for (char& c : hex)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return hex;
    }());
    EXPECT_EQ(backup.size, static_cast<std::int64_t>(container.size()));
    EXPECT_EQ(backup.source_schema_version, storage::SCHEMA_VERSION);
    // The id and the fingerprint are stored as blobs, and SQLite's hex() writes upper case. The id
    // therefore goes through upper(), while sha256 is in upper case already.
    EXPECT_EQ(count(home.repository(), "SELECT count(*) AS n FROM backup_history WHERE hex(backup_id) = upper('" +
                                           backup.backup_id + "') AND hex(file_fingerprint) = '" + backup.sha256 + "'"),
              1);
    EXPECT_EQ(last_audit_event(home.repository()), "backup_created");

    // Inside the container the fields are in portable clear form; the row keeps its stored version.
    const DecodedPayload payload = [&] {
        // Static, so that the plaintext outlives the lambda: the decoded payload may refer into
        // it, and its image is written to a file further down.
        static Bytes plaintext;
        plaintext = open_backup(container, PASSWORD);
        return decode_payload(plaintext);
    }();
    EXPECT_EQ(payload.backup_id, backup.backup_id);
    {
        // Declared before the connection and the statement, so that both are closed by the time
        // the folder is removed, which Windows would otherwise refuse for an open file.
        const orvane::testing::TempDir scratch;
        platform::write_new_file_synced(scratch / "image.db", payload.image);
        storage::Connection image = storage::Connection::open(scratch / "image.db", 1000);
        auto row = image.prepare("SELECT name_encrypted, encryption_version FROM instructors ORDER BY id");
        ASSERT_TRUE(row.step());
        const Bytes name = row.column_blob("name_encrypted");
        // The blob is the portable prefix followed by the name in UTF-8. The version column still
        // says 2, the protector's number in the source register, although the bytes beside it are
        // no longer protected by it.
        EXPECT_EQ(std::string(name.begin(), name.end()), std::string(PORTABLE_VALUE_PREFIX) + "김하늘");
        EXPECT_EQ(row.column_int("encryption_version"), 2);
        // The key check is of this user's key and stays behind.
        EXPECT_FALSE(image.prepare("SELECT 1 AS found FROM settings WHERE key = 'field_protection_check'").step());
    }

    // Another user of another computer: the real protector with a key of its own.
    DataFolder elsewhere(dir / "elsewhere", orvane::testing::field_protector(dir / "elsewhere.key"));
    const RestoreResult restore = restore_backup(elsewhere.repository(), elsewhere.paths(), backup_file, PASSWORD);
    EXPECT_EQ(restore.backup_id, backup.backup_id);
    EXPECT_EQ(restore.source_schema_version, storage::SCHEMA_VERSION);
    EXPECT_EQ(restore.restored_schema_version, storage::SCHEMA_VERSION);
    // There was no register in the other folder, so there is nothing to keep. The check at the end
    // of the test that the backups folder is empty also shows that the folder exists, since
    // opening an iterator on a missing one throws.
    EXPECT_FALSE(restore.preserved_database);

    const auto restored = elsewhere.instructors();
    ASSERT_EQ(restored.size(), SAMPLE_INSTRUCTORS.size());
    for (std::size_t i = 0; i < restored.size(); ++i) {
        EXPECT_EQ(restored[i].first, SAMPLE_INSTRUCTORS[i]);
        // The image said 2. The 1 is the version of the protector that received the rows, so each
        // row was protected again and its version rewritten with it.
        EXPECT_EQ(restored[i].second, 1);
    }
    EXPECT_EQ(elsewhere.repository().get_setting("organization_name"), "하늘초등학교");
    EXPECT_EQ(count(elsewhere.repository(), "SELECT count(*) AS n FROM monthly_payments"), 2);
    EXPECT_EQ(last_audit_event(elsewhere.repository()), "backup_restored");
#ifndef _WIN32
    // The former user's key opens nothing in the restored database (on
    // Windows one user has the one DPAPI key, so there is no third key).
    EXPECT_EQ(code_of([&] {
                  // The folder is the restored one but the key file is a third one, so the data is
                  // there and just the key is wrong.
                  DataFolder(dir / "elsewhere", std::make_shared<storage::UserKeyFileProtector>(dir / "third.key"))
                      .instructors();
              }),
              "protected_data_unavailable");
#endif
    EXPECT_EQ(std::filesystem::directory_iterator(elsewhere.paths().backups_dir),
              std::filesystem::directory_iterator());
}

// The lost key is a key file's; DPAPI keeps the user's key itself.
#ifndef _WIN32
TEST_F(BackupTest, ARegisterWhoseKeyWasLostComesBackFromABackup)
{
    const std::filesystem::path key_file = dir / "lost.key";
    DataFolder lost(dir / "lost", std::make_shared<storage::UserKeyFileProtector>(key_file));
    lost.create(SAMPLE_INSTRUCTORS, "하늘초등학교");
    create_backup(lost.repository(), backup_file, PASSWORD, FAST);
    std::filesystem::remove(key_file);

    // A new repository and a new protector stand for a restart: the old objects might still hold
    // the key in memory and read the fields although the file is gone.
    const DataFolder restarted(dir / "lost", std::make_shared<storage::UserKeyFileProtector>(key_file));
    restarted.repository().initialize();
    // Reading reports the loss and does not make a key in the missing one's place. A fresh key
    // file would look like a working one while opening none of the stored fields.
    EXPECT_EQ(code_of([&] { restarted.instructors(); }), "protected_data_unavailable");
    EXPECT_FALSE(std::filesystem::exists(key_file));

    // The backup's fields are portable, so the lost key is not needed: they are protected again
    // with the key the restarted protector has from now on. The earlier rows stay unreadable in
    // the kept copy.
    const RestoreResult restore = restore_backup(restarted.repository(), restarted.paths(), backup_file, PASSWORD);
    EXPECT_TRUE(restore.preserved_database) << "the unreadable register is kept as it was";
    ASSERT_EQ(restarted.instructors().size(), SAMPLE_INSTRUCTORS.size());
    EXPECT_EQ(restarted.instructors()[0].first, SAMPLE_INSTRUCTORS[0]);
}
#endif

// A key that is not the register's own reads and writes nothing, and no
// backup is made through it; restoring a backup makes the register that
// key's own, and then the former key is the foreign one.
TEST_F(BackupTest, ARestoreUnderAnotherKeyMakesTheRegisterThatKeysOwn)
{
    // The backup has to be made first, through the register's own key, because the other key is
    // refused when it tries to make one.
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    // The same folder as home under key 0x5A instead of 0x11, so both objects work on one database
    // file.
    const DataFolder other(dir / "home", 0x5A, 2);
    EXPECT_EQ(code_of([&] { other.instructors(); }), "protected_data_unavailable");
    EXPECT_EQ(code_of([&] { other.add_instructor(SAMPLE_INSTRUCTORS[0]); }), "protected_data_unavailable");
    // A backup has to unprotect the fields to make them portable. The key's refusal reaches the
    // caller here as a failed creation, not under the code that reading and adding give.
    EXPECT_EQ(code_of([&] { create_backup(other.repository(), dir / "other.vrnbak", PASSWORD, FAST); }),
              "backup_creation_failed");

    restore_backup(other.repository(), other.paths(), backup_file, PASSWORD);
    ASSERT_EQ(other.instructors().size(), SAMPLE_INSTRUCTORS.size());
    other.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    EXPECT_EQ(other.instructors().size(), SAMPLE_INSTRUCTORS.size() + 1);

    // Opened anew, so that its refusal rests on what the file holds now and not on a check made
    // before the restore. The count read through the other key afterwards shows that the refused
    // insert added no row.
    const DataFolder former(dir / "home", 0x11, 2);
    EXPECT_EQ(code_of([&] { former.instructors(); }), "protected_data_unavailable");
    EXPECT_EQ(code_of([&] { former.add_instructor(SAMPLE_INSTRUCTORS[1]); }), "protected_data_unavailable");
    EXPECT_EQ(other.instructors().size(), SAMPLE_INSTRUCTORS.size() + 1);
}

// A register put in place of another is verified afresh: after going back
// to a point kept under the former key, the key the session verified on the
// restored register is refused instead of writing into the older one.
TEST_F(BackupTest, AReturnToAPointOfTheFormerKeyIsVerifiedAgain)
{
    // The point made next must still be there after the restore has made one of its own, so the
    // limits must leave room for both.
    const auto points = std::make_shared<const storage::RestorePoints>(
        dir / "points", storage::RestorePointLimits{.database_multiple = 1000, .min_free_bytes = 0});
    // Kept while the rows are still under key 0x11. Going back to it later brings that key's rows,
    // and its key check, into a session that runs under 0x5A.
    const storage::RestorePoint former_key =
        points->make(home.paths().database, storage::RestorePointCause::daily, system_time_now());
    create_backup(home.repository(), backup_file, PASSWORD, FAST);

    const storage::InsuranceRepository other(home.paths().database, std::make_shared<testing::UserProtector>(0x5A, 2),
                                             points);
    restore_backup(other, home.paths(), backup_file, PASSWORD);
    // This read makes the session verify its key against the restored register, which sets up the
    // case. Without it the refusal after the return would be a first check and would show nothing
    // about a verdict kept too long.
    ASSERT_EQ(other.list_instructors().size(), SAMPLE_INSTRUCTORS.size());

    // The same repository object must be used from the restore to the end. A new one would have no
    // earlier verdict to discard.
    return_to_restore_point(other, former_key);
    EXPECT_EQ(code_of([&] { other.list_instructors(); }), "protected_data_unavailable");
    EXPECT_EQ(code_of([&] {
                  other.create_instructor({.name = "박나중",
                                           .resident_number = "000101-3000000",
                                           .birth_date = "2000-01-01",
                                           .course = "Art",
                                           .occupation_code = 981,
                                           .contract_start = "2024-03-01"});
              }),
              "protected_data_unavailable");
    // Read through the former key, the register holds just the sample rows: the point came back
    // readable, and the refused create_instructor left nothing in it.
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size());
}

// The backup's own record of its time, the register's record of it, the
// point before the restore, the name of the copy kept of the register it
// replaced, the restore's audit event and the restored register's key
// check all come from the repository's clock.
// Each action reads the clock once, at its start: the clock here moves a
// second on with every read, so a second read would show in a stamp.
TEST_F(BackupTest, ABackupAndItsRestoreAreDatedByTheRepositorysClock)
{
    using namespace std::chrono;
    // The last second of February in a year without a leap day. A second read would give
    // 2031-03-01T00:00:00, which differs in month, day and time, so it shows in a stamp of
    // whatever precision.
    const SystemTime end_of_february = sys_days{2031y / February / 28d} + 23h + 59min + 59s;
    // The repository's clock captures this by reference and hands out the present value before
    // moving it on. It must outlive the repository, and setting it again chooses the time that the
    // next action sees.
    SystemTime clock = end_of_february;
    std::string expected = "2031-02-28T23:59:59+00:00";
    const storage::InsuranceRepository clocked(
        home.paths().database, std::make_shared<testing::UserProtector>(0x11, 2),
        std::make_shared<const storage::RestorePoints>(
            dir / "points", storage::RestorePointLimits{.database_multiple = 1000, .min_free_bytes = 0}),
        [&] { return std::exchange(clock, clock + 1s); });

    create_backup(clocked, backup_file, PASSWORD, FAST);
    // Compared with the time the clock gave on its first read, not with the value it holds by now,
    // which is later.
    EXPECT_EQ(clocked.latest_backup_time(), expected);
    EXPECT_EQ(count(clocked, "SELECT count(*) AS n FROM audit_events WHERE event_type = 'backup_created'"
                             " AND occurred_at = '" +
                                 expected + "'"),
              1);
    const Bytes payload = open_backup(platform::read_file(backup_file), PASSWORD);
    // Takes the front of the payload, where the metadata lies, as text. The payload must be at
    // least MAX_METADATA_SIZE long for this range to be valid. The quotes around the time make the
    // search match a whole string value and not a part of a longer one.
    const std::string metadata(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(MAX_METADATA_SIZE));
    EXPECT_NE(metadata.find("\"" + expected + "\""), std::string::npos);

    // Set back, so that the restore starts in the same second as the backup and the expected stamp
    // serves for both.
    clock = end_of_february;
    const RestoreResult restored = restore_backup(clocked, home.paths(), backup_file, PASSWORD);
    // The kept copy is named in local time while the stored stamps are in UTC, so the prefix is
    // worked out for the zone the test runs in. At nine hours ahead, 2031-02-28 23:59:59 becomes
    // pre_restore_20310301_085959_.
    const LocalDateTime local = local_date_time(end_of_february);
    char stamp[32];
    // With the hyphens of the date still in it the text has 12 + 10 + 1 + 6 + 1 = 30 characters,
    // 31 with the terminator, which fits the 32. The hyphens are taken out afterwards.
    std::snprintf(stamp, sizeof stamp, "pre_restore_%s_%02d%02d%02d_", format_date(local.date).c_str(), local.hour,
                  local.minute, local.second);
    std::string kept_prefix = stamp;
    std::erase(kept_prefix, '-');
    ASSERT_TRUE(restored.preserved_database);
    EXPECT_TRUE(restored.preserved_database->filename().string().starts_with(kept_prefix))
        << *restored.preserved_database;
    // The one point is the restore's own, so making the backup made none.
    ASSERT_EQ(clocked.restore_points()->list().size(), 1u);
    EXPECT_EQ(clocked.restore_points()->list().front().made_at_text(), expected);
    EXPECT_EQ(count(clocked, "SELECT count(*) AS n FROM audit_events WHERE event_type = 'backup_restored'"
                             " AND occurred_at = '" +
                                 expected + "'"),
              1);
    EXPECT_EQ(count(clocked, "SELECT count(*) AS n FROM settings WHERE key = 'field_protection_check'"
                             " AND updated_at = '" +
                                 expected + "'"),
              1);

    // Going back: the point of the state left and the audit row.
    clock = end_of_february + 1h;
    // An hour after 23:59:59 on 28 February is 00:59:59 on 1 March. The new time also tells this
    // action's rows from those of the restore.
    expected = "2031-03-01T00:59:59+00:00";
    // The point returned to is the one made before the restore, while point_before is a new one,
    // of the restored state being left. Its stamp must therefore be the new time and not the old.
    const RestorePointReturn back = return_to_restore_point(clocked, clocked.restore_points()->list().front());
    EXPECT_EQ(back.point_before.made_at_text(), expected);
    EXPECT_EQ(count(clocked, "SELECT count(*) AS n FROM audit_events WHERE event_type = 'restore_point_returned'"
                             " AND occurred_at = '" +
                                 expected + "'"),
              1);
}

// The register is changed after the backup, in a row and in a setting, so that its content and the
// backup's differ. The kept copy must then match the later state and the live register the earlier
// one.
TEST_F(BackupTest, RestoreOverADatabaseKeepsACopyOfIt)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    home.repository().set_setting("organization_name", "바뀐 이름");
    const std::string before = testing::database_content(home.paths().database);

    const RestoreResult restore = restore_backup(home.repository(), home.paths(), backup_file, PASSWORD);
    ASSERT_TRUE(restore.preserved_database);
    EXPECT_EQ(restore.preserved_database->parent_path(), home.paths().backups_dir);
    // The name is the date, the time and eight hex digits. The copy's content is compared, not its
    // bytes, because a copy of a readable database may be laid out differently.
    EXPECT_TRUE(std::regex_match(restore.preserved_database->filename().string(),
                                 std::regex("pre_restore_[0-9]{8}_[0-9]{6}_[0-9a-f]{8}\\.db")));
    EXPECT_EQ(testing::database_content(*restore.preserved_database), before);

    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size());
    EXPECT_EQ(home.repository().get_setting("organization_name"), "하늘초등학교");
    // Nothing is left but the database, its kept copy and the backup itself.
    std::vector<std::filesystem::path> files;
    // The tree is a map, so its paths come out sorted, and the expected list is written in that
    // order. A leftover -wal, -shm or temporary would add an entry and fail the comparison.
    for (const auto& [path, bytes] : testing::file_tree(dir.path()))
        files.push_back(path);
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{
                         std::filesystem::relative(home.paths().backups_dir / restore.preserved_database->filename(),
                                                   dir.path()),
                         std::filesystem::relative(home.paths().database, dir.path()), "out/backup.vrnbak"}));
}

// The former database here is 8192 bytes of 'x', without even SQLite's header. It cannot be copied
// as a database, so the kept file is compared byte for byte.
TEST_F(BackupTest, ARestoreReplacesADamagedDatabaseKeepingItsBytes)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    image_of_file(home.paths().database); // folds the WAL into the file
    // The log and its index belong to the file about to be removed. Left in place, they could be
    // taken for those of the file written under the same name. Removing one that does not exist is
    // no error.
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(home.paths().database.string() + suffix);
    Bytes damaged(8192, 'x');
    std::filesystem::remove(home.paths().database);
    platform::write_new_file_synced(home.paths().database, damaged);

    const RestoreResult restore = restore_backup(home.repository(), home.paths(), backup_file, PASSWORD);
    ASSERT_TRUE(restore.preserved_database);
    EXPECT_EQ(platform::read_file(*restore.preserved_database), damaged);
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size());
    EXPECT_EQ(last_audit_event(home.repository()), "backup_restored");
}

// What a rollback writes back passes the whole check like any replacement,
// so a former database that was damaged stays in its kept copy only.
TEST_F(BackupTest, ARollbackDoesNotPutBackADamagedDatabase)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    image_of_file(home.paths().database); // folds the WAL into the file
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(home.paths().database.string() + suffix);
    const Bytes damaged(8192, 'x');
    std::filesystem::remove(home.paths().database);
    platform::write_new_file_synced(home.paths().database, damaged);

    // The audit step comes after the move, so this failure calls for a rollback. The former bytes
    // are no valid database, and the restore answers with the code for a failed rollback instead
    // of the usual one.
    EXPECT_EQ(code_of([&] {
                  restore_backup(home.repository(), home.paths(), backup_file, PASSWORD, [](RestoreStep step) {
                      if (step == RestoreStep::audit)
                          throw std::runtime_error("injected_failure");
                  });
              }),
              "backup_restore_rollback_failed");
    // The damaged bytes are not in the live place again. The one kept file holds them unchanged,
    // so the state before the restore is not lost.
    EXPECT_NE(platform::read_file(home.paths().database), damaged);
    const auto kept = testing::file_tree(home.paths().backups_dir);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(platform::read_file(home.paths().backups_dir / kept.begin()->first), damaged);
}

// A restore runs behind the progress dialog while the window's events flow,
// so the start check's verdict may come while the backup's register is in
// place. When the restore then puts the former register back, the verdict
// about that register holds: writes do not wait for one that already came.
TEST_F(BackupTest, ARolledBackRestoreKeepsTheCheckVerdictGivenMeanwhile)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    // The gate belongs to the repository and not to the database file, so its state carries across
    // the replacement and the rollback.
    storage::WriteGate& gate = home.repository().write_gate();
    // Both verdicts are tried: a sound one must leave the gate open and a bad one must leave it
    // damaged. If the rollback started the check over, the gate would be in neither state and
    // nothing would come to settle it.
    for (const bool sound : {true, false}) {
        gate.begin_check();
        EXPECT_EQ(code_of([&] {
                      restore_backup(home.repository(), home.paths(), backup_file, PASSWORD, [&](RestoreStep step) {
                          if (step == RestoreStep::audit) {
                              // Given at the audit step, when the replacement is already in place,
                              // and just before the failure that brings the former register back.
                              gate.settle_check(sound);
                              throw std::runtime_error("injected_failure");
                          }
                      });
                  }),
                  "backup_restore_failed");
        EXPECT_EQ(gate.state(), sound ? storage::WriteGate::State::open : storage::WriteGate::State::damaged);
    }
}

// Copying the current database comes before the replacement, so its error passes through as a
// DatabaseError and is not turned into a restore failure. The final count looks at regular files,
// so the folders made here do not disturb it.
TEST_F(BackupTest, ACurrentDatabaseThatCannotBeCopiedStopsTheRestoreBeforeTheMove)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    // A folder where the database should be: no copy of it can be kept.
    const std::filesystem::path& database = home.paths().database;
    std::filesystem::remove(database);
    // The folder inside keeps the directory from being empty, so neither a plain remove nor a
    // rename over it can clear it away.
    std::filesystem::create_directories(database / "occupied");

    EXPECT_THROW(restore_backup(home.repository(), home.paths(), backup_file, PASSWORD), storage::DatabaseError);
    EXPECT_TRUE(std::filesystem::is_directory(database / "occupied"));
    // Neither the written temporary nor a copy is left.
    EXPECT_EQ(testing::file_tree(home.paths().root).size(), 0u);
}

TEST_F(BackupTest, CreationRefusesBadExtensionsAndExistingFiles)
{
    EXPECT_EQ(code_of([&] { create_backup(home.repository(), dir / "backup.zip", PASSWORD, FAST); }),
              "backup_extension_invalid");
    // This name is the extension's letters without a dot, so it has no extension at all.
    EXPECT_EQ(code_of([&] { create_backup(home.repository(), dir / "vrnbak", PASSWORD, FAST); }),
              "backup_extension_invalid");
    EXPECT_EQ(code_of([&] { create_backup(home.repository(), dir / "short.vrnbak", "1234567", FAST); }),
              "backup_password_too_short");
    EXPECT_FALSE(std::filesystem::exists(dir / "short.vrnbak"));

    // The extension is matched without regard to case, and the path comes back as it was given.
    const BackupResult upper = create_backup(home.repository(), dir / "UPPER.VRNBAK", PASSWORD, FAST);
    EXPECT_EQ(upper.output_path, dir / "UPPER.VRNBAK");

    platform::write_new_file_synced(dir / "taken.vrnbak", Bytes{'k', 'e', 'e', 'p'});
    EXPECT_EQ(code_of([&] { create_backup(home.repository(), dir / "taken.vrnbak", PASSWORD, FAST); }),
              "backup_target_exists");
    EXPECT_EQ(platform::read_file(dir / "taken.vrnbak"), (Bytes{'k', 'e', 'e', 'p'}));
    // The one row is that of UPPER.VRNBAK. None of the refused attempts recorded a backup.
    EXPECT_EQ(count(home.repository(), "SELECT count(*) AS n FROM backup_history"), 1);
    // No temporary file is left beside the targets.
    EXPECT_EQ(testing::file_tree(dir / "out").size(), 0u);
    // Counts the direct entries of the folder, files and folders alike. A temporary left beside a
    // target would be a fourth.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              3); // home, UPPER.VRNBAK, taken.vrnbak
}

TEST_F(BackupTest, CreationRefusesALiveDatabaseOfAnotherProgramOrVersion)
{
    const std::pair<std::string, std::string> cases[] = {
        {"PRAGMA application_id = 1", "backup_database_invalid"},
        {"PRAGMA user_version = " + std::to_string(storage::SCHEMA_VERSION + 1), "backup_schema_unsupported"},
    };
    // Each change is written to the header of the live register. The inner block closes its
    // connection before the backup starts, and both numbers are put back at the end of each round
    // so that the next case is refused for its own change alone.
    for (const auto& [change, code] : cases) {
        {
            storage::Connection connection = home.repository().connect();
            connection.execute(change);
        }
        EXPECT_EQ(code_of([&] { create_backup(home.repository(), backup_file, PASSWORD, FAST); }), code) << change;
        EXPECT_FALSE(std::filesystem::exists(backup_file));
        storage::Connection connection = home.repository().connect();
        connection.execute("PRAGMA application_id = " + std::to_string(storage::APPLICATION_ID) +
                           "; PRAGMA user_version = " + std::to_string(storage::SCHEMA_VERSION));
    }
}

// A wrong password and a changed byte give the same code, while a file that cannot be a container
// at all gives another. The whole folder is read before and after, so a refusal that left a
// temporary, a kept copy or a changed register would show.
TEST_F(BackupTest, RefusedRestoresChangeNothingOnDisk)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    std::filesystem::copy_file(backup_file, dir / "out" / "backup.txt");
    Bytes tampered = platform::read_file(backup_file);
    // Flips the lowest bit of the last byte. The length and the rest stay as they were, so the
    // refusal has to come from the authentication.
    tampered.back() ^= 1;
    platform::write_new_file_synced(dir / "out" / "tampered.vrnbak", tampered);
    std::filesystem::create_directories(dir / "out" / "folder.vrnbak");
    // Sparse, larger than any container without taking the space; kept out
    // of the snapshot below, which reads every file.
    const orvane::testing::TempDir elsewhere;
    platform::write_new_file_synced(elsewhere / "huge.vrnbak", Bytes{0});
    // One byte more than the largest image with its overhead. The size alone decides, since the
    // file holds nothing but zeros.
    std::filesystem::resize_file(elsewhere / "huge.vrnbak", MAX_BACKUP_SIZE + BACKUP_OVERHEAD + 1);
    const auto before = testing::file_tree(dir.path());

    const std::pair<std::filesystem::path, std::string> cases[] = {
        {backup_file, "backup_authentication_failed"}, // with the wrong password below
        {dir / "out" / "tampered.vrnbak", "backup_authentication_failed"},
        {dir / "out" / "backup.txt", "invalid_backup"},
        {dir / "out" / "missing.vrnbak", "invalid_backup"},
        {dir / "out" / "folder.vrnbak", "invalid_backup"},
        {elsewhere / "huge.vrnbak", "invalid_backup"},
    };
    for (const auto& [path, code] : cases) {
        // The genuine file is the one case opened with another password. The others get the right
        // one, so that their refusal cannot come from the password.
        const std::string password = path == backup_file ? "wrong password" : PASSWORD;
        // The init capture gives the lambda an ordinary reference, because some compilers do not
        // let a lambda capture a structured binding directly.
        EXPECT_EQ(code_of([&, &path = path] { restore_backup(home.repository(), home.paths(), path, password); }), code)
            << path;
    }
    EXPECT_EQ(code_of([&] { restore_backup(home.repository(), home.paths(), backup_file, "short"); }),
              "backup_password_too_short");
    EXPECT_EQ(testing::file_tree(dir.path()), before);
}

// A schema-5 database with one instructor in portable form, as an earlier
// release would have put it into a backup.
Bytes schema_5_image(const std::filesystem::path& path)
{
    storage::Connection connection = storage::Connection::open(path, 1000);
    // Runs the schema steps up to version 5 and no further, so the tables have that version's
    // columns. The INSERT below gives its values by position and depends on that order.
    storage::initialize_schema_to(connection, 5);
    // Writes a value as an SQL blob literal of the portable prefix and the clear text: "77" ends
    // in 3737 after the prefix's digits. An empty text still gives the prefix alone, which is how
    // an empty ledger number is told from an unprotected blob.
    auto portable = [](std::string_view clear) {
        const std::string value = std::string(PORTABLE_VALUE_PREFIX) + std::string(clear);
        return "x'" + to_hex(std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size())) + "'";
    };
    connection.execute("INSERT INTO instructors VALUES (7, " + portable("최가을") + ", " + portable("77") + ", " +
                       portable("2020-01-01") + ", " + portable("") + ", " + portable("L") +
                       ", 1, 'Art', 981, '2020-01-01', '2024-03-01', NULL, 1, 1, 'active', 'c', 'u');"
                       "INSERT INTO monthly_payments VALUES (3, 7, '2024-03', 100, 1, 1, 'c', 'u');");
    // Closed by hand because image_of_file opens the same path again and changes its journal mode,
    // which SQLite refuses while another connection has the file open in WAL mode.
    connection.close();
    return image_of_file(path);
}

TEST_F(BackupTest, EarlierSchemaIsMigratedAndItsVersionMustMatchTheMetadata)
{
    // One image goes into two containers that differ in the declared version alone. The mismatched
    // one is tried first and must be refused, so the later count of one instructor comes from the
    // matching one.
    const Bytes image = schema_5_image(dir / "v5.db");
    write_crafted_backup(dir / "v5.vrnbak", image, 5);
    write_crafted_backup(dir / "v5-says-8.vrnbak", image, 8);

    EXPECT_EQ(code_of([&] { restore_backup(home.repository(), home.paths(), dir / "v5-says-8.vrnbak", PASSWORD); }),
              "backup_payload_invalid");

    const RestoreResult restore = restore_backup(home.repository(), home.paths(), dir / "v5.vrnbak", PASSWORD);
    EXPECT_EQ(restore.source_schema_version, 5);
    EXPECT_EQ(restore.restored_schema_version, storage::SCHEMA_VERSION);
    const auto restored = home.instructors();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].first, (InstructorFields{"최가을", "77", "2020-01-01", "", "L"}));
    // The image stored 1. Migration does not set this number; protecting the row again for this
    // user does.
    EXPECT_EQ(restored[0].second, 2);
    // The 981 rule of the instructor rebuild has run.
    EXPECT_EQ(count(home.repository(), "SELECT count(*) AS n FROM instructors WHERE qualification_date IS NULL"), 1);
}

TEST_F(BackupTest, VersionEightBackupRestoresAndGainsTheInstructorIndexes)
{
    // A backup of today's register taken back to what version 8 wrote: the
    // same tables without the per-instructor indexes.
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    // Opened and decoded from a real backup, so that the fields are already portable and the image
    // differs from a genuine one just by the statements that follow.
    const Bytes plaintext = open_backup(platform::read_file(backup_file), PASSWORD);
    platform::write_new_file_synced(dir / "v8.db", decode_payload(plaintext).image);
    {
        storage::Connection connection = storage::Connection::open(dir / "v8.db", 1000);
        // The version stands in two places, the schema_metadata table and user_version. Both are
        // set to 8 so that they agree with each other and with the version given to
        // write_crafted_backup.
        connection.execute("DROP INDEX idx_monthly_payments_instructor; DROP INDEX idx_employment_notices_instructor;"
                           "DROP INDEX idx_industrial_notices_instructor;"
                           "DROP INDEX idx_manual_insurance_payments_instructor;"
                           "UPDATE schema_metadata SET value = '8'; PRAGMA user_version = 8;");
    }
    write_crafted_backup(dir / "v8.vrnbak", image_of_file(dir / "v8.db"), 8);

    const RestoreResult restore = restore_backup(home.repository(), home.paths(), dir / "v8.vrnbak", PASSWORD);
    EXPECT_EQ(restore.source_schema_version, 8);
    EXPECT_EQ(restore.restored_schema_version, storage::SCHEMA_VERSION);
    // In LIKE an underscore matches any one character and % any run. The count covers the four
    // indexes dropped above, which the migration has made again.
    EXPECT_EQ(count(home.repository(), "SELECT count(*) AS n FROM sqlite_schema WHERE name LIKE 'idx_%_instructor'"),
              4);
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size());
}

// Each file is sealed correctly and is wrong in its image alone. The codes tell the kinds apart:
// fields that are not portable, a file that is not a sound database of this program, and a schema
// version too new.
TEST_F(BackupTest, MalformedImagesAreRefusedBeforeAnythingChanges)
{
    // The live file holds fields protected for this user, not portable ones.
    const Bytes protected_image = image_of_file(home.paths().database);
    write_crafted_backup(dir / "protected.vrnbak", protected_image, storage::SCHEMA_VERSION);
    Bytes foreign_id = protected_image;
    // SQLite keeps application_id in the four bytes at offset 68. Turning over the bits of the
    // first is enough to make it another program's.
    foreign_id[68] ^= 0xFF; // application_id
    write_crafted_backup(dir / "foreign.vrnbak", foreign_id, storage::SCHEMA_VERSION);
    // A SQLite header has 100 bytes, so this image ends one short of it.
    write_crafted_backup(dir / "short.vrnbak", Bytes(protected_image.begin(), protected_image.begin() + 99),
                         storage::SCHEMA_VERSION);
    Bytes corrupt = protected_image;
    // The header stays whole, so the ids and version still read correctly and the damage has to be
    // found in the pages. With pages of 4096 bytes this is the start of the second.
    std::fill(corrupt.begin() + 4096, corrupt.begin() + 4200, 0xEE);
    write_crafted_backup(dir / "corrupt.vrnbak", corrupt, storage::SCHEMA_VERSION);
    Bytes later = protected_image;
    // Changing the last byte is enough while the version stays below 256 and the three bytes
    // before it are zero.
    later[63] = storage::SCHEMA_VERSION + 1; // user_version, the last of the four big-endian bytes at offset 60
    write_crafted_backup(dir / "later.vrnbak", later, storage::SCHEMA_VERSION);
    {
        platform::write_new_file_synced(dir / "dangling.db", protected_image);
        storage::Connection connection = storage::Connection::open(dir / "dangling.db", 1000);
        // No instructor 999 exists. This connection takes the row all the same, so the image is a
        // well-formed database whose one fault is the broken reference.
        connection.execute("INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, "
                           "employment_deduction, industrial_deduction, created_at, updated_at) "
                           "VALUES (999, '2025-01', 1, 0, 0, 'c', 'u')");
    }
    write_crafted_backup(dir / "dangling.vrnbak", image_of_file(dir / "dangling.db"), storage::SCHEMA_VERSION);
    const auto before = testing::file_tree(home.paths().root);

    const std::pair<const char*, const char*> cases[] = {
        {"protected.vrnbak", "backup_payload_invalid"}, {"foreign.vrnbak", "backup_database_invalid"},
        {"short.vrnbak", "backup_database_invalid"},    {"corrupt.vrnbak", "backup_database_invalid"},
        {"later.vrnbak", "backup_schema_unsupported"},  {"dangling.vrnbak", "backup_database_invalid"},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(code_of([&, &name = name] { restore_backup(home.repository(), home.paths(), dir / name, PASSWORD); }),
                  code)
            << name;
    EXPECT_EQ(testing::file_tree(home.paths().root), before);
}

// The temporary a restore is writing beside the database in `folder`.
std::filesystem::path temporary_in(const std::filesystem::path& folder)
{
    // A temporary is known by the dot its name begins with. This works from within a restore's
    // callback, once the file has been written and before it is moved or removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            return entry.path();
    // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with the
    // empty path returned below.
    ADD_FAILURE() << "no temporary beside the database";
    return {};
}

TEST_F(BackupTest, EveryKindOfDamageIsFoundInTheBackupsImageAndInTheWrittenFile)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    const Bytes plaintext = open_backup(platform::read_file(backup_file), PASSWORD);
    // The decoded payload is a temporary that is gone after this line. The span depends on the
    // image lying in plaintext, which must stay alive and unchanged as long as the span is used.
    const std::span<const std::uint8_t> genuine = decode_payload(plaintext).image;
    const std::pair<testing::Damage, std::string> cases[] = {
        {testing::Damage::page, "page"},
        {testing::Damage::index_entry, "index_entry"},
        {testing::Damage::foreign_key, "foreign_key"},
        {testing::Damage::check_constraint, "check_constraint"},
    };
    for (const auto& [damage, name] : cases) {
        const std::filesystem::path scratch = dir / (name + ".db");
        platform::write_new_file_synced(scratch, genuine);
        testing::damage_database(scratch, damage);
        // The damaged file is read as it is. Opening it first to change its journal mode, as
        // image_of_file does, could fail on the damage or write over it.
        write_crafted_backup(dir / (name + ".vrnbak"), platform::read_file(scratch), storage::SCHEMA_VERSION);
    }
    {
        // Only the comparison of index entries with their rows sees this one.
        storage::Connection damaged = storage::Connection::open(dir / "index_entry.db", 1000);
        auto quick = damaged.prepare("PRAGMA quick_check");
        ASSERT_TRUE(quick.step());
        EXPECT_EQ(quick.column_text("quick_check"), "ok");
    }

    // In the backup: refused before anything changes, the current database's copy included.
    const auto before = testing::file_tree(home.paths().root);
    for (const auto& [damage, name] : cases)
        EXPECT_EQ(code_of([&, &name = name] {
                      restore_backup(home.repository(), home.paths(), dir / (name + ".vrnbak"), PASSWORD);
                  }),
                  "backup_database_invalid")
            << name;
    EXPECT_EQ(testing::file_tree(home.paths().root), before);

    // In the written file: it must hold exactly the checked image, so any
    // damage is refused before the move, the temporary removed.
    for (const auto& [damage, name] : cases) {
        // The backup itself is genuine here. The damage is done to the temporary as its validation
        // begins, so the check of the image has already passed and the check of the file has to
        // find it.
        EXPECT_EQ(code_of([&, damage = damage] {
                      restore_backup(home.repository(), home.paths(), backup_file, PASSWORD, [&](RestoreStep step) {
                          if (step == RestoreStep::validate_temporary)
                              testing::damage_database(temporary_in(home.paths().data_dir), damage);
                      });
                  }),
                  "backup_database_invalid")
            << name;
    }
    const auto after = testing::file_tree(home.paths().root);
    EXPECT_EQ(after.count("data/data.db"), 1u);
    // The register is the same to the byte after four failed restores. Each stopped after the
    // current database was copied, which accounts for the four more files counted next.
    EXPECT_EQ(after.at("data/data.db"), before.at("data/data.db"));
    // What remains beside it are the copies kept, as after any failure that follows the build.
    EXPECT_EQ(after.size(), before.size() + std::size(cases));
}

TEST_F(BackupTest, OnlyThisVersionsSchemaIsRestored)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    const Bytes plaintext = open_backup(platform::read_file(backup_file), PASSWORD);
    const std::span<const std::uint8_t> genuine = decode_payload(plaintext).image;
    // The genuine image with one change to its schema.
    const auto crafted = [&](const std::string& name, const std::string& sql) {
        const std::filesystem::path scratch = dir / (name + ".db");
        platform::write_new_file_synced(scratch, genuine);
        {
            // Closed at the end of the block, before image_of_file opens the file again to fold in
            // its log.
            storage::Connection connection = storage::Connection::open(scratch, 1000);
            connection.execute(sql);
        }
        // Declared with the present version, which the image has too, so the schema's text remains
        // as the one ground for refusal.
        write_crafted_backup(dir / (name + ".vrnbak"), image_of_file(scratch), storage::SCHEMA_VERSION);
    };
    // Additions, a changed object under a known name and a weakened table are all covered, so
    // comparing names or counting objects would not be enough. The last case edits the stored text
    // of settings; its search string must match this version's spelling exactly, or the image
    // would stay genuine and be restored.
    const std::pair<std::string, std::string> cases[] = {
        // Would empty the payment lines while the restore rewrites the protected fields.
        {"trigger", "CREATE TRIGGER wipe AFTER UPDATE ON instructors BEGIN DELETE FROM monthly_payments; END"},
        {"own_trigger_changed", "DROP TRIGGER expense_rates_rate_immutable; "
                                "CREATE TRIGGER expense_rates_rate_immutable BEFORE UPDATE ON expense_rates "
                                "BEGIN SELECT 1; END"},
        {"view", "CREATE VIEW names AS SELECT name_encrypted FROM instructors"},
        {"index", "CREATE INDEX extra ON audit_events (detail_code)"},
        {"table", "CREATE TABLE extra (x INTEGER) STRICT"},
        {"column", "ALTER TABLE settings ADD COLUMN note TEXT"},
        {"dropped_check", "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                          "'CHECK (length(value) <= 2000)', '') WHERE name = 'settings'"},
    };
    for (const auto& [name, sql] : cases)
        crafted(name, sql);
    const auto before = testing::file_tree(home.paths().root);
    for (const auto& [name, sql] : cases)
        EXPECT_EQ(code_of([&, &name = name] {
                      restore_backup(home.repository(), home.paths(), dir / (name + ".vrnbak"), PASSWORD);
                  }),
                  "backup_database_invalid")
            << name;
    EXPECT_EQ(testing::file_tree(home.paths().root), before);
}

// All five fields are filled and differ from one another, so a field lost, or swapped with another
// during a migration, shows in the comparison.
const InstructorFields EARLIER_INSTRUCTOR{"한여름", "800808-1000000", "1980-08-08", "E-1", "I-1"};

// A database file as an earlier release left it at `version`, in its own
// spelling, with its rows; both instructors carry `fields`, each stored as
// `stored` makes it.
void write_earlier_release_database(const std::filesystem::path& path, int version,
                                    const std::function<Bytes(const std::string&)>& stored, int encryption_version,
                                    const std::vector<std::string>& changes = {})
{
    storage::Connection connection = storage::Connection::open(path, 1000);
    // With a rollback journal the finished file is complete on its own once the connection closes,
    // so a caller can read its bytes without going through image_of_file.
    connection.execute("PRAGMA journal_mode = DELETE");
    for (const std::string& sql : orvane::testing::earlier_release_schema(version))
        connection.execute(sql);
    for (const std::string& sql : orvane::testing::earlier_release_rows(version))
        connection.execute(sql);
    // There is no WHERE, so each instructor gets the same fields. That is why one test can look at
    // the first restored row and another at the second.
    connection
        .prepare("UPDATE instructors SET name_encrypted = ?1, resident_number_encrypted = ?2, "
                 "birth_date_encrypted = ?3, employment_worker_ledger_no_encrypted = ?4, "
                 "industrial_worker_ledger_no_encrypted = ?5, encryption_version = ?6")
        .bind(1, stored(EARLIER_INSTRUCTOR.name))
        .bind(2, stored(EARLIER_INSTRUCTOR.resident_number))
        .bind(3, stored(EARLIER_INSTRUCTOR.birth_date))
        .bind(4, stored(EARLIER_INSTRUCTOR.employment_ledger))
        .bind(5, stored(EARLIER_INSTRUCTOR.industrial_ledger))
        .bind(6, encryption_version)
        .run();
    // Run last, after the rows are in place and updated. The trigger that wipes payment lines on
    // an update of instructors would otherwise fire here, and the image would have lost them
    // before the restore.
    for (const std::string& sql : changes)
        connection.execute(sql);
}

Bytes portable_value(const std::string& clear)
{
    const std::string value = std::string(PORTABLE_VALUE_PREFIX) + clear;
    return Bytes(value.begin(), value.end());
}

// The content of a database without the tables that a backup, a restore
// and the first use of the field key write to with times of their own.
std::string content_but_history(const std::filesystem::path& database)
{
    std::string content = testing::database_content(database);
    for (const std::string table : {"[audit_events]", "[backup_history]", "[settings]"}) {
        // Each table's part begins with its name in brackets at the start of a line and runs to
        // the next such line. In "[a]\n1\n[settings]\n2\n[z]\n3\n" the part starts at 6 and the
        // next break is at 18, so 13 characters go and "[a]\n1\n[z]\n3\n" is left. The last table
        // is cut to the end. Each of the three must be present, as erase throws for a position
        // that was not found.
        const std::size_t start = content.find(table);
        const std::size_t end = content.find("\n[", start + 1);
        content.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }
    return content;
}

// The parameter is the schema version of the earlier release. Each run starts from the fixture's
// register, which is then the one restored over.
class EarlierReleaseTest : public BackupTest, public ::testing::WithParamInterface<int> {};

TEST_P(EarlierReleaseTest, ItsRegisterBacksUpAndRestoresWithItsDataAndSoDoItsBackups)
{
    const int version = GetParam();
    // Its register, upgraded at start, backed up and restored over another.
    DataFolder earlier(dir / "earlier", 0x11, 2);
    // The database is written directly to its path and not through create, so its folder has to be
    // made first.
    storage::ensure_directories(earlier.paths());
    // The register is written by hand, before it has any key to check against.
    const storage::DataProtector& protector = earlier.repository().unchecked_protector();
    write_earlier_release_database(
        earlier.paths().database, version, [&](const std::string& clear) { return protector.protect(clear); },
        protector.version());
    // The upgrade to the present schema happens here, and it also brings in the key check, which a
    // register written by hand does not have yet.
    earlier.repository().initialize();
    create_backup(earlier.repository(), backup_file, PASSWORD, FAST);
    const RestoreResult restore = restore_backup(home.repository(), home.paths(), backup_file, PASSWORD);
    EXPECT_EQ(restore.restored_schema_version, storage::SCHEMA_VERSION);
    // The contents can be compared with the protected bytes included because home and earlier
    // share key 0x11 and version 2, and UserProtector gives the same bytes for the same text. With
    // another key the instructor rows would differ.
    EXPECT_EQ(content_but_history(home.paths().database), content_but_history(earlier.paths().database));
    EXPECT_EQ(home.repository().get_setting("organization_name"), "학교");
    const auto restored = home.instructors();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1].first, EARLIER_INSTRUCTOR);

    // A backup that release made: its image in its spelling, migrated and
    // rewritten while it is restored.
    write_earlier_release_database(dir / "image.db", version, portable_value, 1);
    write_crafted_backup(dir / "earlier.vrnbak", platform::read_file(dir / "image.db"), version);
    // Here key and version both differ from those above, so reading the fields back shows that
    // they were protected for this folder during the restore.
    DataFolder elsewhere(dir / "elsewhere", 0x22, 1);
    EXPECT_EQ(restore_backup(elsewhere.repository(), elsewhere.paths(), dir / "earlier.vrnbak", PASSWORD)
                  .restored_schema_version,
              storage::SCHEMA_VERSION);
    const auto restored_elsewhere = elsewhere.instructors();
    ASSERT_EQ(restored_elsewhere.size(), 2u);
    EXPECT_EQ(restored_elsewhere[0].first, EARLIER_INSTRUCTOR);
    EXPECT_EQ(count(elsewhere.repository(), "SELECT count(*) AS n FROM monthly_payments"), 2);
    EXPECT_EQ(count(elsewhere.repository(), "SELECT count(*) AS n FROM employment_notices"), 1);
    // What it restored is a register like any other of this build: it backs up again.
    create_backup(elsewhere.repository(), dir / "again.vrnbak", PASSWORD, FAST);
}

// The end of the range is left out, so these are versions 1 to 8. The generator names each case
// after its version, so a failure tells which release it concerns.
INSTANTIATE_TEST_SUITE_P(Versions, EarlierReleaseTest, ::testing::Range(1, 9),
                         [](const auto& info) { return "version_" + std::to_string(info.param); });

TEST_F(BackupTest, BackupsAlreadyMadeOfAnUpgradedEarlierRegisterRestore)
{
    // What such a backup holds: the register brought to this version by the
    // steps alone, in the earlier spelling.
    write_earlier_release_database(dir / "upgraded.db", 8, portable_value, 1);
    {
        storage::Connection connection = storage::Connection::open(dir / "upgraded.db", 1000);
        // Runs the upgrade steps directly on the file, without a repository. The result has the
        // present version number, so the container is declared with it and the restore does not
        // see an earlier one.
        storage::initialize_schema_to(connection, storage::SCHEMA_VERSION);
    }
    write_crafted_backup(dir / "upgraded.vrnbak", image_of_file(dir / "upgraded.db"), storage::SCHEMA_VERSION);
    restore_backup(home.repository(), home.paths(), dir / "upgraded.vrnbak", PASSWORD);
    const auto restored = home.instructors();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0].first, EARLIER_INSTRUCTOR);
}

// The changes of the previous schema test, made to a version 8 register in its own spelling, with
// one more: a trigger that is missing. The search text for the dropped check has no spaces here
// because that release wrote it so.
TEST_F(BackupTest, AnEarlierReleasesBackupWithAnythingOfItsOwnIsRefused)
{
    const std::pair<std::string, std::string> cases[] = {
        {"trigger", "CREATE TRIGGER wipe AFTER UPDATE ON instructors BEGIN DELETE FROM monthly_payments; END"},
        {"own_trigger_changed", "DROP TRIGGER expense_rates_rate_immutable; "
                                "CREATE TRIGGER expense_rates_rate_immutable BEFORE UPDATE ON expense_rates "
                                "BEGIN SELECT 1; END"},
        {"view", "CREATE VIEW names AS SELECT name_encrypted FROM instructors"},
        {"index", "CREATE INDEX extra ON audit_events (detail_code)"},
        {"table", "CREATE TABLE extra (x INTEGER) STRICT"},
        {"column", "ALTER TABLE settings ADD COLUMN note TEXT"},
        {"dropped_check", "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                          "'CHECK(length(value)<=2000)', '') WHERE name = 'settings'"},
        {"dropped_trigger", "DROP TRIGGER expense_rates_used_delete_protected"},
    };
    for (const auto& [name, sql] : cases) {
        // Version 8 both in the file and in the declared metadata, so the versions agree and just
        // the one change can cause the refusal.
        write_earlier_release_database(dir / (name + ".db"), 8, portable_value, 1, {sql});
        write_crafted_backup(dir / (name + ".vrnbak"), image_of_file(dir / (name + ".db")), 8);
    }
    const auto before = testing::file_tree(home.paths().root);
    for (const auto& [name, sql] : cases)
        EXPECT_EQ(code_of([&, &name = name] {
                      restore_backup(home.repository(), home.paths(), dir / (name + ".vrnbak"), PASSWORD);
                  }),
                  "backup_database_invalid")
            << name;
    EXPECT_EQ(testing::file_tree(home.paths().root), before);
}

// Creation refuses the register with the code that a restore would give for such an image. No file
// and no history row may remain, since either would suggest a usable backup.
TEST_F(BackupTest, ABackupItsRestoreWouldRefuseIsNeverReportedMade)
{
    for (const std::string sql :
         {"CREATE VIEW names AS SELECT name_encrypted FROM instructors", "CREATE TABLE extra (x INTEGER) STRICT"}) {
        {
            storage::Connection connection = home.repository().connect();
            connection.execute(sql);
        }
        EXPECT_EQ(code_of([&] { create_backup(home.repository(), backup_file, PASSWORD, FAST); }),
                  "backup_database_invalid")
            << sql;
        EXPECT_FALSE(std::filesystem::exists(backup_file));
        EXPECT_EQ(count(home.repository(), "SELECT count(*) AS n FROM backup_history"), 0);
        storage::Connection connection = home.repository().connect();
        // Drops whichever of the two this round made, so that the second round is refused for its
        // table and not for the view.
        connection.execute("DROP VIEW IF EXISTS names; DROP TABLE IF EXISTS extra");
    }
}

// Takes the step at which the restore fails. What is expected depends on where that step lies
// relative to the copy and the move, so the assertions compare steps by their order in the enum.
class RestoreFaultTest : public BackupTest, public ::testing::WithParamInterface<RestoreStep> {};

TEST_P(RestoreFaultTest, AFailureAtAnyStepLeavesTheFormerDatabase)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    // Added after the backup, so that the former register and the backup differ. The count at the
    // end then shows which of the two is in place.
    home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    const std::string content_before = testing::database_content(home.paths().database);
    const Bytes bytes_before = platform::read_file(home.paths().database);

    const RestoreStep failing = GetParam();
    std::string code;
    try {
        restore_backup(home.repository(), home.paths(), backup_file, PASSWORD, [&](RestoreStep step) {
            // Thrown as the step begins, before its work. Failing at keep_copy therefore leaves no
            // copy, and failing at move leaves the file where it was.
            if (step == failing)
                throw platform::FileError("injected_failure");
        });
        ADD_FAILURE() << "the restore went through";
    } catch (const BackupError& error) {
        code = error.code();
    } catch (const platform::FileError&) {
        code = "passed through";
    }
    // Errors in these two steps reach the caller unchanged. From write_temporary on they come out
    // as a BackupError with the code for a failed restore, although the same FileError was thrown.
    const bool before_replacement = failing == RestoreStep::build_image || failing == RestoreStep::keep_copy;
    EXPECT_EQ(code, before_replacement ? "passed through" : "backup_restore_failed");

    EXPECT_EQ(testing::database_content(home.paths().database), content_before);
    // Up to the move the file has not been touched, so its bytes must be equal. After it the
    // former register is written back by the rollback, which promises the same content but not the
    // same layout.
    if (failing <= RestoreStep::move) {
        EXPECT_EQ(platform::read_file(home.paths().database), bytes_before);
    }
    // No temporary file anywhere: only the database and, once it was made, the kept copy.
    const auto files = testing::file_tree(home.paths().root);
    EXPECT_EQ(files.count("data/data.db"), 1u);
    // The kept copy exists from write_temporary on, so a failure there or later leaves two files,
    // and one at build_image or keep_copy leaves just the database.
    EXPECT_EQ(files.size(), failing >= RestoreStep::write_temporary ? 2u : 1u);
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, RestoreFaultTest,
                         ::testing::Values(RestoreStep::build_image, RestoreStep::keep_copy,
                                           RestoreStep::write_temporary, RestoreStep::validate_temporary,
                                           RestoreStep::move, RestoreStep::initialize, RestoreStep::audit));

// The move is done when this failure comes, so a rollback is due, and it is made impossible on
// purpose. The distinct code tells the caller that the register is not back in its place, and the
// kept copy is then where the former data is.
TEST_F(BackupTest, AFailedRollbackSaysSoAndTheKeptCopyHoldsTheFormerDatabase)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    const std::string before = testing::database_content(home.paths().database);
    const std::filesystem::path database = home.paths().database;
    EXPECT_EQ(code_of([&] {
                  restore_backup(home.repository(), home.paths(), backup_file, PASSWORD, [&](RestoreStep step) {
                      if (step != RestoreStep::initialize)
                          return;
                      // A folder in the database's place: neither the step nor the rollback can write there.
                      std::filesystem::remove(database);
                      // A non-empty folder cannot be replaced by a file, so writing the former
                      // database back fails as well.
                      std::filesystem::create_directories(database / "occupied");
                      throw std::runtime_error("injected_failure");
                  });
              }),
              "backup_restore_rollback_failed");
    const auto kept = testing::file_tree(home.paths().backups_dir);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::database_content(home.paths().backups_dir / kept.begin()->first), before);
}

TEST_F(BackupTest, AWrittenFileThatCannotBeSyncedFailsTheRestoreAndReplacesNothing)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    const Bytes bytes_before = platform::read_file(home.paths().database);
    // Gone before its sync and its check start: both fail, and the sync, the earlier step, is told.
    EXPECT_EQ(code_of([&] {
                  restore_backup(home.repository(), home.paths(), backup_file, PASSWORD, [&](RestoreStep step) {
                      // The file is gone, not altered, and the code differs accordingly: a failed
                      // restore here, an invalid database when the same step met a damaged file.
                      if (step == RestoreStep::validate_temporary)
                          std::filesystem::remove(temporary_in(home.paths().data_dir));
                  });
              }),
              "backup_restore_failed");
    EXPECT_EQ(platform::read_file(home.paths().database), bytes_before);
    const auto files = testing::file_tree(home.paths().root);
    EXPECT_EQ(files.count("data/data.db"), 1u);
    EXPECT_EQ(files.size(), 2u) << "the database and the kept copy, no temporary";
}

// With no former register there is nothing to put back or to keep, so undoing means removing what
// was written. The first step fails before the move and the other two after it, when the new
// database is already in place.
TEST_F(BackupTest, AFailedRestoreOnAFreshMachineLeavesNoDatabase)
{
    create_backup(home.repository(), backup_file, PASSWORD, FAST);
    for (const RestoreStep failing : {RestoreStep::validate_temporary, RestoreStep::initialize, RestoreStep::audit}) {
        // Each round uses the same folder. It counts as fresh again because the round before has
        // been checked to leave no file in it.
        DataFolder fresh(dir / "fresh", 0x33, 1);
        EXPECT_EQ(code_of([&] {
                      restore_backup(fresh.repository(), fresh.paths(), backup_file, PASSWORD, [&](RestoreStep step) {
                          if (step == failing)
                              throw std::runtime_error("injected_failure");
                      });
                  }),
                  "backup_restore_failed");
        EXPECT_EQ(testing::file_tree(fresh.paths().root).size(), 0u) << static_cast<int>(failing);
    }
}

} // namespace
} // namespace orvane::backup
