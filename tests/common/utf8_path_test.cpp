/*
 * Checks the conversion between UTF-8 strings and std::filesystem::path in both directions,
 * including names that reach the disk. Paths are compared as UTF-16 because a path's native narrow
 * encoding depends on the platform, so comparing plain strings could hide a wrong conversion. The
 * UTF-8 and UTF-16 constants spell the same name and must be changed together.
 */
#include "common/utf8_path.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using orvane::path_from_utf8;
using orvane::utf8_of;

// UTF-8 spelled out byte by byte, so the test does not lean on the source
// file's encoding either: "보험료 명세서_홍길동.xlsx".
const std::string KOREAN_NAME = "\xEB\xB3\xB4\xED\x97\x98\xEB\xA3\x8C \xEB\xAA\x85\xEC\x84\xB8\xEC\x84\x9C_"
                                "\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99.xlsx";
// The same composed syllables as the UTF-8 constant: its first three bytes EB B3 B4 are U+BCF4
// here.
const std::u16string KOREAN_NAME_UTF16 = u"\uBCF4\uD5D8\uB8CC \uBA85\uC138\uC11C_\uD64D\uAE38\uB3D9.xlsx";

TEST(Utf8Path, KoreanTextBecomesTheSameCharactersInThePath)
{
    const std::filesystem::path path = path_from_utf8(KOREAN_NAME);
    EXPECT_EQ(path.u16string(), KOREAN_NAME_UTF16);
    EXPECT_EQ(utf8_of(path), KOREAN_NAME);
    EXPECT_EQ(path.extension().u16string(), u".xlsx");
}

TEST(Utf8Path, FoldersAndNamesSplitAndJoinBackUnchanged)
{
    // "학교/2025년/" in front of the name.
    const std::string folders = "\xED\x95\x99\xEA\xB5\x90/2025\xEB\x85\x84/";
    const std::filesystem::path path = path_from_utf8(folders + KOREAN_NAME);
    EXPECT_EQ(path.filename().u16string(), KOREAN_NAME_UTF16);
    EXPECT_EQ(path.parent_path().filename().u16string(), u"2025\uB144");
    // Joining the parent with the converted name must give an equal path, so converting a part
    // alone and converting the whole agree.
    EXPECT_EQ(path.parent_path() / path_from_utf8(KOREAN_NAME), path);
    EXPECT_EQ(utf8_of(path_from_utf8("")), "");
}

TEST(Utf8Path, AFileCreatedUnderAKoreanNameIsListedUnderIt)
{
    const orvane::testing::TempDir dir;
    const std::filesystem::path file = dir.path() / path_from_utf8(KOREAN_NAME);
    // The temporary stream closes at the end of this statement, so the file exists, written and
    // closed, before the checks.
    std::ofstream(file, std::ios::binary) << "x";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::vector<std::u16string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        listed.push_back(entry.path().filename().u16string());
    // Comparing the whole list also fails if an extra entry with a garbled name appears, or if the
    // name comes back in decomposed form.
    EXPECT_EQ(listed, std::vector<std::u16string>{KOREAN_NAME_UTF16});
}

} // namespace
