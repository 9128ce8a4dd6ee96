// Backup creation and restore of a 5,000 x 36 register against their floor:
// reading the bytes, deriving the key (PBKDF2-HMAC-SHA256, 600,000
// iterations), one AES-256-GCM pass, a synced write of a temporary file and
// its rename, done on the same number of bytes. Rounds alternate which side
// runs first so that machine noise (the disk above all) falls on both; the
// ratios are of the medians. The register keeps restore points as the
// program's does, so a restore makes its point as it does for the clerk
// (the floor makes none). The restore's own steps are timed through its
// step hook and printed as medians, to show where the time beyond the floor
// goes. The copy kept of the current database is taken beside the opening
// of the container; it is written, and the backup's image checked whole,
// beside the build; the restored image is checked whole beside the writing
// and reading back of the temporary file. Work beside shows only where the
// restore waits for it.
//
// Peak memory is measured on a register of 20,000 x 36: a backup of it and
// a restore of that backup in place of it, each in a fresh process that
// does nothing else, as the most resident memory it reached over what it
// had before, against the database file's size.

#include "backup/backup.h"
#include "backup/backup_crypto.h"
#include "backup/backup_payload.h"
#include "backup/database_image.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "storage/crypto.h"
#include "storage/paths.h"
#include "storage/restore_points.h"
#include "storage/sqlite.h"
#include "support/measure.h"
#include "support/register_builder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using bench::median;
using bench::seconds_of;
using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 5;
const std::string PASSWORD = "bench password 2025";

std::span<const std::uint8_t> password_bytes()
{
    return {reinterpret_cast<const std::uint8_t*>(PASSWORD.data()), PASSWORD.size()};
}

// The floor of a backup: the database's bytes sealed and written as a new file.
void floor_backup(const std::filesystem::path& database, const std::filesystem::path& output)
{
    const Bytes plain = platform::read_file(database);
    const Bytes salt = platform::random_bytes(16);
    const Bytes nonce = platform::random_bytes(platform::GCM_NONCE_SIZE);
    platform::SecretBytes key(backup::KEY_SIZE);
    platform::pbkdf2_hmac_sha256(password_bytes(), salt, backup::PBKDF2_ITERATIONS, key.span());
    Bytes sealed(plain.size() + platform::GCM_TAG_SIZE);
    std::array<std::uint8_t, platform::GCM_TAG_SIZE> tag{};
    platform::aes256_gcm_seal(std::span<const std::uint8_t, 32>(key.data(), 32),
                              std::span<const std::uint8_t, 12>(nonce.data(), 12), salt, plain,
                              std::span(sealed).first(plain.size()), tag);
    std::copy(tag.begin(), tag.end(), sealed.end() - platform::GCM_TAG_SIZE);
    const std::filesystem::path temporary = output.string() + ".tmp";
    platform::write_new_file_synced(temporary, sealed);
    platform::move_file_no_replace(temporary, output);
}

// The floor of a restore: a container opened and its plaintext put in place
// of a database file.
void floor_restore(const std::filesystem::path& container_path, const std::filesystem::path& target)
{
    const Bytes container = platform::read_file(container_path);
    const std::span<const std::uint8_t> bytes(container);
    platform::SecretBytes key(backup::KEY_SIZE);
    platform::pbkdf2_hmac_sha256(password_bytes(), bytes.subspan(16, 16), backup::PBKDF2_ITERATIONS, key.span());
    Bytes plain(container.size() - backup::BACKUP_OVERHEAD);
    platform::aes256_gcm_open(std::span<const std::uint8_t, 32>(key.data(), 32), bytes.subspan<32, 12>(),
                              bytes.first(backup::BACKUP_HEADER_SIZE), bytes.subspan(backup::BACKUP_OVERHEAD),
                              bytes.subspan<52, 16>(), plain);
    const std::filesystem::path temporary = target.string() + ".tmp";
    platform::write_new_file_synced(temporary, plain);
    platform::replace_file(temporary, target);
}

// The check a restore made of an image before it was split: the full
// integrity check and the foreign-key check on one connection.
void check_on_one_connection(std::span<const std::uint8_t> image)
{
    storage::Connection memory = backup::load_image(image);
    auto integrity = memory.prepare("PRAGMA integrity_check");
    if (!integrity.step() || integrity.column_text("integrity_check") != "ok")
        throw std::runtime_error("bench_image_damaged");
    auto foreign_keys = memory.prepare("PRAGMA foreign_key_check");
    if (foreign_keys.step())
        throw std::runtime_error("bench_image_damaged");
}

// What a restore does from the hook of `step` to the next hook.
const char* step_name(backup::RestoreStep step)
{
    switch (step) {
    case backup::RestoreStep::build_image:
        return "make the field key when missing";
    case backup::RestoreStep::keep_copy:
        return "build the restored image";
    case backup::RestoreStep::write_temporary:
        return "write the temporary file";
    case backup::RestoreStep::validate_temporary:
        return "read it back, wait for the image's check";
    case backup::RestoreStep::move:
        return "move into place";
    case backup::RestoreStep::initialize:
        return "initialize";
    case backup::RestoreStep::audit:
        return "record the restore";
    }
    return "";
}

storage::AppDataPaths paths_in(const std::filesystem::path& folder)
{
    return {.root = folder,
            .data_dir = folder / "data",
            .database = folder / "data" / "data.db",
            .backups_dir = folder / "backups"};
}

std::filesystem::path key_file_in(const std::filesystem::path& folder)
{
    return folder / "key" / "field.key";
}

// The register in `folder` as the program opens it, with its restore
// points, so that a restore makes its point as it does for the clerk.
storage::InsuranceRepository repository_in(const std::filesystem::path& folder)
{
    const storage::AppDataPaths paths = paths_in(folder);
    return storage::InsuranceRepository(paths.database,
                                        std::make_shared<storage::UserKeyFileProtector>(key_file_in(folder)),
                                        std::make_shared<const storage::RestorePoints>(paths.restore_points_dir()));
}

// The child's part: one backup (to `container`) or one restore (from it) of
// the register in `folder`; prints the bytes of resident memory it added.
int measure_peak(const std::string& kind, const std::filesystem::path& folder, const std::filesystem::path& container)
{
    const storage::AppDataPaths paths = paths_in(folder);
    const storage::InsuranceRepository repository = repository_in(folder);
    const double before = bench::process_status_bytes("VmRSS");
    if (kind == "backup") {
        backup::create_backup(repository, container, PASSWORD);
    } else {
        const backup::RestoreResult result = backup::restore_backup(repository, paths, container, PASSWORD);
        if (result.preserved_database)
            std::filesystem::remove(*result.preserved_database);
    }
    std::printf("%.0f\n", bench::process_status_bytes("VmHWM") - before);
    return 0;
}

// The bytes a fresh process running measure_peak added.
double peak_in_child(const std::string& kind, const std::filesystem::path& folder,
                     const std::filesystem::path& container)
{
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --peak " + kind +
                                " '" + folder.string() + "' '" + container.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("bench_child_failed");
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read)
        throw std::runtime_error("bench_child_failed");
    return std::strtod(line, nullptr);
}

struct Peaks {
    double database = 0;
    double backup = 0;
    double restore = 0;
};

Peaks peaks_at(const bench::RegisterSize& size)
{
    const bench::ScratchFolder folder;
    const storage::AppDataPaths paths = paths_in(folder.path());
    storage::ensure_directories(paths);
    {
        const storage::InsuranceRepository repository = repository_in(folder.path());
        repository.initialize();
        bench::fill_register(repository, size);
    }
    Peaks peaks{.database = static_cast<double>(std::filesystem::file_size(paths.database))};
    const std::filesystem::path container = folder.path() / "peak.vrnbak";
    peaks.backup = peak_in_child("backup", folder.path(), container);
    peaks.restore = peak_in_child("restore", folder.path(), container);
    return peaks;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--peak")
        return measure_peak(argv[2], argv[3], argv[4]);

    const bench::ScratchFolder folder;
    const storage::AppDataPaths paths = paths_in(folder.path());
    storage::ensure_directories(paths);
    const storage::InsuranceRepository repository = repository_in(folder.path());
    repository.initialize();
    const bench::RegisterSize size;
    std::printf("generating %d instructors x %d months...\n", size.instructors, size.months);
    std::fflush(stdout);
    bench::fill_register(repository, size);
    std::printf("database: %.1f MiB\n", static_cast<double>(std::filesystem::file_size(paths.database)) / 1048576.0);

    const std::filesystem::path out = folder.path() / "out";
    std::filesystem::create_directories(out);
    const std::filesystem::path container = out / "restore-from.vrnbak";
    backup::create_backup(repository, container, PASSWORD);
    const std::filesystem::path floor_target = paths.data_dir / "floor.db";
    platform::write_new_file_synced(floor_target, Bytes{0});

    std::vector<double> backup_times, backup_floor, restore_times, restore_floor, restore_cpu, restore_floor_cpu;
    // The CPU seconds of `work` appended to `cpu`, its wall seconds returned.
    const auto timed = [](std::vector<double>& cpu, const std::function<void()>& work) {
        const double before = bench::cpu_seconds();
        const double wall = seconds_of(work);
        cpu.push_back(bench::cpu_seconds() - before);
        return wall;
    };
    // Keyed by the step that starts the interval; absent is the opening
    // part, before the first hook.
    std::map<std::optional<backup::RestoreStep>, std::vector<double>> step_times;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::filesystem::path ours = out / ("ours-" + std::to_string(round) + ".vrnbak");
        const std::filesystem::path bare = out / ("bare-" + std::to_string(round) + ".vrnbak");
        const auto our_backup = [&] {
            backup_times.push_back(seconds_of([&] { backup::create_backup(repository, ours, PASSWORD); }));
        };
        const auto bare_backup = [&] {
            backup_floor.push_back(seconds_of([&] { floor_backup(paths.database, bare); }));
        };
        const auto our_restore = [&] {
            Clock::time_point last;
            std::optional<backup::RestoreStep> running;
            const auto mark = [&](std::optional<backup::RestoreStep> next) {
                const Clock::time_point now = Clock::now();
                step_times[running].push_back(std::chrono::duration<double>(now - last).count());
                running = next;
                last = now;
            };
            backup::RestoreResult result;
            restore_times.push_back(timed(restore_cpu, [&] {
                last = Clock::now();
                result = backup::restore_backup(repository, paths, container, PASSWORD,
                                                [&](backup::RestoreStep step) { mark(step); });
                mark(std::nullopt);
            }));
            if (result.preserved_database)
                std::filesystem::remove(*result.preserved_database);
        };
        const auto bare_restore = [&] {
            restore_floor.push_back(timed(restore_floor_cpu, [&] { floor_restore(container, floor_target); }));
        };
        if (round % 2 == 0) {
            our_backup();
            bare_backup();
            our_restore();
            bare_restore();
        } else {
            bare_backup();
            our_backup();
            bare_restore();
            our_restore();
        }
        std::filesystem::remove(ours);
        std::filesystem::remove(bare);
    }

    // The whole check of one image, which a restore makes twice (the
    // backup's image, the restored one), split as a restore runs it and on
    // one connection.
    const Bytes plaintext = backup::open_backup(platform::read_file(container), PASSWORD);
    const std::span<const std::uint8_t> image = backup::decode_payload(plaintext).image;
    std::vector<double> split_check, single_check, split_check_cpu, single_check_cpu;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto split = [&] {
            split_check.push_back(timed(split_check_cpu, [&] { backup::validate_image(image, true); }));
        };
        const auto single = [&] {
            single_check.push_back(timed(single_check_cpu, [&] { check_on_one_connection(image); }));
        };
        if (round % 2 == 0) {
            split();
            single();
        } else {
            single();
            split();
        }
    }

    const double backup_ratio = median(backup_times) / median(backup_floor);
    const double restore_ratio = median(restore_times) / median(restore_floor);
    std::printf("backup: %.0f ms, floor %.0f ms (medians of %d)\n", median(backup_times) * 1e3,
                median(backup_floor) * 1e3, ROUNDS);
    std::printf("restore: %.0f ms, floor %.0f ms (medians of %d)\n", median(restore_times) * 1e3,
                median(restore_floor) * 1e3, ROUNDS);
    std::printf("restore CPU: %.0f ms, floor %.0f ms (medians of %d, every thread)\n", median(restore_cpu) * 1e3,
                median(restore_floor_cpu) * 1e3, ROUNDS);
    std::printf("restore steps (medians):\n");
    for (const auto& [step, times] : step_times)
        std::printf("  %-40s %7.0f ms\n", step ? step_name(*step) : "read, open and decode the container",
                    median(times) * 1e3);
    std::printf("whole check of the image: %.0f ms split, %.0f ms on one connection (medians of %d)\n",
                median(split_check) * 1e3, median(single_check) * 1e3, ROUNDS);
    std::printf("its CPU: %.0f ms split, %.0f ms on one connection\n", median(split_check_cpu) * 1e3,
                median(single_check_cpu) * 1e3);
    const bench::RegisterSize peak_size{.instructors = 20000, .months = 36};
    const Peaks peaks = peaks_at(peak_size);
    constexpr double MIB = 1048576.0;
    std::printf("%d x %d: database %.0f MiB, backup peak %.0f MiB, restore peak %.0f MiB\n", peak_size.instructors,
                peak_size.months, peaks.database / MIB, peaks.backup / MIB, peaks.restore / MIB);
    std::printf("RESULT backup_restore backup_floor_ratio=%.2f restore_floor_ratio=%.2f peak_over_db=%.2f\n",
                backup_ratio, restore_ratio, std::max(peaks.backup, peaks.restore) / peaks.database);
    return 0;
}
