/*
 * Checks how the application's data folder is worked out from an injected environment lookup, and
 * how its folders are then created. Most cases build the environment from a map, resolve it under
 * one of two folder rules, and compare the root path or an error code as text. The later cases use
 * a temporary folder for creation, permissions and a blocked path. Resolving and creating are
 * separate steps: paths are computed first, and ensure_directories then acts on them.
 */
#include "storage/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane::storage {
namespace {

// A name missing from the map gives nullopt, while one mapped to "" gives an empty path, so unset
// and empty variables stay distinct. The map is captured by value, so the lookup may outlive the
// argument.
Environment environment_of(std::map<std::string, std::string> values)
{
    return [values](std::string_view name) -> std::optional<std::filesystem::path> {
        const auto it = values.find(std::string(name));
        return it == values.end() ? std::nullopt : std::optional<std::filesystem::path>(it->second);
    };
}

// The start of an absolute path here: Windows paths need a drive.
#ifdef _WIN32
const std::string ROOT = "C:";
#else
const std::string ROOT;
#endif

// Folds both outcomes into one string, so a single EXPECT_EQ can check either. Passing nullopt as
// the base leaves the choice to the environment and the rule.
std::string root_for(const std::map<std::string, std::string>& values, FolderRule rule)
{
    try {
        // With forward slashes on every system, as the expectations are written.
        return resolve_app_data_paths(std::nullopt, environment_of(values), rule).root.generic_string();
    } catch (const StoragePathError& error) {
        return error.code();
    }
}

TEST(AppDataPaths, LayoutUnderTheBaseFolder)
{
    // An explicit base needs no variables at all, hence the empty environment.
    const auto paths = resolve_app_data_paths(std::filesystem::path("/base"), environment_of({}));
    EXPECT_EQ(paths.root, "/base/Kestrine/Orvane");
    EXPECT_EQ(paths.data_dir, "/base/Kestrine/Orvane/data");
    EXPECT_EQ(paths.database, "/base/Kestrine/Orvane/data/data.db");
    EXPECT_EQ(paths.backups_dir, "/base/Kestrine/Orvane/backups");
    EXPECT_EQ(paths.app_lock(), "/base/Kestrine/Orvane/data/app-lock.json");
}

TEST(AppDataPaths, WindowsKnowsOnlyLocalAppData)
{
    const std::string unavailable = "local_app_data_unavailable";
    const std::map<std::string, std::string> others = {{"XDG_DATA_HOME", ROOT + "/xdg"}, {"HOME", ROOT + "/home/u"}};
    // The Windows rule has no fallback: both other variables hold absolute paths, yet resolving
    // fails.
    EXPECT_EQ(root_for(others, FolderRule::windows), unavailable);
    auto empty = others;
    empty["LOCALAPPDATA"] = "";
    EXPECT_EQ(root_for(empty, FolderRule::windows), unavailable);
    auto set = others;
    set["LOCALAPPDATA"] = ROOT + "/local";
    EXPECT_EQ(root_for(set, FolderRule::windows), ROOT + "/local/Kestrine/Orvane");
    // A relative value is as unusable as an unset one.
    set["LOCALAPPDATA"] = "relative/local";
    EXPECT_EQ(root_for(set, FolderRule::windows), unavailable);
}

TEST(AppDataPaths, OtherSystemsFallBackToTheXdgDataFolder)
{
    const auto rule = FolderRule::other_systems;
    // LOCALAPPDATA comes first under this rule too, even with XDG_DATA_HOME set.
    EXPECT_EQ(root_for({{"LOCALAPPDATA", ROOT + "/local"}, {"XDG_DATA_HOME", ROOT + "/xdg"}}, rule),
              ROOT + "/local/Kestrine/Orvane");
    // An unusable value is passed over rather than reported, and XDG_DATA_HOME is then taken ahead
    // of HOME.
    for (const char* ignored : {"", "relative/local", "."}) {
        EXPECT_EQ(
            root_for({{"LOCALAPPDATA", ignored}, {"XDG_DATA_HOME", ROOT + "/xdg"}, {"HOME", ROOT + "/home/u"}}, rule),
            ROOT + "/xdg/Kestrine/Orvane")
            << ignored;
    }
    EXPECT_EQ(root_for({{"XDG_DATA_HOME", ""}, {"HOME", ROOT + "/home/u"}}, rule),
              ROOT + "/home/u/.local/share/Kestrine/Orvane");
    EXPECT_EQ(root_for({{"XDG_DATA_HOME", "relative/data"}, {"HOME", ROOT + "/home/u"}}, rule),
              ROOT + "/home/u/.local/share/Kestrine/Orvane");
    // HOME is the last candidate, so an unusable value here ends in the error.
    for (const char* unusable : {"", "relative/home", "."})
        EXPECT_EQ(root_for({{"HOME", unusable}}, rule), "local_app_data_unavailable") << unusable;
    EXPECT_EQ(root_for({}, rule), "local_app_data_unavailable");
}

TEST(AppDataPaths, ResolvingCreatesNothingAndEnsuringCreatesBothFolders)
{
    orvane::testing::TempDir dir;
    // Both rules accept an absolute LOCALAPPDATA, so the outcome does not depend on which rule
    // applies by default.
    const auto paths = resolve_app_data_paths(std::nullopt, environment_of({{"LOCALAPPDATA", dir.path().string()}}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    ensure_directories(paths);
    // Repeating the call must succeed on folders that already exist.
    ensure_directories(paths);
    EXPECT_TRUE(std::filesystem::is_directory(paths.data_dir));
    EXPECT_TRUE(std::filesystem::is_directory(paths.backups_dir));
    EXPECT_FALSE(std::filesystem::exists(paths.database));
}

#ifndef _WIN32
TEST(AppDataPaths, BothFoldersAreOwnerOnlyWhateverTheUmaskAndHowTheyWereMade)
{
    orvane::testing::TempDir dir;
    const auto paths = resolve_app_data_paths(dir.path(), environment_of({}));
    const auto mode_of = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    // With a zero umask, folders made with the usual default mode would be open to everyone, so an
    // owner-only result cannot come from the umask. The umask belongs to the whole process and is
    // put back straight after the call.
    const mode_t previous = ::umask(0);
    ensure_directories(paths);
    ::umask(previous);
    EXPECT_EQ(mode_of(paths.data_dir), std::filesystem::perms::owner_all);
    EXPECT_EQ(mode_of(paths.backups_dir), std::filesystem::perms::owner_all);

    // Made by an earlier release with the umask's mode.
    std::filesystem::permissions(paths.backups_dir, std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
    // The folder now has mode 0744, so an existing folder must be tightened to 0700, not just
    // accepted.
    ensure_directories(paths);
    EXPECT_EQ(mode_of(paths.backups_dir), std::filesystem::perms::owner_all);
}
#endif

TEST(AppDataPaths, EnsuringFailsWithItsCodeWhenAFileIsInTheWay)
{
    orvane::testing::TempDir dir;
    std::filesystem::create_directories(dir / "Kestrine");
    // A regular file takes the place of the root folder, so neither subfolder can be created
    // beneath it.
    std::ofstream(dir / "Kestrine" / "Orvane") << "not a folder";
    const auto paths = resolve_app_data_paths(dir.path(), environment_of({}));
    try {
        ensure_directories(paths);
        FAIL() << "no error";
    } catch (const StoragePathError& error) {
        EXPECT_EQ(error.code(), "local_app_data_unavailable");
    }
}

} // namespace
} // namespace orvane::storage
