#pragma once

// The one checked replacement of the register's file, shared by a restore
// from a password backup and by going back to a restore point: the new
// image is written to a synced temporary beside the database, checked whole
// and read back, then moved over the database in one step; after the move
// the register is initialised and the change recorded, and any failure from
// there puts the kept copy of the former register back.

#include "backup/database_check.h"
#include "storage/repository.h"
#include "storage/sqlite.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace orvane::platform {
class StagedFile;
}

namespace orvane::backup {

// The points of a replacement, in order, at which a step hook is called.
// build_image and keep_copy belong to a restore alone.
enum class RestoreStep {
    build_image,
    keep_copy,
    write_temporary,
    validate_temporary,
    move,
    initialize,
    audit,
};

using StepHook = std::function<void(RestoreStep)>;

void run_step(const StepHook& before_step, RestoreStep step);

// Brings a database image loaded in memory to this version's schema and
// requires it to be exactly this version's: "backup_schema_unsupported",
// "backup_database_invalid". Its writes are the schema steps alone.
void bring_to_current_schema(storage::Connection& memory);

// An empty temporary beside `target`, removed again unless it is moved.
platform::StagedFile staging_beside(const std::filesystem::path& target);

// Writes the temporary with `image`, synced, and tells whether what it
// holds is exactly `image`, compared as it is read back. A failed write is
// raised; a failed read is "backup_database_invalid".
bool write_and_compare(platform::StagedFile& staged, std::span<const std::uint8_t> image, const StepHook& before_step);

// The same, raising "backup_database_invalid" unless what the temporary
// holds passes the check to `depth` (run on `image` meanwhile) and is
// exactly `image`.
void write_checked(platform::StagedFile& staged, std::span<const std::uint8_t> image, const StepHook& before_step,
                   CheckDepth depth = CheckDepth::full);

// The former register's bytes, asked for only when a rollback needs them;
// absent when there was no database before.
using KeptRegister = std::function<std::optional<Bytes>()>;

// Moves the checked temporary over the database, initialises the register
// and runs `record` (its audit event). Once moved, any failure puts the
// `kept` register back through the same checked write, or removes the new
// database when there was none before; a failed rollback is
// "backup_restore_rollback_failed", else the failure passes on, as
// "backup_restore_failed" when it is not a BackupError.
void put_in_place(const storage::InsuranceRepository& repository, platform::StagedFile& staged,
                  const KeptRegister& kept, const StepHook& before_step, const std::function<void()>& record);

} // namespace orvane::backup
