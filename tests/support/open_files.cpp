/*
 * Counts descriptors by resolving each link in /proc/self/fd and comparing its target with the
 * database's canonical path.
 */
#include "support/open_files.h"

#include <string>
#include <system_error>

namespace orvane::testing {

int descriptors_on(const std::filesystem::path& database)
{
#ifdef __linux__
    namespace fs = std::filesystem;
    const std::string name = fs::weakly_canonical(database).string();
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may close between listing and reading, so a failed link is skipped instead
        // of throwing.
        std::error_code gone;
        const std::string target = fs::read_symlink(entry.path(), gone).string();
        if (!gone && (target == name || target == name + "-wal" || target == name + "-shm")) {
            ++count;
        }
    }
    return count;
#else
    (void)database;
    return -1;
#endif
}

} // namespace orvane::testing
