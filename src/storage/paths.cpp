#include "storage/paths.h"

#include "platform/files.h"

#include "common/internal_error.h"
#include "common/utf8_path.h"

#include <cstdlib>
#include <string>

namespace orvane::storage {
namespace {

// A set variable counts only when it holds something; an empty LOCALAPPDATA
// would otherwise put the data folder under the working directory.
std::optional<std::filesystem::path> non_empty(const Environment& environment, std::string_view name)
{
    auto value = environment(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

// The XDG rules ignore relative values.
std::optional<std::filesystem::path> absolute_only(std::optional<std::filesystem::path> value)
{
    if (value && !value->is_absolute()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::filesystem::path> base_folder(const Environment& environment, FolderRule rule)
{
    // A relative folder would put the data under whatever the working
    // directory happens to be, so it counts as unset, like a relative XDG
    // one; so does a relative HOME.
    if (auto local = absolute_only(non_empty(environment, "LOCALAPPDATA"))) {
        return local;
    }
    if (rule == FolderRule::windows) {
        return std::nullopt;
    }
    if (auto xdg = absolute_only(non_empty(environment, "XDG_DATA_HOME"))) {
        return xdg;
    }
    if (auto home = absolute_only(non_empty(environment, "HOME"))) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> process_environment(std::string_view name)
{
#ifdef _WIN32
    const std::wstring wide = path_from_utf8(name).wstring();
    const wchar_t* value = _wgetenv(wide.c_str());
#else
    const char* value = std::getenv(std::string(name).c_str());
#endif
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

AppDataPaths resolve_app_data_paths(const std::optional<std::filesystem::path>& local_app_data,
                                    const Environment& environment, FolderRule rule)
{
    const auto base = local_app_data ? local_app_data : base_folder(environment, rule);
    if (!base || base->empty()) {
        throw StoragePathError("local_app_data_unavailable");
    }
    AppDataPaths paths;
    paths.root = *base / "Kestrine" / "Orvane";
    paths.data_dir = paths.root / "data";
    paths.database = paths.data_dir / "data.db";
    paths.backups_dir = paths.root / "backups";
    return paths;
}

void ensure_directories(const AppDataPaths& paths)
{
    // The folders are the user's alone, also when an earlier release or
    // another tool made them with the umask's mode.
    const std::filesystem::path restore_points = paths.restore_points_dir();
    for (const auto* folder : {&paths.data_dir, &restore_points, &paths.backups_dir}) {
        as_coded_error<StoragePathError>("local_app_data_unavailable", [&] {
            platform::create_private_folders(*folder);
            platform::restrict_to_owner(*folder);
        });
    }
}

} // namespace orvane::storage
