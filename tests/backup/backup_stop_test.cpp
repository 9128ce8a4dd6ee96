#include "backup/backup.h"
#include "backup/backup_crypto.h"
#include "backup/restore_point_return.h"
#include "backup_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orvane::backup {
namespace {

using testing::DataFolder;
using testing::SAMPLE_INSTRUCTORS;

constexpr std::int64_t FAST = MIN_PBKDF2_ITERATIONS;
const std::string PASSWORD = "백업 암호 2025";

std::int64_t audit_rows(const storage::InsuranceRepository& repository)
{
    storage::Connection connection = repository.connect();
    auto statement = connection.prepare("SELECT count(*) AS n FROM audit_events");
    statement.step();
    return statement.column_int("n");
}

// Every file under `root` but the register's -wal and -shm. Those are
// SQLite's own: two connections that close at once (a restore's point and
// the copy it keeps, both read from the register) can each leave them for
// the other, empty, and the register's content is compared on its own.
std::map<std::filesystem::path, Bytes> files_under(const std::filesystem::path& root)
{
    std::map<std::filesystem::path, Bytes> files = testing::file_tree(root);
    std::erase_if(files, [](const auto& file) {
        const std::string name = file.first.filename().string();
        return name.ends_with(".db-wal") || name.ends_with(".db-shm");
    });
    return files;
}

// Asks the work to stop as the step `stop_at` begins, and keeps the count
// shown at the start of each step.
struct StopAt {
    explicit StopAt(std::size_t stop_at)
        : progress([this, stop_at](std::size_t step) {
              seen.emplace_back(progress.done(), progress.total());
              if (step == stop_at)
                  progress.cancel();
          })
    {
    }

    std::vector<std::pair<std::size_t, std::size_t>> seen;
    Progress progress;
};

// The counts seen at the first `begun` steps of work of `count` steps.
std::vector<std::pair<std::size_t, std::size_t>> first_steps(std::size_t begun, std::size_t count)
{
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    for (std::size_t step = 0; step < begun; ++step)
        steps.emplace_back(step, count);
    return steps;
}

// A register that keeps restore points, with a backup of it and a change
// made since. Its points are rotated down to the newest operation's, so
// that a point made and rotated in by a stopped operation shows.
class StopTest : public ::testing::Test {
  protected:
    orvane::testing::TempDir dir;
    DataFolder home{dir / "home", 0x11, 2};
    std::shared_ptr<const storage::RestorePoints> points = std::make_shared<const storage::RestorePoints>(
        dir / "points",
        storage::RestorePointLimits{.operation_points = 1, .days = 0, .weeks = 0, .months = 0, .min_free_bytes = 0});
    storage::InsuranceRepository repository{home.paths().database, std::make_shared<testing::UserProtector>(0x11, 2),
                                            points};
    std::filesystem::path backup_file = dir / "out" / "backup.vrnbak";

    void SetUp() override
    {
        home.create(SAMPLE_INSTRUCTORS, "하늘초등학교");
        create_backup(repository, backup_file, PASSWORD, FAST);
        home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
    }
};

TEST_F(StopTest, ABackupStopsAtEveryStepBeforeItsMoveLeavingNothingAndFinishesOnceMoving)
{
    constexpr auto steps = static_cast<std::size_t>(BackupStage::count);
    for (std::size_t stop_at = 0; stop_at < steps; ++stop_at) {
        SCOPED_TRACE(stop_at);
        const std::filesystem::path output = dir / "new" / "backup.vrnbak";
        const auto before = files_under(dir.path());
        const std::int64_t audit_before = audit_rows(repository);
        StopAt stop(stop_at);
        if (stop_at < static_cast<std::size_t>(BackupStage::finish)) {
            EXPECT_THROW(create_backup(repository, output, PASSWORD, FAST, &stop.progress), WorkStopped);
            // No file, no temporary, no record of a backup: the folder made
            // for it is all there is.
            std::error_code not_empty;
            std::filesystem::remove(output.parent_path(), not_empty);
            EXPECT_FALSE(not_empty);
            EXPECT_EQ(files_under(dir.path()), before);
            EXPECT_EQ(audit_rows(repository), audit_before);
            EXPECT_EQ(stop.seen, first_steps(stop_at + 1, steps));
        } else {
            // Asked once the move has begun: ignored.
            const BackupResult made = create_backup(repository, output, PASSWORD, FAST, &stop.progress);
            EXPECT_TRUE(std::filesystem::exists(made.output_path));
            EXPECT_EQ(audit_rows(repository), audit_before + 1);
            EXPECT_EQ(stop.seen, first_steps(steps, steps));
        }
    }
}

TEST_F(StopTest, ARestoreStopsAtEveryStepBeforeTheReplacementChangingNothing)
{
    constexpr auto steps = static_cast<std::size_t>(RestoreStage::count);
    points->make(home.paths().database, storage::RestorePointCause::daily, repository.now());
    const std::string content_before = testing::database_content(home.paths().database);
    for (std::size_t stop_at = 0; stop_at < static_cast<std::size_t>(RestoreStage::replace); ++stop_at) {
        SCOPED_TRACE(stop_at);
        const auto before = files_under(dir.path());
        const std::int64_t audit_before = audit_rows(repository);
        StopAt stop(stop_at);
        EXPECT_THROW(restore_backup(repository, home.paths(), backup_file, PASSWORD, {}, &stop.progress), WorkStopped);
        // The register as it was; no kept copy, no temporary, the points
        // as they were.
        EXPECT_EQ(files_under(dir.path()), before);
        EXPECT_EQ(testing::database_content(home.paths().database), content_before);
        EXPECT_EQ(audit_rows(repository), audit_before);
        EXPECT_EQ(stop.seen, first_steps(stop_at + 1, steps));
    }
    StopAt late(static_cast<std::size_t>(RestoreStage::replace));
    const RestoreResult restored = restore_backup(repository, home.paths(), backup_file, PASSWORD, {}, &late.progress);
    EXPECT_TRUE(restored.preserved_database);
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size());
    // The restore's own point, rotated in.
    ASSERT_EQ(points->list().size(), 1u);
    EXPECT_EQ(points->list().front().cause, storage::RestorePointCause::backup_restore);
    EXPECT_EQ(late.seen, first_steps(steps, steps));
}

TEST_F(StopTest, GoingBackStopsBeforeTheReplacementChangingNothing)
{
    const storage::RestorePoint point =
        points->make(home.paths().database, storage::RestorePointCause::daily, repository.now());
    home.add_instructor({"이다음", "000202-4000000", "2000-02-02", "", ""});
    const std::string content_before = testing::database_content(home.paths().database);
    constexpr auto steps = static_cast<std::size_t>(ReturnStage::count);
    for (std::size_t stop_at = 0; stop_at < static_cast<std::size_t>(ReturnStage::replace); ++stop_at) {
        SCOPED_TRACE(stop_at);
        const auto before = files_under(dir.path());
        const std::int64_t audit_before = audit_rows(repository);
        StopAt stop(stop_at);
        EXPECT_THROW(return_to_restore_point(repository, point, {}, &stop.progress), WorkStopped);
        EXPECT_EQ(files_under(dir.path()), before);
        EXPECT_EQ(testing::database_content(home.paths().database), content_before);
        EXPECT_EQ(audit_rows(repository), audit_before);
        EXPECT_EQ(stop.seen, first_steps(stop_at + 1, steps));
    }
    StopAt late(static_cast<std::size_t>(ReturnStage::replace));
    return_to_restore_point(repository, point, {}, &late.progress);
    EXPECT_EQ(home.instructors().size(), SAMPLE_INSTRUCTORS.size() + 1);
    ASSERT_EQ(points->list().size(), 1u);
    EXPECT_EQ(points->list().front().cause, storage::RestorePointCause::restore_point_return);
    EXPECT_EQ(late.seen, first_steps(steps, steps));
}

} // namespace
} // namespace orvane::backup
