// Restore points of a 5,000 x 36 register against their floors. Making a
// point: the floor is copying the database file with one sync (read whole,
// written to a new file, synced, renamed). Going back: the floor is a
// restore's own floor without the container, the point's bytes put in place
// of the database file (read whole, written synced, moved over it). Rounds
// alternate which side runs first so that machine noise falls on both; the
// ratios are of the medians. SQLite's VACUUM INTO, the other way SQLite
// offers to copy a live database, is timed beside for comparison, synced
// the same way. The peak is the resident memory that making a point and
// going back add at most over the size before them.

#include "backup/restore_point_return.h"
#include "platform/files.h"
#include "storage/crypto.h"
#include "storage/repository.h"
#include "storage/restore_points.h"
#include "storage/sqlite.h"
#include "support/measure.h"
#include "support/register_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using bench::median;
using bench::seconds_of;

constexpr int ROUNDS = 7;

void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void floor_make(const std::filesystem::path& database, const std::filesystem::path& target)
{
    const Bytes bytes = platform::read_file(database);
    const std::filesystem::path temporary = platform::temporary_sibling(target);
    platform::write_new_file_synced(temporary, bytes);
    platform::move_file_no_replace(temporary, target);
}

void floor_back(const std::filesystem::path& point, const std::filesystem::path& target)
{
    const Bytes bytes = platform::read_file(point);
    const std::filesystem::path temporary = platform::temporary_sibling(target);
    platform::write_new_file_synced(temporary, bytes);
    platform::replace_file(temporary, target);
}

void vacuum_into(const std::filesystem::path& database, const std::filesystem::path& target)
{
    platform::StagedFile staged(target);
    storage::Connection source = storage::Connection::open(database, storage::BUSY_TIMEOUT_MS);
    source.prepare("VACUUM INTO ?1").bind(1, staged.path().string()).run();
    source.close();
    staged.seal_written();
    staged.move_into_place(platform::Placement::keep_existing);
}

} // namespace

int main()
{
    const bench::ScratchFolder folder;
    const std::filesystem::path database = folder.path() / "data" / "data.db";
    const auto points = std::make_shared<const storage::RestorePoints>(
        folder.path() / "data" / "restore-points",
        storage::RestorePointLimits{.operation_points = 1000, .database_multiple = 1000, .min_free_bytes = 0});
    const storage::InsuranceRepository repository(
        database, std::make_shared<storage::UserKeyFileProtector>(folder.path() / "key" / "field.key"), points);
    repository.initialize();
    const bench::RegisterSize size;
    std::printf("generating %d instructors x %d months...\n", size.instructors, size.months);
    std::fflush(stdout);
    bench::fill_register(repository, size);
    const double database_mib = static_cast<double>(std::filesystem::file_size(database)) / 1048576.0;
    std::printf("database: %.1f MiB\n", database_mib);

    const std::filesystem::path out = folder.path() / "out";
    std::filesystem::create_directories(out);
    const std::filesystem::path floor_target = folder.path() / "data" / "floor.db";
    platform::write_new_file_synced(floor_target, Bytes{0});
    const storage::RestorePoint start = repository.make_restore_point(storage::RestorePointCause::daily).value();

    std::vector<double> make_times, make_floor, back_times, back_floor, vacuum_times, back_cpu, back_floor_cpu;
    // The CPU seconds of `work` appended to `cpu`, its wall seconds returned.
    const auto timed = [](std::vector<double>& cpu, const std::function<void()>& work) {
        const double before = bench::cpu_seconds();
        const double wall = seconds_of(work);
        cpu.push_back(bench::cpu_seconds() - before);
        return wall;
    };
    for (int round = 0; round < ROUNDS; ++round) {
        const auto ours_make = [&] {
            make_times.push_back(seconds_of(
                [&] { repository.make_restore_point(storage::RestorePointCause::employment_notice_approval); }));
        };
        const auto bare_make = [&] {
            make_floor.push_back(
                seconds_of([&] { floor_make(database, out / ("floor-" + std::to_string(round) + ".db")); }));
        };
        const auto vacuum = [&] {
            vacuum_times.push_back(
                seconds_of([&] { vacuum_into(database, out / ("vacuum-" + std::to_string(round) + ".db")); }));
        };
        const auto ours_back = [&] {
            back_times.push_back(timed(back_cpu, [&] { backup::return_to_restore_point(repository, start); }));
        };
        const auto bare_back = [&] {
            back_floor.push_back(timed(back_floor_cpu, [&] { floor_back(start.path, floor_target); }));
        };
        if (round % 2 == 0) {
            ours_make();
            bare_make();
            vacuum();
            ours_back();
            bare_back();
        } else {
            vacuum();
            bare_make();
            ours_make();
            bare_back();
            ours_back();
        }
    }

    // Where going back spends its time, step by step (from one hook to the next).
    std::map<int, std::vector<double>> steps;
    for (int round = 0; round < ROUNDS; ++round) {
        auto last = std::chrono::steady_clock::now();
        int running = -1;
        const auto mark = [&](int next) {
            const auto now = std::chrono::steady_clock::now();
            steps[running].push_back(std::chrono::duration<double>(now - last).count());
            running = next;
            last = now;
        };
        backup::return_to_restore_point(repository, start,
                                        [&](backup::RestoreStep step) { mark(static_cast<int>(step)); });
        mark(100);
    }
    for (const auto& [step, times] : steps)
        std::printf("  from step %d: %.0f ms\n", step, median(times) * 1e3);

    reset_peak();
    const double before = bench::process_status_bytes("VmRSS");
    repository.make_restore_point(storage::RestorePointCause::employment_notice_approval);
    backup::return_to_restore_point(repository, start);
    const double peak_mib = (bench::process_status_bytes("VmHWM") - before) / 1048576.0;

    std::printf("make a point: %.0f ms, floor %.0f ms, VACUUM INTO %.0f ms (medians of %d)\n", median(make_times) * 1e3,
                median(make_floor) * 1e3, median(vacuum_times) * 1e3, ROUNDS);
    std::printf("go back: %.0f ms, floor %.0f ms (medians of %d)\n", median(back_times) * 1e3, median(back_floor) * 1e3,
                ROUNDS);
    std::printf("go back CPU: %.0f ms, floor %.0f ms (medians of %d, every thread)\n", median(back_cpu) * 1e3,
                median(back_floor_cpu) * 1e3, ROUNDS);
    std::printf("peak: %.1f MiB over the size before, database %.1f MiB\n", peak_mib, database_mib);
    std::printf("RESULT restore_points make_floor_ratio=%.2f back_floor_ratio=%.2f peak_mib=%.1f\n",
                median(make_times) / median(make_floor), median(back_times) / median(back_floor), peak_mib);
    return 0;
}
