#include "backup/restore_point_return.h"

#include "backup/backup_error.h"
#include "backup/database_image.h"
#include "common/parallel.h"
#include "platform/files.h"

#include <filesystem>
#include <future>
#include <system_error>

namespace orvane::backup {

namespace {

// The point's state at this version. A point is a page copy this program
// made of its own register, in its own folder, and is checked as the
// register is held at every start: by the quick check (every page and
// tree, the freelist, every row's types and constraints), with the foreign
// keys and the schema on top, so that a point damaged or cut since is
// refused. The full check's comparison of index entries with their rows
// guards a backup, which may come from another PC's damaged register; here
// it would hold a point to more than the register it was a copy of, at
// twice the cost.
struct ReturnImage {
    storage::Connection memory;
    std::span<const std::uint8_t> bytes;
};

ReturnImage build_return_image(const std::filesystem::path& point)
{
    storage::Connection memory = as_coded_error<BackupError, platform::FileError>(
        "restore_point_invalid", [&] { return load_image_file(point); });
    return as_backup_error("backup_restore_failed", [&] {
        identify_database(memory, true);
        refuse_foreign_triggers(memory);
        bring_to_current_schema(memory);
        const std::span<const std::uint8_t> bytes = image_in_place(memory);
        return ReturnImage{std::move(memory), bytes};
    });
}

// The bytes of the point of the state just left, for a rollback.
Bytes read_kept_point(const std::filesystem::path& point)
{
    storage::Connection memory = as_coded_error<BackupError, platform::FileError>(
        "backup_restore_rollback_failed", [&] { return load_image_file(point); });
    const std::span<const std::uint8_t> bytes = image_in_place(memory);
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

RestorePointReturn return_to_restore_point(const storage::InsuranceRepository& repository,
                                           const storage::RestorePoint& point, const StepHook& before_step,
                                           Progress* progress)
{
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    told.begin_step(ReturnStage::read_point);
    const storage::RestorePoints* points = repository.restore_points();
    if (points == nullptr)
        throw storage::RestorePointError("restore_point_failed");
    // Read before the point of the current state is made, whose rotation
    // may remove the one returned to.
    const SystemTime now = repository.now();
    const ReturnImage image = build_return_image(point.path);
    told.stop_if_asked();
    told.begin_step(ReturnStage::check_image);

    // The point of the current state needs nothing of the image, so it is
    // made while the image is written and checked; nothing is moved before
    // it is there. Joined on every way out, as the future waits.
    std::future<storage::RestorePoint> making = start_beside([&repository, points, now] {
        return points->make_unrotated(repository.database_path(), storage::RestorePointCause::restore_point_return,
                                      now);
    });
    platform::StagedFile staged = staging_beside(repository.database_path());
    try {
        write_checked(staged, image.bytes, before_step, CheckDepth::quick);
    } catch (...) {
        // A point that could not be made is told first: it comes first. One
        // that was made goes again, as the state it holds stays in place.
        const storage::RestorePoint made = making.get();
        std::error_code ignored;
        std::filesystem::remove(made.path, ignored);
        throw;
    }
    RestorePointReturn result{making.get(), 0};
    // Until the move the register is untouched; the temporary goes with
    // `staged`, and the point made for going back goes too, as on a failure.
    if (!told.begin_finishing()) {
        std::error_code ignored;
        std::filesystem::remove(result.point_before.path, ignored);
        throw WorkStopped{};
    }
    told.begin_step(ReturnStage::replace);
    points->rotate(repository.database_path(), now);
    // The state just left is read back only when the replacement fails.
    const KeptRegister former = [&]() -> std::optional<Bytes> { return read_kept_point(result.point_before.path); };
    put_in_place(repository, staged, former, before_step, [&] { repository.record_restore_point_return(now); });
    result.schema_version = repository.schema_version();
    return result;
}

} // namespace orvane::backup
