#include "storage/data_folder.h"

#include "common/internal_error.h"
#include "platform/files.h"

#include <system_error>

namespace orvane::storage {

std::optional<platform::InstanceLock> claim_data_folder(const AppDataPaths& paths)
{
    ensure_directories(paths);
    std::optional<platform::InstanceLock> lock = as_coded_error<StoragePathError>(
        "local_app_data_unavailable", [&] { return platform::InstanceLock::try_acquire(paths.instance_lock()); });
    if (!lock) {
        return std::nullopt;
    }
    // Only the holder of the lock may clear temporaries: another program's
    // could still be in use.
    platform::remove_orphaned_temporaries(paths.data_dir);
    platform::remove_orphaned_temporaries(paths.backups_dir);
    platform::remove_orphaned_temporaries(paths.restore_points_dir());
    // Earlier releases wrote the launch lock through this fixed name.
    std::filesystem::path legacy_lock_temporary = paths.app_lock();
    legacy_lock_temporary += ".tmp";
    std::error_code ignored;
    std::filesystem::remove(legacy_lock_temporary, ignored);
    return lock;
}

} // namespace orvane::storage
