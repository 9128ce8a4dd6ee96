#pragma once

// Restore points: dated copies of the register, made with SQLite's own
// backup before every operation that changes or removes much at once, and
// once a day. They lie in the data folder's "restore-points" folder, are
// bound to this PC and user like the register itself (the protected fields
// stay as they are), and are kept by age buckets within a share of the disk.
//
// Everything a point records is in its file name:
//   20270104T195012.345Z_01_employment_notice_approval_v9.db
// the UTC time to the millisecond, a sequence number among points made in
// the same millisecond, the cause, and the schema version. A copy is written
// under a temporary name of the platform's naming and renamed once synced,
// so a copy that was not finished is never listed and is removed at the
// next start.

#include "common/clock.h"
#include "common/coded_error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {

// A point could not be made, so the operation it was to precede does not
// run: RESTORE_POINT_SOURCE_DAMAGED, "restore_point_failed". A disk that
// refuses the copy is a DiskError ("disk_full", "folder_not_writable"),
// which stops the operation the same way.
class RestorePointError : public CodedError {
  public:
    using CodedError::CodedError;
};

// The register itself is damaged or no database.
inline constexpr const char* RESTORE_POINT_SOURCE_DAMAGED = "restore_point_source_damaged";

// What a point came before.
enum class RestorePointCause {
    employment_notice_approval,
    industrial_notice_approval,
    employment_notice_cancellation,
    industrial_notice_cancellation,
    instructor_import,
    opening_balance_import,
    backup_restore,
    restore_point_return,
    data_reset,
    daily,
};

inline constexpr RestorePointCause ALL_RESTORE_POINT_CAUSES[] = {
    RestorePointCause::employment_notice_approval,
    RestorePointCause::industrial_notice_approval,
    RestorePointCause::employment_notice_cancellation,
    RestorePointCause::industrial_notice_cancellation,
    RestorePointCause::instructor_import,
    RestorePointCause::opening_balance_import,
    RestorePointCause::backup_restore,
    RestorePointCause::restore_point_return,
    RestorePointCause::data_reset,
    RestorePointCause::daily,
};

// The cause's code as file names carry it ("notice_approval", ...).
std::string_view cause_code(RestorePointCause cause);
std::optional<RestorePointCause> cause_from_code(std::string_view code);

struct RestorePoint {
    std::filesystem::path path;
    SystemTime made_at;
    int sequence = 1;
    RestorePointCause cause = RestorePointCause::daily;
    int schema_version = 0;
    std::uintmax_t size = 0;

    // The UTC time in the register's timestamp form, "2027-01-04T19:50:12+00:00".
    std::string made_at_text() const;
};

// How many points are kept: the newest `operation_points` made before an
// operation; the first point of each of the last `days` local days, of each
// of the last `weeks` weeks (from Monday) and of each of the last `months`
// months; and of those, oldest first, as many removed as it takes for all
// points together to stay within `database_multiple` times the database and
// to leave `min_free_bytes` free on the disk. The newest point always stays.
struct RestorePointLimits {
    int operation_points = 20;
    int days = 14;
    int weeks = 8;
    int months = 12;
    std::uintmax_t database_multiple = 10;
    std::uintmax_t min_free_bytes = std::uintmax_t{1} << 30;
};

// The points take their times from the caller (the repository's clock), so
// the register has one time source.
class RestorePoints {
  public:
    explicit RestorePoints(std::filesystem::path folder, RestorePointLimits limits = {});

    const std::filesystem::path& folder() const { return folder_; }
    const RestorePointLimits& limits() const { return limits_; }

    // Copies the database at `database` (a consistent snapshot, taken while
    // other connections may write) into a new point made at `now`, then
    // rotates. A point that cannot be made is a RestorePointError or a
    // DiskError and leaves no file.
    RestorePoint make(const std::filesystem::path& database, RestorePointCause cause, SystemTime now) const;
    // The same without the rotation, for an operation that may still stop
    // and remove its point again: it rotates once it goes on, so that a
    // stopped one has removed no older point.
    RestorePoint make_unrotated(const std::filesystem::path& database, RestorePointCause cause, SystemTime now) const;

    // The day's first point, when no point was made yet on `now`'s local day.
    std::optional<RestorePoint> make_daily_if_due(const std::filesystem::path& database, SystemTime now) const;

    // Every finished point, newest first.
    std::vector<RestorePoint> list() const;

    // Removes copies a killed program left unfinished.
    void remove_unfinished() const;

    // Removes the points the limits no longer keep at `now`.
    void rotate(const std::filesystem::path& database, SystemTime now) const;

  private:
    RestorePoint copy_into_new_point(const std::filesystem::path& database, RestorePointCause cause,
                                     SystemTime now) const;
    void remove_unkept(const std::filesystem::path& database, SystemTime now) const;

    std::filesystem::path folder_;
    RestorePointLimits limits_;
    // Points are made and rotated one at a time. The day's point (on the
    // start check's thread) and an operation's may come in the same
    // millisecond; each takes the sequence after those listed, so made at
    // once both would take the same, and the rotation of one could remove
    // the other's point before it was done.
    mutable std::mutex making_;
};

// The cause of the point made before an audited operation, for the events
// the operations of a cause write; absent for every other event.
std::optional<RestorePointCause> restore_point_cause_of_event(std::string_view event_type,
                                                              std::string_view detail_code);

// Of `points` (newest first), the newest of the event's cause made at or
// before `occurred_at` (the register's timestamp form): the state just
// before the event. Only the newest `operation_points` points made before
// operations are taken (the limits' own number): they are all the points
// those operations made, while an older point may have outlived the
// removed point of a later operation of its cause, and would then undo
// more than the event. Absent for an event no point is made before, or
// whose point is gone.
const RestorePoint* point_before_event(std::span<const RestorePoint> points, std::string_view event_type,
                                       std::string_view detail_code, std::string_view occurred_at,
                                       int operation_points);

// The point's file name for the parts it records.
std::string restore_point_file_name(SystemTime made_at, int sequence, RestorePointCause cause, int schema_version);
// The parts of a point's file name; absent for any other name.
std::optional<RestorePoint> parse_restore_point_name(const std::filesystem::path& file_name);

} // namespace orvane::storage
