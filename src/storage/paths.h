#pragma once

// Where the program keeps its data: the data folder under LOCALAPPDATA (on
// other systems the XDG data folder when LOCALAPPDATA is not set).

#include "common/coded_error.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace orvane::storage {

// The data folder cannot be had: "local_app_data_unavailable",
// "database_folder_unavailable", "database_permissions_failed".
class StoragePathError : public CodedError {
  public:
    using CodedError::CodedError;
};

// Looks an environment variable up; absent when unset. Injectable so tests
// can play any environment without touching the process's own.
using Environment = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

// The process environment (wide on Windows, so non-ASCII user folders survive).
std::optional<std::filesystem::path> process_environment(std::string_view name);

// Which folder rule applies: Windows knows only LOCALAPPDATA.
enum class FolderRule { windows, other_systems };

#ifdef _WIN32
inline constexpr FolderRule NATIVE_FOLDER_RULE = FolderRule::windows;
#else
inline constexpr FolderRule NATIVE_FOLDER_RULE = FolderRule::other_systems;
#endif

struct AppDataPaths {
    std::filesystem::path root;        // <base>/Kestrine/Orvane
    std::filesystem::path data_dir;    // root/data
    std::filesystem::path database;    // data_dir/data.db
    std::filesystem::path backups_dir; // root/backups

    std::filesystem::path app_lock() const { return data_dir / "app-lock.json"; }
    // Held by the running program so that a second one stays away.
    std::filesystem::path instance_lock() const { return data_dir / "orvane.lock"; }
    // The dated copies of the register made before large changes.
    std::filesystem::path restore_points_dir() const { return data_dir / "restore-points"; }
};

// Uses `local_app_data` when given, else the environment by `rule`. Creates
// nothing.
AppDataPaths resolve_app_data_paths(const std::optional<std::filesystem::path>& local_app_data = std::nullopt,
                                    const Environment& environment = process_environment,
                                    FolderRule rule = NATIVE_FOLDER_RULE);

// Creates data_dir, its restore-points folder and backups_dir with any
// missing parents, owner-only (0700 on POSIX, existing ones narrowed too);
// succeeds when they exist.
void ensure_directories(const AppDataPaths& paths);

} // namespace orvane::storage
