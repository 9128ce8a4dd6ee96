// A restore killed at any moment must leave a database that opens, is intact,
// and is wholly the former one or wholly the restored one.

#include "backup/backup.h"

#include "backup/backup_crypto.h"
#include "backup_fixture.h"
#include "storage/schema.h"
#include "storage/sqlite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvane::backup {
namespace {

using testing::DataFolder;
using testing::SAMPLE_INSTRUCTORS;

const std::string PASSWORD = "kill-test password";

// The trials share one data folder, so each starts from whatever the previous kill left behind,
// and damage that a later open could not repair would show up in a following trial.
TEST(RestoreKill, AKilledRestoreLeavesTheOldOrTheNewDatabase)
{
    orvane::testing::TempDir dir;
    DataFolder home(dir / "home", 0x44, 1);
    home.create(SAMPLE_INSTRUCTORS, "A");
    // The iteration count is the minimum constant because key derivation runs again in each
    // restore; the shorter it is, the more restores fit between two kills.
    create_backup(home.repository(), dir / "a.vrnbak", PASSWORD, MIN_PBKDF2_ITERATIONS);
    home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    home.repository().set_setting("organization_name", "B");
    create_backup(home.repository(), dir / "b.vrnbak", PASSWORD, MIN_PBKDF2_ITERATIONS);
    // Which organisation goes with how many instructors: a mixture of the two would show.
    const std::map<std::string, std::size_t> expected = {{"A", 2}, {"B", 3}};

    // A fresh seed makes the kill moments differ from run to run, anywhere from 5 to 400 ms after
    // the fork.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(5, 400);
    for (int trial = 0; trial < 8; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must never return into the test framework. It loops until killed, and a
        // failing restore leaves through _exit, which skips the destructors and exit handlers it
        // shares with the parent.
        if (child == 0) {
            try {
                for (;;) {
                    restore_backup(home.repository(), home.paths(), dir / "a.vrnbak", PASSWORD);
                    restore_backup(home.repository(), home.paths(), dir / "b.vrnbak", PASSWORD);
                }
            } catch (...) {
                _exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // An exit through _exit(1) is not a signal death, so a restore that threw is reported here
        // instead of passing as a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the restore loop stopped by itself in trial " << trial;

        {
            // The statement and connection close at the end of this block, before the next fork,
            // because an open SQLite connection must not be carried into a child.
            storage::Connection connection = home.repository().connect();
            auto integrity = connection.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(integrity.step());
            EXPECT_EQ(integrity.column_text("integrity_check"), "ok") << "trial " << trial;
        }
        EXPECT_EQ(home.repository().schema_version(), storage::SCHEMA_VERSION);
        const std::string organization = home.repository().get_setting("organization_name").value_or("");
        // This has to be an ASSERT, since at() below would throw for a name the map lacks.
        ASSERT_EQ(expected.count(organization), 1u) << "trial " << trial;
        EXPECT_EQ(home.instructors().size(), expected.at(organization)) << "trial " << trial;
    }
}

} // namespace
} // namespace orvane::backup
