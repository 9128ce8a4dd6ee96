/*
 * Checks that a lock file admits one holder at a time, between processes and within one, and that
 * the lock is free again after its holder goes out of scope or is killed. Forked children try the
 * same path as the parent and report through their exit status or a pipe. A lock taken by a
 * probing child ends with that child, so probing does not disturb later checks.
 */
#include "platform/instance_lock.h"

#include "platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// Whether a separate process could take the lock (its exit status says).
bool another_process_acquires(const std::filesystem::path& lock_file)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(InstanceLock::try_acquire(lock_file) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that died from a signal counts as not having taken the lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLock, OneHolderAtATimeAcrossProcessesAndWithinOne)
{
    testing::TempDir dir;
    const auto lock_file = dir / "orvane.lock";
    {
        // With the umask cleared, the 0600 checked below must come from the lock code itself.
        const mode_t previous = ::umask(0);
        std::optional<InstanceLock> held = InstanceLock::try_acquire(lock_file);
        ::umask(previous);
        ASSERT_TRUE(held);
        struct stat info {};
        ASSERT_EQ(::stat(lock_file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600U);

        // Record locks owned by a process would grant this second request, so the lock has to tell
        // separate opens apart.
        EXPECT_FALSE(InstanceLock::try_acquire(lock_file)) << "a second open in the same process";
        EXPECT_FALSE(another_process_acquires(lock_file));

        // Moving the lock keeps it held.
        InstanceLock moved = std::move(*held);
        // Destroys the moved-from object, which must not release the lock that moved now holds.
        held.reset();
        EXPECT_FALSE(another_process_acquires(lock_file));
    }
    EXPECT_TRUE(another_process_acquires(lock_file)) << "released with its holder";
    EXPECT_THROW(InstanceLock::try_acquire(dir / "missing" / "orvane.lock"), FileError);
}

TEST(InstanceLock, AKilledHolderLeavesNoStaleLock)
{
    testing::TempDir dir;
    const auto lock_file = dir / "orvane.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        // The lock stays in scope through the pause, so the child holds it until it is killed.
        const auto lock = InstanceLock::try_acquire(lock_file);
        const char byte = lock ? 'y' : 'n';
        (void)::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child has tried the lock, so the kill cannot come too early. With the
    // parent's write end closed, a child that dies first makes the read return 0 instead of
    // hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 'y');
    EXPECT_FALSE(InstanceLock::try_acquire(lock_file));
    // SIGKILL runs no destructor, so only the system can free the lock. The wait that follows
    // makes sure the process is gone before the next attempt.
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(InstanceLock::try_acquire(lock_file));
}

} // namespace
} // namespace orvane::platform
