#include "backup/restore_point_return.h"

#include "backup/backup_error.h"
#include "backup/database_image.h"
#include "common/parallel.h"
#include "platform/files.h"

#include <filesystem>
#include <future>
#include <optional>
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

// The point of the state left, made on a thread of its own beside the
// reading, writing and checking of the point returned to, which need
// nothing of it: the two cores of a small PC share the work. Until it is
// kept, it goes again on every way out, waited for first: the state it
// holds stays in place.
class PointOfTheStateLeft {
  public:
    PointOfTheStateLeft(const storage::InsuranceRepository& repository, const storage::RestorePoints& points,
                        SystemTime now)
        : making_(start_beside([&repository, &points, now] {
              return points.make_unrotated(repository.database_path(), storage::RestorePointCause::restore_point_return,
                                           now);
          }))
    {
    }
    ~PointOfTheStateLeft()
    {
        if (kept_ || (!made_ && !making_.valid()))
            return;
        try {
            std::error_code ignored;
            std::filesystem::remove(made().path, ignored);
        } catch (...) {
            // One that could not be made left nothing.
        }
    }
    PointOfTheStateLeft(const PointOfTheStateLeft&) = delete;
    PointOfTheStateLeft& operator=(const PointOfTheStateLeft&) = delete;

    // The point once made; its failure is raised.
    const storage::RestorePoint& made()
    {
        if (!made_) {
            try {
                made_ = making_.get();
            } catch (const storage::RestorePointError& error) {
                // A register SQLite no longer opens cannot be set aside as a
                // point, so going back cannot undo itself; a restore from a
                // backup can replace it (it keeps the file's raw bytes).
                if (error.code() == storage::RESTORE_POINT_SOURCE_DAMAGED)
                    throw storage::RestorePointError(RETURN_SOURCE_DAMAGED);
                throw;
            }
        }
        return *made_;
    }

    // From the replacement on, the point stays.
    const storage::RestorePoint& keep()
    {
        const storage::RestorePoint& point = made();
        kept_ = true;
        return point;
    }

  private:
    std::future<storage::RestorePoint> making_;
    std::optional<storage::RestorePoint> made_;
    bool kept_ = false;
};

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
    // The point made for going back is never rotated in before the move, so
    // the one returned to stays while it is read.
    const SystemTime now = repository.now();
    PointOfTheStateLeft point_before(repository, *points, now);
    const ReturnImage image = build_return_image(point.path);
    told.stop_if_asked();
    told.begin_step(ReturnStage::check_image);

    platform::StagedFile staged = staging_beside(repository.database_path());
    try {
        write_checked(staged, image.bytes, before_step, CheckDepth::quick);
    } catch (...) {
        // A point that could not be made is told first: nothing moves
        // without it.
        point_before.made();
        throw;
    }
    // Nothing is moved before the point is there.
    point_before.made();
    // Until the move the register is untouched; the temporary goes with
    // `staged`, and the point made for going back goes too, as on a failure.
    if (!told.begin_finishing())
        throw WorkStopped{};
    RestorePointReturn result{point_before.keep(), 0};
    told.begin_step(ReturnStage::replace);
    points->rotate(repository.database_path(), now);
    // The state just left is read back only when the replacement fails.
    const KeptRegister former = [&]() -> std::optional<Bytes> { return read_kept_point(result.point_before.path); };
    put_in_place(repository, staged, former, before_step, [&] { repository.record_restore_point_return(now); });
    result.schema_version = repository.schema_version();
    return result;
}

} // namespace orvane::backup
