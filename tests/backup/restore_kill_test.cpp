// A restore killed at any moment must leave a database that opens, is intact,
// and is wholly the former one or wholly the restored one.

#include "backup/backup.h"

#include "backup/backup_crypto.h"
#include "backup/restore_point_return.h"
#include "backup_fixture.h"
#include "storage/data_folder.h"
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

// Both backups are sealed with this one password, so the loop can restore either file.
const std::string PASSWORD = "kill-test password";

// The forked child restores the two backups in turn without end, and the parent kills it after a
// random delay, then opens the same database itself. All eight trials run on one folder, so each
// later trial starts from whatever the kill before it left behind.
TEST(RestoreKill, AKilledRestoreLeavesTheOldOrTheNewDatabase)
{
    orvane::testing::TempDir dir;
    DataFolder home(dir / "home", 0x44, 1);
    home.create(SAMPLE_INSTRUCTORS, "A");
    // This backup must be written before the next two changes: it holds the two sample instructors
    // under the name A, while the second holds one instructor more under the name B.
    create_backup(home.repository(), dir / "a.vrnbak", PASSWORD, MIN_PBKDF2_ITERATIONS);
    home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    home.repository().set_setting("organization_name", "B");
    create_backup(home.repository(), dir / "b.vrnbak", PASSWORD, MIN_PBKDF2_ITERATIONS);
    // Which organisation goes with how many instructors: a mixture of the two would show.
    const std::map<std::string, std::size_t> expected = {{"A", 2}, {"B", 3}};

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(5, 400);
    for (int trial = 0; trial < 8; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // Alternating the files makes successive restores change the content, so a kill
                // has two different states to fall between.
                for (;;) {
                    restore_backup(home.repository(), home.paths(), dir / "a.vrnbak", PASSWORD);
                    restore_backup(home.repository(), home.paths(), dir / "b.vrnbak", PASSWORD);
                }
            } catch (...) {
                // _exit ends the child without flushing the buffers or running the exit handlers
                // it copied from the parent. Letting the exception pass would carry the child on
                // into the test framework.
                _exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child first makes sure it is dead and its file locks are gone before the
        // parent opens the database. A child that left by _exit(1) is not WIFSIGNALED, so a
        // restore that threw fails the trial.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the restore loop stopped by itself in trial " << trial;

        {
            storage::Connection connection = home.repository().connect();
            auto integrity = connection.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(integrity.step());
            EXPECT_EQ(integrity.column_text("integrity_check"), "ok") << "trial " << trial;
        }
        EXPECT_EQ(home.repository().schema_version(), storage::SCHEMA_VERSION);
        // A missing name becomes an empty string, which is not a key of the map, so the ASSERT
        // stops the test before at() could throw.
        const std::string organization = home.repository().get_setting("organization_name").value_or("");
        ASSERT_EQ(expected.count(organization), 1u) << "trial " << trial;
        EXPECT_EQ(home.instructors().size(), expected.at(organization)) << "trial " << trial;
    }
}

// Making points and going back, killed at any moment: the register is whole
// and one of the states, every point listed is a whole database, and the
// copy cut short is never listed and is gone after the next start.
TEST(RestoreKill, AKilledPointOrReturnIsNeverListedHalfMade)
{
    orvane::testing::TempDir dir;
    const auto protector = std::make_shared<testing::UserProtector>(0x45, 1);
    DataFolder home(dir / "home", protector);
    home.create(SAMPLE_INSTRUCTORS, "A");
    // The loop goes back to a and b in all eight trials, so both must stay however many points
    // pile up; the limits are set far beyond that.
    const storage::InsuranceRepository repository(
        home.paths().database, protector,
        std::make_shared<const storage::RestorePoints>(
            home.paths().restore_points_dir(),
            storage::RestorePointLimits{.operation_points = 100000, .database_multiple = 100000, .min_free_bytes = 0}));
    // Taken while the name is still A; b is taken after the change, so the two points differ in
    // it.
    const storage::RestorePoint a = repository.make_restore_point(storage::RestorePointCause::daily).value();
    repository.set_setting("organization_name", "B");
    const storage::RestorePoint b = repository.make_restore_point(storage::RestorePointCause::data_reset).value();

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(5, 300);
    for (int trial = 0; trial < 8; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (;;) {
                    return_to_restore_point(repository, a);
                    return_to_restore_point(repository, b);
                }
            } catch (...) {
                _exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the loop stopped by itself in trial " << trial;

        // The list is checked before the folder is claimed again, so a copy cut short has to be
        // missing from it without any clearing up.
        for (const storage::RestorePoint& point : repository.restore_points()->list()) {
            storage::Connection copy = storage::Connection::open(point.path, storage::BUSY_TIMEOUT_MS);
            auto check = copy.prepare("PRAGMA quick_check");
            ASSERT_TRUE(check.step());
            EXPECT_EQ(check.column_text("quick_check"), "ok") << "trial " << trial;
        }
        {
            // Claiming the folder stands for the next start, and must come before the directory is
            // read, since half-made copies are gone only after it. The lock is released at the end
            // of the block, so the next trial can claim it again.
            const std::optional<platform::InstanceLock> lock = storage::claim_data_folder(home.paths());
            ASSERT_TRUE(lock);
        }
        // Points, and SQLite's companions of the points this test opened.
        for (const auto& entry : std::filesystem::directory_iterator(home.paths().restore_points_dir())) {
            // SQLite adds -wal, -shm or -journal to a database's file name, so such files contain
            // .db- and are let through.
            const bool whole = storage::parse_restore_point_name(entry.path().filename()).has_value() ||
                               entry.path().filename().string().find(".db-") != std::string::npos;
            EXPECT_TRUE(whole) << entry.path().filename() << " left in trial " << trial;
        }
        const std::string organization = repository.get_setting("organization_name").value_or("");
        EXPECT_TRUE(organization == "A" || organization == "B") << "trial " << trial;
    }
}

} // namespace
} // namespace orvane::backup
