/*
 * Exercises the file layer on real files in temporary folders: whole-file reads and writes, moves,
 * permissions, cleanup and the mapping of system errors. The recurring path is to write a
 * temporary sibling, sync it and move it to its final name, after which the tests look at the
 * target's content and mode and count what is left in the folder. The umask belongs to the whole
 * process, so a scope guard restores it. Checks that need competing processes or another user run
 * in child processes, whose exit codes carry the result.
 */
#include "platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

Bytes bytes_of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Uses a plain stream, so fixtures do not depend on the code under test and take their mode from
// the umask. The stream is a temporary object, destroyed at the end of the statement, so the file
// is flushed and closed before the caller goes on.
void write_plain(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Files, WriteNewFileCreatesAndReadsBack)
{
    testing::TempDir dir;
    const auto target = dir / "a.bin";
    Bytes payload(200000);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // Truncated to eight bits: index 37 gives 259, stored as 3. As 7 is odd, each full run of
        // 256 bytes holds every byte value once, so a stop at a null byte or a newline conversion
        // would show.
        payload[i] = static_cast<std::uint8_t>(i * 7);
    }
    write_new_file_synced(target, payload);
    EXPECT_EQ(read_file(target), payload);

    // An empty payload must still create the file, since reading a missing one throws.
    write_new_file_synced(dir / "empty", {});
    EXPECT_TRUE(read_file(dir / "empty").empty());
}

TEST(Files, WriteNewFileRefusesExistingAndLeavesIt)
{
    testing::TempDir dir;
    const auto target = dir / "a.bin";
    write_plain(target, "original");
    EXPECT_THROW(write_new_file_synced(target, bytes_of("new")), FileExistsError);
    // Read after the throw to show that the refusal came before any truncation.
    EXPECT_EQ(read_file(target), bytes_of("original"));
}

TEST(Files, WriteNewFileInMissingFolderFailsWithoutLeftovers)
{
    testing::TempDir dir;
    EXPECT_THROW(write_new_file_synced(dir / "missing" / "a.bin", bytes_of("x")), FileError);
    // Also shows that the missing parent folder was not created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Files, OwnerOnlyFilesAreUnreadableByOthers)
{
    testing::TempDir dir;
    write_new_file_synced(dir / "key", bytes_of("secret"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST(Files, ReadFileOfMissingOrFolderFails)
{
    testing::TempDir dir;
    EXPECT_THROW(read_file(dir / "missing"), FileError);
    // Linux lets a folder be opened for reading, so a successful open does not prove that there is
    // a file to read.
    EXPECT_THROW(read_file(dir.path()), FileError);
}

TEST(Files, ReadFileRefusesAFileOverItsBound)
{
    testing::TempDir dir;
    write_plain(dir / "f", "12345");
    // The bound is inclusive: five bytes pass a limit of 5, and a limit of 4 throws instead of
    // returning the first four.
    EXPECT_EQ(read_file(dir / "f", 5), bytes_of("12345"));
    EXPECT_THROW(read_file(dir / "f", 4), FileError);
}

TEST(Files, ReplaceFileSwapsContentInOneStep)
{
    testing::TempDir dir;
    const auto target = dir / "book.xlsx";
    write_plain(target, "old");
    // The temporary lies in the target's own folder because a rename can be atomic only within one
    // file system.
    const auto temp = temporary_sibling(target);
    write_new_file_synced(temp, bytes_of("new"));
    replace_file(temp, target);
    EXPECT_EQ(read_file(target), bytes_of("new"));
    EXPECT_FALSE(std::filesystem::exists(temp));

    // Also when nothing was there before.
    const auto fresh = dir / "fresh.xlsx";
    const auto temp2 = temporary_sibling(fresh);
    write_new_file_synced(temp2, bytes_of("first"));
    replace_file(temp2, fresh);
    EXPECT_EQ(read_file(fresh), bytes_of("first"));
    EXPECT_THROW(replace_file(dir / "missing", fresh), FileError);
}

TEST(Files, MoveNoReplaceRefusesExistingTarget)
{
    testing::TempDir dir;
    write_plain(dir / "from", "from");
    write_plain(dir / "to", "to");
    EXPECT_THROW(move_file_no_replace(dir / "from", dir / "to"), FileExistsError);
    // A refused move must leave the source too, so that the caller still has its data.
    EXPECT_EQ(read_file(dir / "from"), bytes_of("from"));
    EXPECT_EQ(read_file(dir / "to"), bytes_of("to"));

    move_file_no_replace(dir / "from", dir / "free");
    EXPECT_EQ(read_file(dir / "free"), bytes_of("from"));
    EXPECT_FALSE(std::filesystem::exists(dir / "from"));
}

// Eight processes race to move their own temporary to one name. A child exits with 0 if it claimed
// the name, 1 if it found the name taken, and 2 if anything else went wrong.
TEST(Files, MoveNoReplaceHasOneWinnerAcrossProcesses)
{
    testing::TempDir dir;
    const auto target = dir / "claimed";
    constexpr int CONTENDERS = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < CONTENDERS; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child has to leave through _exit; returning would run the rest of the test program,
        // destructors included, in a second process.
        if (pid == 0) {
            // Stays 2 unless an expected outcome is reached, so an exception swallowed below still
            // fails the test in the parent.
            int status = 2;
            try {
                const auto temp = temporary_sibling(target);
                write_new_file_synced(temp, bytes_of(std::to_string(i)));
                try {
                    move_file_no_replace(temp, target);
                    status = 0;
                } catch (const FileExistsError&) {
                    // A refused move leaves the temporary behind, and the final count of one entry
                    // depends on each loser deleting its own.
                    std::filesystem::remove(temp);
                    status = 1;
                }
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    int winners = 0;
    // Waiting starts only after the last fork, so the children can overlap.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit status, so this comes before WEXITSTATUS is used.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2);
        winners += WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    EXPECT_EQ(winners, 1);
    // Only the claimed file is left: every loser removed its temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, TemporarySiblingIsHiddenBesideTargetAndUnique)
{
    // This folder is not created here, so naming a temporary must not depend on it.
    const std::filesystem::path target = "/some/folder/report.xlsx";
    std::set<std::filesystem::path> seen;
    for (int i = 0; i < 20; ++i) {
        const auto temp = temporary_sibling(target);
        EXPECT_EQ(temp.parent_path(), target.parent_path());
        const auto name = temp.filename().string();
        EXPECT_TRUE(name.starts_with(".report.xlsx."));
        EXPECT_TRUE(name.ends_with(".tmp"));
        // The prefix has 13 characters, the unique part 16 and ".tmp" 4, which makes 33.
        EXPECT_EQ(name.size(), std::string(".report.xlsx.").size() + 16 + 4);
        seen.insert(temp);
    }
    EXPECT_EQ(seen.size(), 20U);
}

// Sets the process umask for the scope.
class ScopedUmask {
  public:
    // ::umask returns the mask it replaces, so one call both sets the new mask and yields the one
    // to restore.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    // A copy would restore the old mask a second time, perhaps in the middle of another scope.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

// The mask 07777 keeps the set-ID and sticky bits, so an unexpected special bit also breaks a
// comparison with 0600. If stat fails, the failure is recorded and the zeroed struct gives 0.
mode_t mode_of(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Counts direct entries, hidden ones included, so a forgotten temporary with its leading dot is
// seen. A subfolder counts as one, whatever it holds.
std::size_t entries_in(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(Files, WholeFileWritesAreOwnerOnlyWhateverTheUmask)
{
    // Mask 0 removes no bits, while 0277 takes even the owner's write bit: a file created with
    // 0600 would end up as 0400. Getting 0600 under all three therefore needs more than the mode
    // given at creation.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        testing::TempDir dir;
        const auto target = dir / "a.bin";
        // Under mask 0 this file gets mode 0666, so a replacement that kept the old mode would
        // fail the check below.
        write_plain(target, "old");
        EXPECT_EQ(write_file_atomically(target, bytes_of("new"), Placement::replace_existing), MoveDurability::synced);
        EXPECT_EQ(read_file(target), bytes_of("new"));
        EXPECT_EQ(mode_of(target), 0600U);

        write_new_file_synced(dir / "b.bin", bytes_of("b"));
        EXPECT_EQ(mode_of(dir / "b.bin"), 0600U);

        create_private_folders(dir / "x" / "y");
        // x is made only on the way to y, yet it has to be private as well.
        EXPECT_EQ(mode_of(dir / "x"), 0700U);
        EXPECT_EQ(mode_of(dir / "x" / "y"), 0700U);
        // These are a.bin, b.bin and x; a fourth entry would be a leftover.
        EXPECT_EQ(entries_in(dir.path()), 3U);
    }
}

TEST(Files, KeepExistingLeavesTheTargetAndNoTemporary)
{
    testing::TempDir dir;
    const auto target = dir / "backup.vrnbak";
    write_plain(target, "first");
    EXPECT_THROW(write_file_atomically(target, bytes_of("second"), Placement::keep_existing), FileExistsError);
    EXPECT_EQ(read_file(target), bytes_of("first"));
    // Nothing may remain beside the target even though the call threw.
    EXPECT_EQ(entries_in(dir.path()), 1U);

    EXPECT_EQ(write_file_atomically(dir / "fresh", bytes_of("x"), Placement::keep_existing), MoveDurability::synced);
    EXPECT_EQ(read_file(dir / "fresh"), bytes_of("x"));
}

// Covers three life cycles: written and dropped, written unsynced and then sealed and moved, and
// filled by other code before sealing and moving. The first needs its inner block, because the
// count after it relies on the destructor having run.
TEST(Files, StagedFileIsRemovedUnlessMovedAndSealsWhatOthersWrote)
{
    testing::TempDir dir;
    const auto target = dir / "book.xlsx";
    {
        StagedFile staged(target);
        staged.write(bytes_of("never moved"));
        EXPECT_TRUE(std::filesystem::exists(staged.path()));
    }
    EXPECT_EQ(entries_in(dir.path()), 0U);

    {
        // Written now, synced later: exclusive and the user's alone all the same.
        StagedFile unsynced(target);
        unsynced.write_unsynced(bytes_of("synced later"));
        EXPECT_EQ(mode_of(unsynced.path()), 0600U);
        EXPECT_THROW(unsynced.write_unsynced(bytes_of("again")), FileExistsError);
        // Read back while the sync runs.
        std::future<void> sealing = std::async(std::launch::async, [&unsynced] { unsynced.seal_written(); });
        EXPECT_EQ(unsynced.read_back(), bytes_of("synced later"));
        // Waits for the sealing thread and rethrows its failure here, so the move cannot start
        // before the sync has ended.
        sealing.get();
        unsynced.move_into_place(Placement::replace_existing);
        EXPECT_EQ(read_file(target), bytes_of("synced later"));
    }

    StagedFile staged(target);
    // Another library writes the temporary with the umask's mode.
    write_plain(staged.path(), "written elsewhere");
    ::chmod(staged.path().c_str(), 0644);
    staged.seal_written();
    staged.move_into_place(Placement::replace_existing);
    EXPECT_EQ(read_file(target), bytes_of("written elsewhere"));
    // The file was 0644 after the chmod, so sealing and moving must have narrowed it.
    EXPECT_EQ(mode_of(target), 0600U);
    // The staged object is still alive here, so the move itself must have taken the temporary
    // away.
    EXPECT_EQ(entries_in(dir.path()), 1U);
}

TEST(Files, RestrictToOwnerNarrowsExistingFilesAndFolders)
{
    testing::TempDir dir;
    write_plain(dir / "data.db", "db");
    ::chmod((dir / "data.db").c_str(), 0644);
    std::filesystem::create_directory(dir / "backups");
    ::chmod((dir / "backups").c_str(), 0755);
    restrict_to_owner(dir / "data.db");
    restrict_to_owner(dir / "backups");
    // A missing path is accepted quietly, so callers need not check for it first.
    EXPECT_NO_THROW(restrict_to_owner(dir / "missing"));
    EXPECT_EQ(mode_of(dir / "data.db"), 0600U);
    // A folder keeps the execute bit, without which its owner could not enter it.
    EXPECT_EQ(mode_of(dir / "backups"), 0700U);
}

TEST(Files, OrphanedTemporariesOfOurNamingAreRemovedAndNothingElse)
{
    testing::TempDir dir;
    // The first name comes from the generator itself, so changing the naming without the matcher
    // fails here. The second has 32 hex digits and an extra ".restore" part, the third a non-ASCII
    // stem.
    const std::vector<std::string> ours = {
        temporary_sibling(dir / "data.db").filename().string(),
        ".data.db.0123456789abcdef0123456789abcdef.restore.tmp",
        ".월보수.xlsx.0123456789abcdef.tmp",
    };
    // Near misses: no leading dot, no hex part, uppercase digits, only four digits, or no file
    // name before the digits.
    const std::vector<std::string> others = {
        "data.db",     "keep.tmp", ".data.db.0123456789ABCDEF.tmp", ".data.db.0123.tmp", ".0123456789abcdef.tmp",
        "data.db-wal",
    };
    for (const auto& name : ours) {
        EXPECT_TRUE(is_temporary_sibling_name(name)) << name;
        write_plain(dir / name, "x");
    }
    for (const auto& name : others) {
        EXPECT_FALSE(is_temporary_sibling_name(name)) << name;
        write_plain(dir / name, "x");
    }
    // A folder of that shape is not a file we wrote.
    std::filesystem::create_directory(dir / ".x.fedcba9876543210.tmp");

    remove_orphaned_temporaries(dir.path());
    for (const auto& name : ours) {
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    // The six other files and the folder make seven.
    EXPECT_EQ(entries_in(dir.path()), others.size() + 1);
    EXPECT_NO_THROW(remove_orphaned_temporaries(dir / "missing"));
}

// The system's errors for a full disk and a folder that cannot be written
// are the disk's faults; the rest are the file layer's own failures.
TEST(Files, DiskFaultsOfSystemErrors)
{
    struct Case {
        int error;
        std::optional<DiskFault> fault;
    };
    const Case cases[] = {
        {ENOSPC, DiskFault::full},
        {EDQUOT, DiskFault::full},
        {EFBIG, DiskFault::full},
        {EROFS, DiskFault::not_writable},
        {EACCES, DiskFault::not_writable},
        {EPERM, DiskFault::not_writable},
        {EIO, std::nullopt},
        {ENOENT, std::nullopt},
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disk_fault_of(c.error), c.fault) << c.error;
        // The overload for std::error_code must agree with the one for plain error numbers,
        // including 0, which is no error.
        EXPECT_EQ(disk_fault_of(std::error_code(c.error, std::generic_category())), c.fault) << c.error;
    }
}

// A folder this user may not write: as root, whom permissions never stop,
// the write runs in a child that has become another user.
TEST(Files, AFolderThatCannotBeWrittenIsADiskError)
{
    testing::TempDir dir;
    const auto folder = dir / "locked";
    // The modes set below let another user pass through the parent (0755) and enter this folder,
    // but not write in it (0555).
    std::filesystem::create_directories(folder);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    // The block runs in a child process, so changing the user and exiting leave the test runner
    // alone. Exit code 0 is the expected fault, 2 a failed change of user, 3 a DiskError with
    // another fault, and 4 a write that succeeded or threw something else.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                std::_Exit(2);
            try {
                write_file_atomically(folder / "out.bin", bytes_of("x"), Placement::replace_existing);
            } catch (const DiskError& error) {
                std::_Exit(error.fault() == DiskFault::not_writable ? 0 : 3);
            } catch (...) {
            }
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Files, SyncDirectoryAndProcessId)
{
    testing::TempDir dir;
    // A sync has no effect that a test can observe, so only success and failure are checked.
    EXPECT_NO_THROW(sync_directory(dir.path()));
    EXPECT_THROW(sync_directory(dir / "missing"), FileError);
    EXPECT_EQ(current_process_id(), static_cast<long>(::getpid()));
}

} // namespace
} // namespace orvane::platform
