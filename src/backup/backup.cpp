#include "backup/backup.h"

#include "backup/backup_crypto.h"
#include "backup/backup_payload.h"
#include "backup/database_image.h"
#include "common/dates.h"
#include "common/internal_error.h"
#include "common/parallel.h"
#include "common/text.h"
#include "common/utf8_path.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "storage/database_copy.h"
#include "storage/database_health.h"
#include "storage/instructor_protection.h"
#include "storage/key_check.h"
#include "storage/schema.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <future>
#include <system_error>

namespace orvane::backup {

namespace {

using storage::Connection;
using UuidBytes = std::array<std::uint8_t, BACKUP_ID_SIZE>;

struct PortableImage {
    ImageBuffer image;
    int schema_version = 0;
};

struct KeptCopy {
    std::filesystem::path path;
};

UuidBytes random_uuid4()
{
    UuidBytes bytes{};
    platform::random_bytes(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

std::string upper_hex(std::span<const std::uint8_t> bytes)
{
    std::string text = to_hex(bytes);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
    return text;
}

bool has_backup_extension(const std::filesystem::path& path)
{
    std::string extension = utf8_of(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return extension == BACKUP_EXTENSION;
}

bool path_exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Creates `folder` with its parents; the error carries no path, unlike filesystem_error.
void create_folder(const std::filesystem::path& folder)
{
    if (!folder.empty())
        platform::create_private_folders(folder);
}

void write_protected_rows(Connection& connection, const std::vector<storage::StoredInstructorFields>& rows)
{
    storage::TransactionScope scope(connection);
    storage::write_stored_instructor_fields(connection, rows);
    scope.commit();
}

// The fields in the clear form a backup carries them in. Called for
// thousands of rows at once, from several threads.
void make_portable(const storage::DataProtector& protector, storage::ProtectedInstructorFields& fields)
{
    for (Bytes& value : fields.blobs) {
        const std::string clear = protector.unprotect(value, fields.encryption_version);
        value.assign(PORTABLE_VALUE_PREFIX.begin(), PORTABLE_VALUE_PREFIX.end());
        value.insert(value.end(), clear.begin(), clear.end());
    }
}

// make_portable undone under this user's protector; a field that is not in
// the portable form is "backup_payload_invalid".
void protect_portable(const storage::DataProtector& protector, storage::ProtectedInstructorFields& fields)
{
    for (Bytes& value : fields.blobs) {
        if (value.size() < PORTABLE_VALUE_PREFIX.size() ||
            !std::equal(PORTABLE_VALUE_PREFIX.begin(), PORTABLE_VALUE_PREFIX.end(), value.begin()))
            throw BackupError("backup_payload_invalid");
        const std::string clear(value.begin() + static_cast<std::ptrdiff_t>(PORTABLE_VALUE_PREFIX.size()), value.end());
        if (!text::is_valid_utf8(clear))
            throw BackupError("backup_payload_invalid");
        value = protector.protect(clear);
    }
    fields.encryption_version = protector.version();
}

PortableImage portable_database(const storage::InsuranceRepository& repository)
{
    return as_backup_error("backup_creation_failed", [&] {
        // The header and the schema are checked here, not the whole file:
        // every restore checks a backup's image in full before anything is
        // replaced, and a whole-file check of the live database would cost
        // more than the backup itself.
        Connection live = repository.connect();
        const int version = identify_database(live, false);
        KeptMemoryDatabase kept(live);
        live.close();

        Connection& memory = kept.connection();
        std::vector<storage::StoredInstructorFields> rows = storage::read_stored_instructor_fields(memory);
        const storage::DataProtector& protector = repository.protector();
        for_each_index(rows.size(), [&](std::size_t i) { make_portable(protector, rows[i].fields); });
        write_protected_rows(memory, rows);
        // The check is of this user's key, which a portable image does not carry.
        storage::forget_key_check(memory);
        // A backup that its restore would refuse is never reported made.
        require_own_schema(memory);
        return PortableImage{kept.release(), version};
    });
}

// The restored database in memory, with its bytes read in place.
struct RestoredImage {
    Connection memory;
    std::span<const std::uint8_t> bytes;
};

// The restored image: the portable `image`, which lies in `container`,
// protected anew for this user and brought to this version, built where it
// lies. It is not checked whole here: the check of the built image runs
// beside its write, and nothing is replaced before it passed. A build that
// fails on an image that is not whole is "backup_database_invalid". Its key
// check is stamped `checked_at`.
RestoredImage build_restored_image(const storage::DataProtector& protector, ImageBuffer& container,
                                   std::span<const std::uint8_t> image, int metadata_version,
                                   std::string_view checked_at)
{
    Connection memory = as_backup_error("backup_restore_failed", [&] { return load_image_in_place(container, image); });
    try {
        return as_backup_error("backup_restore_failed", [&] {
            if (identify_database(memory, true) != metadata_version)
                throw BackupError("backup_payload_invalid");
            // A trigger of someone else's would run on the writes below.
            refuse_foreign_triggers(memory);

            std::vector<storage::StoredInstructorFields> rows = storage::read_stored_instructor_fields(memory);
            for_each_index(rows.size(), [&](std::size_t i) { protect_portable(protector, rows[i].fields); });
            write_protected_rows(memory, rows);

            bring_to_current_schema(memory);
            storage::forget_key_check(memory);
            storage::record_key_check(memory, protector, checked_at);
            const std::span<const std::uint8_t> bytes = image_in_place(memory);
            return RestoredImage{std::move(memory), bytes};
        });
    } catch (...) {
        // A damaged image may well fail to build: the check of what the
        // build left (its failed steps rolled back) tells why.
        const bool whole = as_backup_error("backup_restore_failed", [&] {
            return memory.handle() == nullptr || is_whole_image(image_in_place(memory));
        });
        if (!whole)
            throw BackupError("backup_database_invalid");
        throw;
    }
}

// A synced temporary beside the new file `target`, holding `bytes`, removed
// again unless it is moved. A file that exists at `target` is
// "backup_target_exists".
platform::StagedFile stage_new_file(const std::filesystem::path& target)
{
    create_folder(target.parent_path());
    if (path_exists(target))
        throw BackupError("backup_target_exists");
    return as_backup_error("backup_write_failed", [&] { return platform::StagedFile(target); });
}

// Moves the staged file into place, never over a file: one that appeared
// since it was staged is "backup_target_exists".
void move_new_file(platform::StagedFile& staged)
{
    as_backup_error("backup_write_failed", [&] {
        try {
            // A completed move is the backup, even when its folder sync failed.
            staged.move_into_place(platform::Placement::keep_existing);
        } catch (const platform::FileExistsError&) {
            throw BackupError("backup_target_exists");
        }
    });
}

// Named by the restore's time, local, to the second.
std::string kept_copy_name(SystemTime restored_at)
{
    const LocalDateTime now = local_date_time(restored_at);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02u%02u_%02d%02d%02d", static_cast<int>(now.date.year()),
                  static_cast<unsigned>(now.date.month()), static_cast<unsigned>(now.date.day()), now.hour, now.minute,
                  now.second);
    const UuidBytes id = random_uuid4();
    return "pre_restore_" + std::string(stamp) + "_" + to_hex(id).substr(0, 8) + ".db";
}

// The current database copied into the new file `target`: SQLite's own
// page copy of it, or, when SQLite finds the file damaged or no database at
// all, its raw bytes, so that a restore also replaces a register that no
// longer opens. Database errors of another kind pass as they are: nothing
// has been replaced yet.
void copy_current_database(const storage::InsuranceRepository& repository, const std::filesystem::path& target)
{
    try {
        // A plain connection, which leaves the journal mode as it is.
        Connection live = Connection::open(repository.database_path(), storage::BUSY_TIMEOUT_MS);
        storage::copy_database(live, target);
        return;
    } catch (const storage::DatabaseError& error) {
        if (!storage::is_damaged_database_error(error))
            throw;
    }
    as_backup_error<InternalError>("backup_restore_failed", [&] {
        // The failed page copy may have left a file at `target`; it goes
        // first, and the raw copy then creates the file anew. mingw's
        // copy_file refuses a target that exists even with
        // overwrite_existing: it takes any two files on one drive for the
        // same file.
        std::filesystem::remove(target);
        std::filesystem::copy_file(repository.database_path(), target);
    });
}

// The copy of the current database kept in the backups folder, written
// straight from the database file through a synced temporary, never held
// in memory; absent when there is no database. It is not checked again: it
// is what there was. Its name carries `restored_at`.
std::optional<KeptCopy> keep_current_database(const storage::InsuranceRepository& repository,
                                              const std::filesystem::path& backups_dir, SystemTime restored_at)
{
    if (!path_exists(repository.database_path()))
        return std::nullopt;
    KeptCopy kept{backups_dir / kept_copy_name(restored_at)};
    create_folder(backups_dir);
    if (path_exists(kept.path))
        throw BackupError("backup_target_exists");
    platform::StagedFile staged(kept.path);
    copy_current_database(repository, staged.path());
    as_backup_error("backup_write_failed", [&] {
        try {
            staged.seal_written();
            // A completed move is the copy, even when its folder sync failed.
            staged.move_into_place(platform::Placement::keep_existing);
        } catch (const platform::FileExistsError&) {
            throw BackupError("backup_target_exists");
        }
    });
    return kept;
}

// The restore point before a restore. A register that is missing or that
// SQLite cannot read gets none: restoring a backup is how it comes back,
// and the copy kept in the backups folder holds its bytes as they are. The
// points are rotated only once the restore goes on to its end.
std::optional<storage::RestorePoint> keep_restore_point(const storage::InsuranceRepository& repository, SystemTime now)
{
    const storage::RestorePoints* points = repository.restore_points();
    if (points == nullptr || !path_exists(repository.database_path()))
        return std::nullopt;
    try {
        return points->make_unrotated(repository.database_path(), storage::RestorePointCause::backup_restore, now);
    } catch (const storage::RestorePointError& error) {
        if (error.code() != storage::RESTORE_POINT_SOURCE_DAMAGED)
            throw;
    }
    return std::nullopt;
}

// What a stopped restore made goes again: the copy kept for it and its
// restore point, which would read as a restore that never happened.
void remove_made_for_restore(const std::optional<KeptCopy>& kept, const std::optional<storage::RestorePoint>& point)
{
    std::error_code ignored;
    if (kept)
        std::filesystem::remove(kept->path, ignored);
    if (point)
        std::filesystem::remove(point->path, ignored);
}

// The restore point of a restore, made on a thread of its own from the
// start of the build.
using PointBeside = std::shared_future<std::optional<storage::RestorePoint>>;

// Runs the steps of a restore between the start of its point and the start
// of the work beside it: when one fails, a point that could not be made is
// told instead, as it comes first. A point made stays, as after any failure
// before the move.
template <typename Steps> auto point_first(const PointBeside& point, Steps&& steps)
{
    try {
        return std::forward<Steps>(steps)();
    } catch (...) {
        point.get();
        throw;
    }
}

// What runs beside a restore on threads of its own: its restore point and
// the copy kept of the current database, both written from its file while
// the new one is built, and the whole check of the built image while it is
// written. Failures before the replacement are told in the order of the
// steps (a point that cannot be made, the build, the image's check, the
// kept copy, the written file), and a restore stopped by the point's
// failure or by a backup refused for its image leaves no kept copy behind;
// its point, once made, stays as after any failure before the move. Every
// thread is joined on every way out; the image checked must outlive this.
class BesideTheRestore {
  public:
    BesideTheRestore(const storage::InsuranceRepository& repository, const std::filesystem::path& backups_dir,
                     SystemTime restored_at, PointBeside point)
        : point_(std::move(point)), kept_copy_(start_beside([&repository, backups_dir, restored_at] {
              return keep_current_database(repository, backups_dir, restored_at);
          }))
    {
    }

    // After a failed build: no copy stays, and a point that could not be
    // made is raised (else the caller raises the build's failure).
    void after_failed_build()
    {
        discard_kept_copy();
        point_.get();
    }

    // After a stop asked during the build: neither the copy nor the point
    // stays, whatever became of them.
    void after_stop() noexcept
    {
        discard_kept_copy();
        try {
            remove_made_for_restore(std::nullopt, point_.get());
        } catch (...) {
        }
    }

    // The restore point, absent when the register gets none; a point that
    // could not be made stops the restore, and the kept copy goes.
    std::optional<storage::RestorePoint> point()
    {
        try {
            return point_.get();
        } catch (...) {
            discard_kept_copy();
            throw;
        }
    }

    // Starts the whole check of the built image.
    void check(std::span<const std::uint8_t> image)
    {
        image_check_ = start_beside(
            [image] { as_backup_error("backup_restore_failed", [image] { validate_image(image, false); }); });
    }

    // Raises the refusal of the built image, if any, once its check is
    // done; the copy is then removed again.
    void require_accepted_image()
    {
        if (!image_check_.valid())
            return;
        try {
            image_check_.get();
        } catch (...) {
            discard_kept_copy();
            throw;
        }
    }

    // Runs a step of the restore that follows the build. When it fails, a
    // refusal of the image or a failure of the copy is told instead.
    template <typename Step> auto in_step_order(Step&& step) -> decltype(std::forward<Step>(step)())
    {
        try {
            return std::forward<Step>(step)();
        } catch (...) {
            point();
            require_accepted_image();
            kept_copy();
            throw;
        }
    }

    // The kept copy, absent when there was no database; its failure passes
    // as it is, since nothing has been replaced. Called once, after the build.
    std::optional<KeptCopy> kept_copy() { return kept_copy_.get(); }

  private:
    // Waits for the copy and removes it; a failure of the copy itself is
    // dropped, as the failure that led here is the one told.
    void discard_kept_copy() noexcept
    {
        if (!kept_copy_.valid())
            return;
        try {
            if (const std::optional<KeptCopy> kept = kept_copy_.get()) {
                std::error_code ignored;
                std::filesystem::remove(kept->path, ignored);
            }
        } catch (...) {
        }
    }

    PointBeside point_;
    std::future<std::optional<KeptCopy>> kept_copy_;
    std::shared_future<void> image_check_;
};

} // namespace

BackupResult create_backup(const storage::InsuranceRepository& repository, const std::filesystem::path& output_path,
                           std::string_view password, std::optional<std::int64_t> iterations, Progress* progress)
{
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    if (!has_backup_extension(output_path))
        throw BackupError("backup_extension_invalid");
    const UuidBytes backup_id = random_uuid4();
    told.begin_step(BackupStage::copy_database);
    // The key needs nothing of the database, so it is derived while the
    // database is copied; each takes about as long as the other.
    std::future<std::unique_ptr<const SealingKey>> deriving = as_backup_error("backup_creation_failed", [&] {
        return start_beside([password, rounds = iterations.value_or(PBKDF2_ITERATIONS)] {
            return derive_sealing_key(password, rounds);
        });
    });
    // The one copy of the database becomes the container where it lies:
    // the payload's prefix and the container's header go in front of the
    // image, and the payload is sealed in place.
    PortableImage portable = portable_database(repository);
    told.stop_if_asked();
    told.begin_step(BackupStage::seal);
    const int schema_version = portable.schema_version;
    const SystemTime created_at = repository.now();
    const Bytes prefix = payload_prefix(backup_id, storage::utc_text(created_at), schema_version);
    portable.image.make_room_in_front(BACKUP_OVERHEAD + prefix.size());
    const std::span<std::uint8_t> sealed = portable.image.bytes();
    std::copy(prefix.begin(), prefix.end(), sealed.begin() + static_cast<std::ptrdiff_t>(BACKUP_OVERHEAD));
    seal_backup_in_place(sealed, *deriving.get());
    const std::span<const std::uint8_t> container = sealed;
    told.stop_if_asked();
    told.begin_step(BackupStage::write_file);

    // The digest is taken while the file is written; both only read the container.
    std::future<platform::Sha256Digest> digesting = as_backup_error("backup_creation_failed", [container] {
        return start_beside([container] { return platform::sha256(container); });
    });
    platform::StagedFile staged = stage_new_file(output_path);
    as_backup_error("backup_write_failed", [&] { staged.write(container); });
    const platform::Sha256Digest digest = as_backup_error("backup_creation_failed", [&] { return digesting.get(); });
    // Until the move a stop leaves nothing: the temporary goes with `staged`.
    if (!told.begin_finishing())
        throw WorkStopped{};
    told.begin_step(BackupStage::finish);
    move_new_file(staged);
    try {
        repository.record_backup(backup_id, BACKUP_FORMAT_VERSION, schema_version, digest, created_at);
        return BackupResult{output_path, to_hex(backup_id), upper_hex(digest),
                            static_cast<std::int64_t>(container.size()), schema_version};
    } catch (...) {
        // An unrecorded backup file is not left behind.
        std::error_code ignored;
        std::filesystem::remove(output_path, ignored);
        throw;
    }
}

RestoreResult restore_backup(const storage::InsuranceRepository& repository, const storage::AppDataPaths& paths,
                             const std::filesystem::path& backup_path, std::string_view password,
                             const std::function<void(RestoreStep)>& before_step, Progress* progress)
{
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    told.begin_step(RestoreStage::read_backup);
    std::error_code error;
    if (!has_backup_extension(backup_path) || !std::filesystem::is_regular_file(backup_path, error))
        throw BackupError("invalid_backup");
    // A file larger than any container is refused before it is read into memory.
    const std::uintmax_t size = std::filesystem::file_size(backup_path, error);
    if (error || size > MAX_BACKUP_SIZE + BACKUP_OVERHEAD)
        throw BackupError("invalid_backup");
    // The container is opened where it lies, in a buffer that becomes the
    // restored database: the payload is its own bytes, and the image is
    // built where it lies, so that a restore holds one copy of it.
    ImageBuffer container = as_backup_error<InternalError>("invalid_backup", [&] {
        ImageBuffer read;
        platform::read_file_into(backup_path, [&](std::uintmax_t found) {
            if (found > MAX_BACKUP_SIZE + BACKUP_OVERHEAD)
                throw BackupError("invalid_backup");
            read = ImageBuffer::allocate(static_cast<std::size_t>(found));
            return read.bytes();
        });
        return read;
    });
    told.stop_if_asked();
    told.begin_step(RestoreStage::open_backup);
    const DecodedPayload decoded = decode_payload(open_backup_in_place(container.bytes(), password));

    // Up to here nothing on disk has changed.
    told.stop_if_asked();
    told.begin_step(RestoreStage::build_image);
    const SystemTime now = repository.now();
    // The point needs nothing of the build, so the two cores of a small PC
    // share them; nothing is replaced before it is there.
    const PointBeside point_made = start_beside([&repository, now] { return keep_restore_point(repository, now); });
    // Declared first, so that the threads beside, which read it, are joined before it goes.
    std::optional<RestoredImage> restored;
    BesideTheRestore beside = point_first(point_made, [&] {
        run_step(before_step, RestoreStep::build_image);
        // The restored register is protected anew. Where the key of the
        // current one is lost, restoring a backup is how its data comes
        // back, so a missing key is made here (the current database is kept
        // as it is).
        as_backup_error("backup_restore_failed", [&] { repository.protector().create_key_if_missing(); });

        run_step(before_step, RestoreStep::keep_copy);
        storage::ensure_directories(paths);
        return as_backup_error("backup_restore_failed",
                               [&] { return BesideTheRestore(repository, paths.backups_dir, now, point_made); });
    });
    try {
        // The register in place, and its key check, are what the restore replaces.
        restored = build_restored_image(repository.unchecked_protector(), container, decoded.image,
                                        decoded.source_schema_version, storage::utc_text(now));
    } catch (...) {
        beside.after_failed_build();
        throw;
    }
    if (told.cancelled()) {
        beside.after_stop();
        throw WorkStopped{};
    }
    told.begin_step(RestoreStage::check_image);
    beside.check(restored->bytes);

    const std::filesystem::path& database = repository.database_path();
    platform::StagedFile staged = beside.in_step_order([&] { return staging_beside(database); });
    const bool same = beside.in_step_order([&] { return write_and_compare(staged, restored->bytes, before_step); });
    const std::optional<storage::RestorePoint> point = beside.point();
    beside.require_accepted_image();
    const std::optional<KeptCopy> kept = beside.kept_copy();
    // The written file must hold exactly the checked image.
    if (!same)
        throw BackupError("backup_database_invalid");
    restored.reset(); // checked and written
    // Until the move the register is untouched; the temporary goes with `staged`.
    if (!told.begin_finishing()) {
        remove_made_for_restore(kept, point);
        throw WorkStopped{};
    }
    told.begin_step(RestoreStage::replace);
    if (point)
        repository.restore_points()->rotate(repository.database_path(), now);

    // Read back from the kept copy only when a rollback needs it.
    const KeptRegister former = [&]() -> std::optional<Bytes> {
        if (!kept)
            return std::nullopt;
        Bytes bytes = platform::read_file(kept->path);
        mark_rollback_journal(bytes);
        return bytes;
    };
    put_in_place(repository, staged, former, before_step, [&] { repository.record_restore(now); });

    return RestoreResult{decoded.backup_id, decoded.source_schema_version, repository.schema_version(),
                         kept ? std::optional(kept->path) : std::nullopt, now};
}

} // namespace orvane::backup
