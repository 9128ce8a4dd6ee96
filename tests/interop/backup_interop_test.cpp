// Checks the backup container and the launch-lock file against an independent
// implementation (tests/interop/backup_peer.py) run with the system Python.

#include "backup/app_lock.h"
#include "backup/backup_crypto.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "support/python_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::backup {
namespace {

const std::string PASSWORD = "백업 암호 for 2025";

// Runs the peer with `password` on its standard input and returns its exit status.
int run_peer(const std::vector<std::string>& arguments, const std::string& password)
{
    return orvane::testing::run_python_script("backup_peer.py", arguments, password);
}

using orvane::testing::python_path;

TEST(BackupInterop, PeerOpensOurContainerAndWeOpenThePeers)
{
    testing::TempDir dir;
    const Bytes payload = platform::random_bytes(100000);

    platform::write_new_file_synced(dir / "ours.vrnbak", seal_backup(payload, PASSWORD, 10000));
    ASSERT_EQ(run_peer({"open", python_path(dir / "ours.vrnbak"), python_path(dir / "opened")}, PASSWORD), 0);
    EXPECT_EQ(platform::read_file(dir / "opened"), payload);

    platform::write_new_file_synced(dir / "payload", payload);
    ASSERT_EQ(run_peer({"seal", python_path(dir / "payload"), "12345", python_path(dir / "theirs.vrnbak")}, PASSWORD),
              0);
    EXPECT_EQ(open_backup(platform::read_file(dir / "theirs.vrnbak"), PASSWORD), payload);
}

TEST(BackupInterop, PeerRecomputesTheLockVerifier)
{
    testing::TempDir dir;
    const AppLockStore store(dir / "app-lock.json");
    store.set_password("잠금암호", 10000);
    EXPECT_EQ(run_peer({"lock-verify", python_path(store.path())}, "잠금암호"), 0);
    EXPECT_EQ(run_peer({"lock-verify", python_path(store.path())}, "잠금암호!"), 1);
}

} // namespace
} // namespace orvane::backup
