// Checks the backup container and the launch-lock file against an independent
// implementation (tests/interop/backup_peer.py) run with the system Python.

#include "backup/app_lock.h"
#include "backup/backup_crypto.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace orvane::backup {
namespace {

const std::string PASSWORD = "백업 암호 for 2025";

// Runs the peer with `password` on its standard input and returns its exit status.
int run_peer(const std::string& arguments, const std::string& password)
{
    const char* source = std::getenv("ORVANE_SOURCE_DIR");
    const std::string command =
        "/usr/bin/python3 '" + std::string(source ? source : ".") + "/tests/interop/backup_peer.py' " + arguments;
    // A peer that fails before reading its input must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr)
        return -1;
    std::fwrite(password.data(), 1, password.size(), pipe);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

TEST(BackupInterop, PeerOpensOurContainerAndWeOpenThePeers)
{
    testing::TempDir dir;
    const Bytes payload = platform::random_bytes(100000);

    platform::write_new_file_synced(dir / "ours.vrnbak", seal_backup(payload, PASSWORD, 10000));
    ASSERT_EQ(run_peer("open " + quoted(dir / "ours.vrnbak") + " " + quoted(dir / "opened"), PASSWORD), 0);
    EXPECT_EQ(platform::read_file(dir / "opened"), payload);

    platform::write_new_file_synced(dir / "payload", payload);
    ASSERT_EQ(run_peer("seal " + quoted(dir / "payload") + " 12345 " + quoted(dir / "theirs.vrnbak"), PASSWORD), 0);
    EXPECT_EQ(open_backup(platform::read_file(dir / "theirs.vrnbak"), PASSWORD), payload);
}

TEST(BackupInterop, PeerRecomputesTheLockVerifier)
{
    testing::TempDir dir;
    const AppLockStore store(dir / "app-lock.json");
    store.set_password("잠금암호", 10000);
    EXPECT_EQ(run_peer("lock-verify " + quoted(store.path()), "잠금암호"), 0);
    EXPECT_EQ(run_peer("lock-verify " + quoted(store.path()), "잠금암호!"), 1);
}

} // namespace
} // namespace orvane::backup
