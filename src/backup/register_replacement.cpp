#include "backup/register_replacement.h"

#include "backup/backup_error.h"
#include "backup/database_image.h"
#include "common/parallel.h"
#include "platform/files.h"
#include "storage/schema.h"

#include <algorithm>
#include <exception>
#include <future>
#include <initializer_list>
#include <system_error>

namespace orvane::backup {

namespace {

std::filesystem::path companion(const std::filesystem::path& database, const char* suffix)
{
    std::filesystem::path path = database;
    path += suffix;
    return path;
}

// Removes the files named `database` + each suffix; missing ones are no error.
void remove_database_files(const std::filesystem::path& database, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes) {
        std::error_code error;
        std::filesystem::remove(companion(database, suffix), error);
        if (error)
            throw platform::FileError("file_remove_failed");
    }
}

// Whether the temporary holds exactly `image`; a failed read is a file
// that cannot be trusted.
bool holds_image(const platform::StagedFile& staged, std::span<const std::uint8_t> image)
{
    try {
        return staged.holds(image);
    } catch (const platform::FileError&) {
        throw BackupError("backup_database_invalid");
    }
}

void move_into_place(const std::filesystem::path& target, platform::StagedFile& staged, const StepHook& before_step)
{
    as_backup_error("backup_restore_failed", [&] {
        run_step(before_step, RestoreStep::move);
        // A journal left beside the target belongs to the old file and must
        // never be applied to the new one.
        remove_database_files(target, {"-wal", "-shm", "-journal"});
        // From here the new database is in place, even when the folder sync
        // after the move failed: what follows runs as after any replacement.
        staged.move_into_place(platform::Placement::replace_existing);
    });
}

void replace_database(const std::filesystem::path& target, std::span<const std::uint8_t> image)
{
    platform::StagedFile staged = staging_beside(target);
    write_checked(staged, image, {});
    move_into_place(target, staged, {});
}

} // namespace

void run_step(const StepHook& before_step, RestoreStep step)
{
    if (before_step)
        before_step(step);
}

void bring_to_current_schema(storage::Connection& memory)
{
    // The schema steps are our own transactions on the image, with foreign
    // keys enforced; the written file is checked whole before it replaces
    // anything.
    storage::initialize_schema(memory);
    if (storage::read_user_version(memory) != storage::SCHEMA_VERSION)
        throw BackupError("backup_schema_unsupported");
    require_own_schema(memory);
}

platform::StagedFile staging_beside(const std::filesystem::path& target)
{
    return as_backup_error("backup_restore_failed", [&] {
        if (!target.parent_path().empty())
            platform::create_private_folders(target.parent_path());
        return platform::StagedFile(target);
    });
}

bool write_and_compare(platform::StagedFile& staged, std::span<const std::uint8_t> image, const StepHook& before_step)
{
    return as_backup_error("backup_restore_failed", [&] {
        run_step(before_step, RestoreStep::write_temporary);
        staged.write_unsynced(image);
        run_step(before_step, RestoreStep::validate_temporary);
        // Joined on every way out: the future waits for its thread.
        std::future<void> syncing = start_beside([&staged] { staged.seal_written(); });
        bool same = false;
        try {
            same = holds_image(staged, image);
        } catch (...) {
            syncing.get();
            throw;
        }
        syncing.get();
        return same;
    });
}

// The check runs on `image` where it lies in memory while the file is
// written and synced; the file is then read back and must hold exactly
// those bytes. A read-only connection on the file would not do for the
// check: SQLite leaves CHECK constraints out of the schema of a database it
// opens read-only, and so out of its integrity check. A failed write is told
// first, as it comes first, then the check's verdict, then a file that
// differs from its image.
void write_checked(platform::StagedFile& staged, std::span<const std::uint8_t> image, const StepHook& before_step,
                   CheckDepth depth)
{
    as_backup_error("backup_restore_failed", [&] {
        // Joined on every way out: the future waits for its thread.
        std::future<int> checking = start_beside([image, depth] { return validate_image(image, false, depth); });
        const bool same = write_and_compare(staged, image, before_step);
        checking.get();
        if (!same)
            throw BackupError("backup_database_invalid");
    });
}

void put_in_place(const storage::InsuranceRepository& repository, platform::StagedFile& staged,
                  const KeptRegister& kept, const StepHook& before_step, const std::function<void()>& record)
{
    const std::filesystem::path& database = repository.database_path();
    // Until the move, the former database is untouched and needs no rollback.
    bool replaced = false;
    // The image in place was checked whole: a damaged register it replaces,
    // or one whose check had not finished, no longer holds writes back.
    storage::WriteGate& gate = repository.write_gate();
    const storage::WriteGate::State former_gate = gate.state();
    try {
        // The start's check may still read the file: it lets go of it first.
        gate.release_file();
        move_into_place(database, staged, before_step);
        replaced = true;
        gate.open();
        run_step(before_step, RestoreStep::initialize);
        repository.initialize();
        run_step(before_step, RestoreStep::audit);
        record();
        gate.end_replacement(true);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            if (replaced) {
                if (const std::optional<Bytes> former = kept())
                    replace_database(database, *former);
                else
                    remove_database_files(database, {"", "-wal", "-shm", "-journal"});
                // The former register is back as it was, and so are its writes.
                if (former_gate == storage::WriteGate::State::damaged)
                    gate.refuse();
                else if (former_gate == storage::WriteGate::State::checking)
                    gate.resume_check();
            }
            gate.end_replacement(false);
        } catch (...) {
            throw BackupError("backup_restore_rollback_failed");
        }
        try {
            std::rethrow_exception(failure);
        } catch (const BackupError&) {
            throw;
        } catch (const DiskError&) {
            throw;
        } catch (...) {
            throw BackupError("backup_restore_failed");
        }
    }
}

} // namespace orvane::backup
