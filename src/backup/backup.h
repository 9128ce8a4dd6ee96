#pragma once

// Password backups of the whole database and their restore.
//
// A backup copies the live database into memory, replaces every protected
// instructor field by a portable clear form, and seals the image under the
// user's password, so that any user on any computer can restore it. A
// restore validates and re-protects the image in memory, keeps a copy of the
// current database in the backups folder, and only then replaces the
// database file; a failure after the replacement puts the kept copy back.
// The copy of the current database is taken while the backup is opened;
// the whole check of the backup's image and the writing of that copy run on
// threads of their own while the new file is built, written and checked; the
// move waits for all of them.

#include "backup/register_replacement.h"
#include "common/clock.h"
#include "common/progress.h"
#include "storage/paths.h"
#include "storage/repository.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::backup {

inline constexpr std::string_view BACKUP_EXTENSION = ".vrnbak";
// "KSTR-PORTABLE" and a zero byte: marks a protected column carried in clear inside a backup.
inline constexpr std::string_view PORTABLE_VALUE_PREFIX{"KSTR-PORTABLE\0", 14};

struct BackupResult {
    std::filesystem::path output_path;
    std::string backup_id; // 32 lower-case hex digits
    std::string sha256;    // 64 upper-case hex digits of the container file
    std::int64_t size = 0; // bytes of the container file
    int source_schema_version = 0;
};

struct RestoreResult {
    std::string backup_id;
    int source_schema_version = 0;
    int restored_schema_version = 0;
    std::optional<std::filesystem::path> preserved_database; // absent when there was no database
    // The restore's one time, which its restore point, kept copy, key check
    // and audit event carry.
    SystemTime restored_at{};
};

// The steps of a backup as its Progress tells them. It may stop (with
// WorkStopped) after each step up to the file's move into place, and
// leaves nothing behind then: its temporary goes, nothing is recorded.
enum class BackupStage {
    copy_database,
    seal,
    write_file,
    finish, // the move into place and the record of the backup
    count,
};

// The steps of a restore. It may stop after each step up to the
// replacement of the register's file; then the register
// is untouched, and the restore point and the copy kept for the restore
// are removed again.
enum class RestoreStage {
    read_backup,
    open_backup,
    build_image,
    check_image,
    replace, // from the move on, the restore goes to its end
    count,
};

// Writes a new backup file (never over an existing one) and records it in
// the database. `iterations` absent means the container's default.
BackupResult create_backup(const storage::InsuranceRepository& repository, const std::filesystem::path& output_path,
                           std::string_view password, std::optional<std::int64_t> iterations = std::nullopt,
                           Progress* progress = nullptr);

// Replaces the repository's database by the backup's. `before_step`, when
// given, runs before each step; tests make a step fail through it.
RestoreResult restore_backup(const storage::InsuranceRepository& repository, const storage::AppDataPaths& paths,
                             const std::filesystem::path& backup_path, std::string_view password,
                             const std::function<void(RestoreStep)>& before_step = {}, Progress* progress = nullptr);

} // namespace orvane::backup
