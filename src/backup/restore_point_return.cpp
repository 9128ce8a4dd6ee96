#include "backup/restore_point_return.h"

#include "backup/backup_error.h"
#include "backup/database_image.h"
#include "platform/files.h"

namespace orvane::backup {

namespace {

// A point's bytes as an image that loads in memory: its header still says
// WAL, as the register it was copied from.
Bytes read_point(const std::filesystem::path& path, const char* failure)
{
    Bytes bytes = as_coded_error<BackupError, InternalError>(failure, [&] { return platform::read_file(path); });
    if (bytes.size() < 100)
        throw BackupError("backup_database_invalid");
    bytes[18] = 1;
    bytes[19] = 1;
    return bytes;
}

// The point's state at this version, checked as a restore checks a backup.
struct ReturnImage {
    storage::Connection memory;
    std::span<const std::uint8_t> bytes;
};

ReturnImage build_return_image(std::span<const std::uint8_t> point)
{
    return as_backup_error("backup_restore_failed", [&] {
        storage::Connection memory = load_image(point);
        identify_database(memory, true);
        refuse_foreign_triggers(memory);
        bring_to_current_schema(memory);
        const std::span<const std::uint8_t> bytes = image_in_place(memory);
        return ReturnImage{std::move(memory), bytes};
    });
}

} // namespace

RestorePointReturn return_to_restore_point(const storage::InsuranceRepository& repository,
                                           const storage::RestorePoint& point, const StepHook& before_step)
{
    // Read before the point of the current state is made: its rotation may
    // remove the one returned to.
    const Bytes target = read_point(point.path, "restore_point_invalid");
    const ReturnImage image = build_return_image(target);

    RestorePointReturn result;
    result.point_before = repository.make_restore_point(storage::RestorePointCause::restore_point_return);
    const std::optional<Bytes> kept =
        result.point_before ? std::optional(read_point(result.point_before->path, "backup_restore_failed"))
                            : std::nullopt;

    platform::StagedFile staged = staging_beside(repository.database_path());
    write_checked(staged, image.bytes, before_step);
    put_in_place(repository, staged, kept ? std::optional(std::span<const std::uint8_t>(*kept)) : std::nullopt,
                 before_step, [&] { repository.record_restore_point_return(); });
    result.schema_version = repository.schema_version();
    return result;
}

} // namespace orvane::backup
