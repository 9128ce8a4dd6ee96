#pragma once

// Taking the data folder for one running program: its folders, the lock that
// keeps a second program away, and the clean-up of what a killed one left.

#include "platform/instance_lock.h"
#include "storage/paths.h"

#include <optional>

namespace orvane::storage {

// Creates the folders (owner-only), takes the instance lock before anything
// opens the database, then removes the temporary files of our own naming
// that a killed process left in the data and backups folders. Absent, with
// nothing touched but the folders, when another program holds the lock.
// Throws StoragePathError "local_app_data_unavailable" when the folders or
// the lock file cannot be made.
std::optional<platform::InstanceLock> claim_data_folder(const AppDataPaths& paths);

} // namespace orvane::storage
