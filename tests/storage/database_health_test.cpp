/*
 * Checks how damaged register files are detected and how writes are held back meanwhile. One test
 * builds sound, absent, empty and spoiled files and expects the direct check, the background check
 * and its fallback without a thread to agree on each. The other drives a write gate through its
 * states and watches which repository calls pass.
 */
#include "storage/database_health.h"

#include "platform/files.h"
#include "storage/repository.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

namespace orvane::storage {
namespace {

namespace fs = std::filesystem;

TEST(DatabaseHealth, DamagedOrForeignFilesAreToldFromSoundOnes)
{
    orvane::testing::TempDir dir;
    const fs::path sound = dir / "sound.db";
    {
        const InsuranceRepository repository(sound, testing::reversible_protector());
        repository.initialize();
        // Twenty values of 1500 characters, about 30,000 bytes in all, make the file large enough
        // for the damage at offset 12288 to land inside it.
        for (int i = 0; i < 20; ++i)
            repository.set_setting("key " + std::to_string(i), std::string(1500, 'x'));
    }
    const Bytes image = platform::read_file(sound);
    const auto file_with = [&](const std::string& name, const Bytes& bytes) {
        platform::write_new_file_synced(dir / name, bytes);
        return dir / name;
    };
    Bytes foreign(8192, 'x');
    Bytes torn_page = image;
    // Inside the settings table's pages: the header stays readable.
    std::fill(torn_page.begin() + 4096 * 3, torn_page.begin() + 4096 * 3 + 200, 0xEE);
    Bytes truncated(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2));

    // A missing or empty file counts as sound, as there is nothing in it to be damaged.
    const std::pair<fs::path, bool> cases[] = {
        {dir / "missing.db", true},
        {file_with("empty.db", {}), true},
        {sound, true},
        {file_with("foreign.db", foreign), false},
        {file_with("torn.db", torn_page), false},
        {file_with("truncated.db", truncated), false},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(is_sound_database(path), expected);
        // The check beside the window finds the same, on a connection that
        // only reads, and never creates a missing file.
        std::promise<bool> verdict;
        {
            // The future is awaited inside the block, so the check object is still alive when its
            // verdict arrives.
            const BackgroundQuickCheck check(path, [&verdict](bool found) { verdict.set_value(found); });
            EXPECT_EQ(verdict.get_future().get(), expected);
        }
        // A system that refuses the thread: the same verdict, given at once.
        std::optional<bool> refused_verdict;
        {
            const BackgroundQuickCheck check(
                path, [&refused_verdict](bool found) { refused_verdict = found; },
                [](std::function<void()>) -> std::thread {
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                });
            // Nothing is awaited here: the plain optional must already be filled when the
            // constructor returns.
            EXPECT_EQ(refused_verdict, std::optional(expected));
        }
        EXPECT_EQ(fs::exists(path), path.filename() != "missing.db");
    }
}

TEST(WriteGate, WritesAreRefusedUntilTheCheckFindsTheFileSound)
{
    orvane::testing::TempDir dir;
    const InsuranceRepository repository(dir / "register.db", testing::reversible_protector());
    repository.initialize();
    WriteGate& gate = repository.write_gate();

    gate.begin_check();
    EXPECT_CODE(repository.set_setting("organization_name", "한빛초"), "database_check_pending");
    // A failed verdict keeps writes refused and only changes the code, from pending to damaged.
    gate.settle_check(false);
    EXPECT_CODE(repository.set_setting("organization_name", "한빛초"), "database_damaged");
    EXPECT_EQ(repository.get_setting("organization_name"), std::nullopt) << "reads go on";

    // A sound register put in place outlasts the verdict of a check of the former file.
    gate.begin_check();
    // Opening the gate while a check is pending ends that check's say, so the false verdict that
    // follows must not close it again.
    gate.open();
    gate.settle_check(false);
    EXPECT_EQ(gate.state(), WriteGate::State::open);
    repository.set_setting("organization_name", "한빛초");
    EXPECT_EQ(repository.get_setting("organization_name"), "한빛초");
}

} // namespace
} // namespace orvane::storage
