/*
 * Builds one real database, derives damaged copies from its bytes and checks the verdict of
 * is_sound_database on each. The untouched file counts as sound, and so do a missing and an empty
 * one. Plain filler bytes, a copy with an overwritten stretch and a copy cut in half are told
 * apart as damaged.
 */
#include "storage/database_health.h"

#include "platform/files.h"
#include "storage/repository.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <fstream>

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
        // Twenty values of 1500 characters come to 30,000, so the file reaches well past offset
        // 12288, where the torn copy is overwritten.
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

    EXPECT_TRUE(is_sound_database(dir / "missing.db"));
    EXPECT_TRUE(is_sound_database(file_with("empty.db", {})));
    EXPECT_TRUE(is_sound_database(sound));
    EXPECT_FALSE(is_sound_database(file_with("foreign.db", foreign)));
    EXPECT_FALSE(is_sound_database(file_with("torn.db", torn_page)));
    EXPECT_FALSE(is_sound_database(file_with("truncated.db", truncated)));
}

} // namespace
} // namespace orvane::storage
