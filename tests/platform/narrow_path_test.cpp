#include "platform/narrow_path.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// What the C runtime's fopen reads through the narrow name.
std::string read_through_fopen(const std::string& narrow_name)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(narrow_name.c_str(), "rb"), &std::fclose);
    if (!file)
        return "not opened";
    char buffer[64] = {};
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
    return std::string(buffer, count);
}

TEST(NarrowOpenName, FopenFindsTheFileThroughIt)
{
    const orvane::testing::TempDir dir;
    const fs::path folder = dir / u8"학교 업무 자료" / u8"2025년";
    fs::create_directories(folder);
    // A Korean folder is reachable whatever the code page (by its short form
    // where that lacks Hangul); a Korean file name only where the code page
    // has Hangul, and then it must open the very file.
    const struct {
        fs::path name;
        bool always_reachable;
    } cases[] = {{"report.xlsx", true}, {u8"보험료 명세서.xlsx", false}};
    for (const auto& c : cases) {
        const fs::path file = folder / c.name;
        std::ofstream(file, std::ios::binary) << "contents";
        const auto narrow = narrow_open_name(file);
        if (c.always_reachable) {
            ASSERT_TRUE(narrow.has_value()) << file;
        }
        if (narrow) {
            EXPECT_EQ(read_through_fopen(*narrow), "contents") << file;
        }
    }
}

} // namespace
} // namespace orvane::platform
