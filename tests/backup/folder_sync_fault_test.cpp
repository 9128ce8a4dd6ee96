// Runs with every folder sync failing (tests/support/fail_folder_sync): a
// move that went through is done, and backup, restore and the launch lock
// say so instead of reporting that nothing changed.

#include "backup/app_lock.h"
#include "backup/backup.h"
#include "backup/backup_crypto.h"
#include "backup_fixture.h"
#include "platform/files.h"
#include "storage/sqlite.h"

#include <gtest/gtest.h>

namespace orvane::backup {
namespace {

using testing::DataFolder;
using testing::SAMPLE_INSTRUCTORS;

const std::string PASSWORD = "백업 암호 2025";
// The lowest iteration count allowed keeps key derivation cheap, since the backup test derives
// keys several times.
constexpr std::int64_t FAST = MIN_PBKDF2_ITERATIONS;

class FolderSyncFault : public ::testing::Test {
  protected:
    orvane::testing::TempDir dir;
    // Declared after dir because its path is built from it; members are destroyed in reverse, so
    // home goes before the folder it lives in.
    DataFolder home{dir / "home", 0x11, 2};

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so the backup test cannot pass on a
        // run where folder syncs succeed.
        ASSERT_THROW(platform::sync_directory(dir.path()), platform::FileError) << "run without the preloaded fault";
        home.create(SAMPLE_INSTRUCTORS, "하늘초등학교");
    }
};

TEST_F(FolderSyncFault, AMoveThatWentThroughSaysItsFolderWasNotSynced)
{
    const auto target = dir / "a.bin";
    const Bytes data{'n', 'e', 'w'};
    // The failed sync comes back as a return value, not an exception, and the new bytes must still
    // be readable at the target.
    EXPECT_EQ(platform::write_file_atomically(target, data, platform::Placement::replace_existing),
              platform::MoveDurability::folder_sync_failed);
    EXPECT_EQ(platform::read_file(target), data);
}

TEST_F(FolderSyncFault, BackupRestoreAndLaunchLockTreatTheMoveAsDone)
{
    const auto backup_file = dir / "out" / "backup.vrnbak";
    const BackupResult backup = create_backup(home.repository(), backup_file, PASSWORD, FAST);
    EXPECT_TRUE(std::filesystem::is_regular_file(backup.output_path));
    EXPECT_TRUE(home.repository().has_completed_backup());

    // Added after the backup, so a restore that changed nothing would leave one instructor more
    // than SAMPLE_INSTRUCTORS and fail the size check below.
    home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    const RestoreResult restore = restore_backup(home.repository(), home.paths(), backup_file, PASSWORD);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(restore.preserved_database);
    EXPECT_TRUE(std::filesystem::is_regular_file(*restore.preserved_database));
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size());
    storage::Connection connection = home.repository().connect();
    // The highest id is the newest event, so the restore must be the last thing recorded in the
    // database now in place.
    auto last = connection.prepare("SELECT event_type FROM audit_events ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(last.step());
    EXPECT_EQ(last.column_text("event_type"), "backup_restored");

    const AppLockStore lock(home.paths().app_lock());
    lock.set_password("1234", FAST);
    EXPECT_TRUE(lock.verify("1234"));
}

} // namespace
} // namespace orvane::backup
