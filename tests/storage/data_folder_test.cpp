/*
 * Tests who may claim the data folder and which permissions its database gets, each time in a
 * temporary directory. The first test keeps one claim alive in an optional, plants half-written
 * files and shows that a second claim is refused and removes nothing until the first one is
 * released. The second opens a repository with the umask cleared and reads the mode bits of the
 * database and its side files, then widens the database by hand and initializes again.
 */
#include "storage/data_folder.h"

#include "platform/files.h"
#include "storage/repository.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane::storage {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

#ifndef _WIN32
// The mask 07777 drops the file type bits from st_mode, so a regular file with owner read and
// write compares equal to 0600.
mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}
#endif

TEST(DataFolder, OnlyTheHolderOfTheLockClearsOrphanedTemporaries)
{
    orvane::testing::TempDir dir;
    const AppDataPaths paths = resolve_app_data_paths(dir.path());
    std::optional<platform::InstanceLock> first = claim_data_folder(paths);
    ASSERT_TRUE(first);

    // Temporaries of a running program, then of one that was killed.
    const fs::path orphans[] = {
        platform::temporary_sibling(paths.database),
        paths.data_dir / ".data.db.0123456789abcdef0123456789abcdef.restore.tmp",
        platform::temporary_sibling(paths.backups_dir / "pre_restore_20250101_000000_01234567.db"),
        paths.data_dir / "app-lock.json.tmp",
    };
    for (const auto& path : orphans)
        write_text(path, "partial");
    write_text(paths.database, "kept");
    write_text(paths.backups_dir / "mine.vrnbak", "kept");

    EXPECT_FALSE(claim_data_folder(paths)) << "a second program on the same folder";
    for (const auto& path : orphans)
        EXPECT_TRUE(fs::exists(path)) << "removed while their writer runs: " << path;

    // Resetting the optional gives up the lock, so the next claim succeeds and does the clearing
    // that the refused one had to leave undone.
    first.reset();
    EXPECT_TRUE(claim_data_folder(paths));
    for (const auto& path : orphans)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(paths.database));
    EXPECT_TRUE(fs::exists(paths.backups_dir / "mine.vrnbak"));
}

// File modes and the umask are POSIX.
#ifndef _WIN32
TEST(DataFolder, TheDatabaseAndItsJournalFilesAreOwnerOnlyWhateverTheUmask)
{
    orvane::testing::TempDir dir;
    const AppDataPaths paths = resolve_app_data_paths(dir.path());
    // The umask belongs to the whole process, so the old value is kept and put back once the modes
    // are read.
    const mode_t previous = ::umask(0);
    ensure_directories(paths);
    const InsuranceRepository repository(paths.database, testing::reversible_protector());
    repository.initialize();
    {
        // SQLite removes the -wal and -shm files when the last connection closes, so the modes are
        // read while this one is open.
        Connection open = repository.connect();
        open.execute("CREATE TEMP TABLE t (x)");
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(mode_of(paths.database.string() + suffix), 0600U) << suffix;
    }
    ::umask(previous);

    // A database an earlier release left readable by others is narrowed at the next start.
    ::chmod(paths.database.c_str(), 0644);
    repository.initialize();
    EXPECT_EQ(mode_of(paths.database), 0600U);
}
#endif

} // namespace
} // namespace orvane::storage
