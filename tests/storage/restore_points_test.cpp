/*
 * Exercises restore points, which are copies of the database file kept in a folder, with the time,
 * sequence, cause and schema version written in the file name. The fixture owns a temporary
 * directory with an initialized repository and hands out stores over one shared "points" folder.
 * The clock is a plain value passed to each call, so the tests move now_ forward to play days or
 * operations and then compare what list() still returns. Others open the copies themselves, race
 * two threads, or put half-written and misplaced files in the way.
 */
#include "storage/restore_points.h"

#include "common/dates.h"
#include "platform/files.h"
#include "storage/data_folder.h"
#include "storage/repository.h"
#include "storage/test_protector.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <optional>
#include <set>
#include <thread>

namespace orvane::storage {
namespace {

using namespace std::chrono;

// Noon of a local calendar day, whatever the machine's time zone.
SystemTime local_noon(const Date& date)
{
    // std::tm counts years from 1900 and months from zero, so 30 June 2026 is stored as 126, 5 and
    // 30.
    std::tm local{};
    local.tm_year = static_cast<int>(date.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    local.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies on that day. A fixed 0
    // could move noon by an hour.
    local.tm_isdst = -1;
    return time_point_cast<milliseconds>(system_clock::from_time_t(std::mktime(&local)));
}

// Takes the day in local time, since the expected days are local too. The UTC day can differ: at
// UTC+13, local noon is 23:00 UTC of the day before.
std::string local_day_of(const RestorePoint& point)
{
    return format_date(local_date_time(time_point_cast<seconds>(point.made_at)).date);
}

class RestorePointsTest : public ::testing::Test {
  protected:
    RestorePointsTest() : repository_(dir_ / "data.db", testing::reversible_protector()) { repository_.initialize(); }

    // The default limits are wide enough that size and free space remove nothing, which leaves the
    // counting and calendar rules to be tested alone. Each call builds a new store over the same
    // folder, so a second store sees the points of the first.
    RestorePoints points(RestorePointLimits limits = {.database_multiple = 1000, .min_free_bytes = 0}) const
    {
        return RestorePoints(dir_ / "points", limits);
    }

    // Reduces the listed points to their local days. Several points of one day collapse into one
    // entry, so this tells which days survive, not how many files do.
    std::set<std::string> kept_days(const RestorePoints& store) const
    {
        std::set<std::string> days;
        for (const RestorePoint& point : store.list())
            days.insert(local_day_of(point));
        return days;
    }

    // Has to stay declared before repository_: members are built in this order and the
    // repository's path comes from this directory. They are destroyed in reverse, so the
    // repository goes before its directory does.
    orvane::testing::TempDir dir_;
    InsuranceRepository repository_;
    SystemTime now_ = local_noon(Date{year{2026}, June, day{30}});
};

TEST(RestorePointNameTest, RecordsWhenWhatAndWhichSchema)
{
    // The milliseconds matter here: the file name keeps them as .345 and parsing must give back
    // the same instant, while made_at_text() stops at whole seconds.
    const SystemTime made_at{sys_days{year{2027} / January / 4} + hours(19) + minutes(50) + seconds(12) +
                             milliseconds(345)};
    const std::string name = restore_point_file_name(made_at, 2, RestorePointCause::employment_notice_approval, 9);
    EXPECT_EQ(name, "20270104T195012.345Z_02_employment_notice_approval_v9.db");
    const std::optional<RestorePoint> parsed = parse_restore_point_name(name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->made_at, made_at);
    EXPECT_EQ(parsed->sequence, 2);
    EXPECT_EQ(parsed->cause, RestorePointCause::employment_notice_approval);
    EXPECT_EQ(parsed->schema_version, 9);
    EXPECT_EQ(parsed->made_at_text(), "2027-01-04T19:50:12+00:00");

    // Each name breaks one rule: a temporary's suffix, the same with a leading dot, an unknown
    // cause, month 13, a sequence of one digit instead of two, a version without digits, and a
    // file that is no point.
    for (const char* other : {"20270104T195012.345Z_02_employment_notice_approval_v9.db.0123456789abcdef.tmp",
                              ".20270104T195012.345Z_02_employment_notice_approval_v9.db.0123456789abcdef.tmp",
                              "20270104T195012.345Z_02_something_else_v9.db", "20271304T195012.345Z_02_daily_v9.db",
                              "20270104T195012.345Z_2_daily_v9.db", "20270104T195012.345Z_02_daily_v.db", "data.db"})
        EXPECT_FALSE(parse_restore_point_name(other)) << other;
}

TEST_F(RestorePointsTest, APointIsAConsistentCopyListedNewestFirst)
{
    const RestorePoints store = points();
    // Both points get the same now_, with a setting written between them, so their times tie while
    // their contents differ.
    const RestorePoint first = store.make(repository_.database_path(), RestorePointCause::daily, now_);
    repository_.set_setting("organization_name", "한빛초");
    const RestorePoint second = store.make(repository_.database_path(), RestorePointCause::data_reset, now_);

    // Anything else in the folder is not a point.
    platform::write_new_file_synced(dir_ / "points" / "메모.txt", Bytes{1});
    const std::vector<RestorePoint> listed = store.list();
    ASSERT_EQ(listed.size(), 2u);
    // Made in the same millisecond: the sequence orders them.
    EXPECT_EQ(listed[0].path, second.path);
    EXPECT_EQ(listed[0].sequence, 2);
    EXPECT_EQ(listed[1].path, first.path);
    EXPECT_EQ(listed[0].size, std::filesystem::file_size(second.path));
    EXPECT_EQ(listed[0].schema_version, repository_.schema_version());

    // initialize() is not called on the copies, so these reads rest on the tables the copy itself
    // brought along. The first point was made before the setting was written and must not know it.
    const InsuranceRepository before(first.path, testing::reversible_protector());
    EXPECT_EQ(before.get_setting("organization_name"), std::nullopt);
    const InsuranceRepository after(second.path, testing::reversible_protector());
    EXPECT_EQ(after.get_setting("organization_name"), "한빛초");
}

TEST_F(RestorePointsTest, APointOfTheWalRegisterOpensAsAPlainFileAndNothingBesideIt)
{
    const RestorePoint point = points().make(repository_.database_path(), RestorePointCause::daily, now_);
    const Bytes bytes = platform::read_file(point.path);
    // The SQLite header fills the first 100 bytes, so this guards the two reads below.
    ASSERT_GT(bytes.size(), 100u);
    // In the SQLite header, offsets 18 and 19 hold the write and read versions: 1 stands for a
    // rollback journal and 2 for WAL. A copy still marked 2 would make a reader create -wal and
    // -shm files beside it.
    EXPECT_EQ(bytes[18], 1) << "write version";
    EXPECT_EQ(bytes[19], 1) << "read version";
    {
        // As a SQLite tool opens it: a plain connection that reads.
        Connection opened = Connection::open(point.path, BUSY_TIMEOUT_MS);
        auto mode = opened.prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode.step());
        EXPECT_EQ(mode.column_text("journal_mode"), "delete");
        // quick_check returns a single row reading "ok" when it finds nothing wrong, so one step
        // is enough.
        auto check = opened.prepare("PRAGMA quick_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.column_text("quick_check"), "ok");
    }
    // Looked for only after the block above has closed its connection, so that what remains is
    // what an ordinary reader would leave behind.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path companion = point.path;
        companion += suffix;
        EXPECT_FALSE(std::filesystem::exists(companion)) << suffix;
    }
}

TEST_F(RestorePointsTest, PointsMadeAtOnceInOneMillisecondTakeSequencesOfTheirOwn)
{
    const RestorePoints store = points();
    // Two threads need not collide on a given try, so the race is run four times. Moving the clock
    // a minute each round gives a new millisecond, where the sequences start again at 1.
    for (int round = 0; round < 4; ++round) {
        // The day's point on the start check's thread, an operation's on another.
        now_ += minutes(1);
        // A shared future, not std::latch: mingw's GCC 12 latch can miss its
        // wake-up and leave both threads waiting.
        std::promise<void> go;
        const std::shared_future<void> start = go.get_future().share();
        // Each thread writes only the slot of its own index and the slots are read after both
        // joins, so no lock is needed.
        std::optional<RestorePoint> made[2];
        std::string failed[2];
        const auto make = [&](int i, RestorePointCause cause) {
            start.wait();
            try {
                // An exception leaving a thread's function would end the whole process, so the
                // error's code is kept and printed by the assertion after the joins.
                made[i] = store.make(repository_.database_path(), cause, now_);
            } catch (const RestorePointError& error) {
                failed[i] = error.code();
            }
        };
        std::thread daily(make, 0, RestorePointCause::daily);
        std::thread operation(make, 1, RestorePointCause::backup_restore);
        go.set_value();
        daily.join();
        operation.join();
        ASSERT_TRUE(made[0] && made[1]) << failed[0] << failed[1];
        EXPECT_EQ(made[0]->made_at, made[1]->made_at);
        // Which thread comes first is open, so the sequences are compared as a set. If both took
        // 1, the set would be {1} and the test would fail.
        EXPECT_EQ(std::set({made[0]->sequence, made[1]->sequence}), std::set({1, 2})) << "round " << round;
    }
}

TEST_F(RestorePointsTest, KeepsOneADayAWeekAndAMonthFromDailyPoints)
{
    const RestorePoints store = points();
    const Date last{year{2026}, June, day{30}}; // a Tuesday
    // Counts down so that time runs forward, from 26 May 2025 to 30 June 2026: 401 days with one
    // point each.
    for (int back = 400; back >= 0; --back) {
        now_ = local_noon(Date{sys_days(last) - days(back)});
        ASSERT_TRUE(store.make_daily_if_due(repository_.database_path(), now_));
        // Later starts the same day make none.
        ASSERT_FALSE(store.make_daily_if_due(repository_.database_path(), now_));
    }
    // Three groups should remain: the last 14 days, the Mondays of the last 8 weeks and the firsts
    // of the last 12 months. They overlap, since 22 and 29 June are already among the days and 1
    // June is a Monday, so only six Mondays and eleven firsts are added.
    std::set<std::string> expected;
    for (int day = 17; day <= 30; ++day)
        expected.insert("2026-06-" + std::to_string(day));
    for (const char* monday : {"2026-06-15", "2026-06-08", "2026-06-01", "2026-05-25", "2026-05-18", "2026-05-11"})
        expected.insert(monday);
    for (const char* first : {"2025-07-01", "2025-08-01", "2025-09-01", "2025-10-01", "2025-11-01", "2025-12-01",
                              "2026-01-01", "2026-02-01", "2026-03-01", "2026-04-01", "2026-05-01"})
        expected.insert(first);
    EXPECT_EQ(kept_days(store), expected);
}

TEST_F(RestorePointsTest, KeepsTheLastTwentyOperationPoints)
{
    const RestorePoints store = points();
    std::vector<std::filesystem::path> made;
    for (int i = 0; i < 25; ++i) {
        // Starting at noon, 25 steps of a minute end at 12:25, so all the points fall on one local
        // day.
        now_ += minutes(1);
        made.push_back(
            store.make(repository_.database_path(), RestorePointCause::employment_notice_approval, now_).path);
    }
    std::vector<std::filesystem::path> listed;
    for (const RestorePoint& point : store.list())
        listed.push_back(point.path);
    // The newest twenty, and the day's first point.
    std::vector<std::filesystem::path> expected(made.rbegin(), made.rbegin() + 20);
    // Reverse iteration gives newest first, as list() does, so the day's first point belongs at
    // the end. Of made[0] to made[24], entries 5 to 24 and 0 remain, 21 in all.
    expected.push_back(made.front());
    EXPECT_EQ(listed, expected);
}

// An event whose own point the rotation removed reaches no point, never an
// older one of its cause that outlived it as its day's first: going back
// there would undo the operations in between too.
TEST_F(RestorePointsTest, AnEventWhosePointIsGoneReachesNoOlderPoint)
{
    const RestorePoints store = points();
    std::vector<RestorePoint> made;
    for (int i = 0; i < 25; ++i) {
        now_ += minutes(1);
        made.push_back(store.make(repository_.database_path(), RestorePointCause::employment_notice_approval, now_));
    }
    const std::vector<RestorePoint> listed = store.list();
    const auto reached = [&](const RestorePoint& before) -> std::optional<std::filesystem::path> {
        // The event is given the time text of its own point, in whole seconds, together with the
        // store's limit on operation points. A null result becomes nullopt so that the checks can
        // compare paths.
        const RestorePoint* point = point_before_event(listed, "notice_batch_imported", "employment",
                                                       before.made_at_text(), store.limits().operation_points);
        return point != nullptr ? std::optional(point->path) : std::nullopt;
    };
    EXPECT_EQ(reached(made[24]), made[24].path);
    EXPECT_EQ(reached(made[5]), made[5].path) << "the oldest of the twenty kept";
    // Entries 5 to 24 are kept by count and entry 0 as the day's first, so made[2] is gone while
    // an older point of the same cause still exists.
    EXPECT_EQ(reached(made[2]), std::nullopt) << "its point is gone; the day's first is older";
}

TEST_F(RestorePointsTest, StaysWithinItsShareOfTheDiskAndKeepsTheNewest)
{
    const std::uintmax_t database_size = std::filesystem::file_size(repository_.database_path());
    const RestorePoints within_three = points({.database_multiple = 3, .min_free_bytes = 0});
    for (int i = 0; i < 6; ++i) {
        now_ += minutes(1);
        within_three.make(repository_.database_path(), RestorePointCause::instructor_import, now_);
    }
    std::uintmax_t total = 0;
    for (const RestorePoint& point : within_three.list())
        total += point.size;
    EXPECT_LE(total, 3 * database_size);
    // The upper bound on the total would also hold for an empty folder. The exact count shows that
    // no more was removed than needed.
    EXPECT_EQ(within_three.list().size(), 3u);

    // A disk that could never leave the free space asked for: only the newest stays.
    const RestorePoints starved = points({.database_multiple = 1000, .min_free_bytes = UINTMAX_MAX});
    now_ += minutes(1);
    const RestorePoint newest = starved.make(repository_.database_path(), RestorePointCause::data_reset, now_);
    // The second store works on the same folder, so the three points left by the first go too:
    // four files become one.
    ASSERT_EQ(starved.list().size(), 1u);
    EXPECT_EQ(starved.list().front().path, newest.path);
}

TEST_F(RestorePointsTest, AnUnfinishedCopyIsNeverListedAndGoesAtTheNextStart)
{
    // The folder comes from the same AppDataPaths that claim_data_folder() receives below, since
    // points() would use a directory the claim is not told about.
    const AppDataPaths paths{.root = dir_.path(),
                             .data_dir = dir_ / "data",
                             .database = dir_ / "data" / "data.db",
                             .backups_dir = dir_ / "backups"};
    ensure_directories(paths);
    const RestorePoints store(paths.restore_points_dir());
    const RestorePoint kept = store.make(repository_.database_path(), RestorePointCause::daily, now_);
    // What a copy killed half-way leaves: its temporary, part written.
    const std::filesystem::path half = platform::temporary_sibling(
        paths.restore_points_dir() / restore_point_file_name(now_ + minutes(1), 1, RestorePointCause::data_reset, 9));
    const Bytes whole = platform::read_file(kept.path);
    platform::write_new_file_synced(half, std::span(whole).first(whole.size() / 2));

    ASSERT_EQ(store.list().size(), 1u);
    EXPECT_EQ(store.list().front().path, kept.path);
    {
        // Claiming the data folder plays the next start. The lock lives only in this block.
        const std::optional<platform::InstanceLock> lock = claim_data_folder(paths);
        ASSERT_TRUE(lock);
    }
    EXPECT_FALSE(std::filesystem::exists(half));
    EXPECT_TRUE(std::filesystem::exists(kept.path));
}

TEST_F(RestorePointsTest, APointThatCannotBeWrittenLeavesNothing)
{
    const std::filesystem::path missing = dir_ / "missing.db";
    // SQLite creates a missing database file by default when it opens one, so the source path is
    // checked afterwards to be still absent.
    EXPECT_CODE(points().make(missing, RestorePointCause::daily, now_), "restore_point_failed");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A plain file takes the name the folder needs, so the folder cannot be created.
    platform::write_new_file_synced(dir_ / "points", Bytes{1});
    EXPECT_CODE(points().make(repository_.database_path(), RestorePointCause::daily, now_), "folder_not_writable");
}

} // namespace
} // namespace orvane::storage
