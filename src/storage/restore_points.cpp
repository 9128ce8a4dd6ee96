/*
 * Keeps copies of the database as files in one folder and thins them out by age, count and disk
 * space. Time, sequence, cause and schema version live in the file name alone, so the folder is
 * its own index: list() parses the names back and returns the points newest first, an order that
 * both the thinning and point_before_event depend on. A new point is copied to a staged file and
 * moved to its final name once complete. Making and thinning run under the making_ lock, which the
 * public methods take and the two private steps, copy_into_new_point and remove_unkept, expect to
 * be held. Audit events are matched to the point made before them through the shared cause.
 */
#include "storage/restore_points.h"

#include "common/dates.h"
#include "common/disk_error.h"
#include "common/utf8_path.h"
#include "platform/files.h"
#include "storage/database_copy.h"
#include "storage/database_health.h"
#include "storage/repository.h"
#include "storage/schema.h"
#include "storage/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace orvane::storage {

namespace {

using namespace std::chrono;

constexpr std::string_view POINT_EXTENSION = ".db";

struct CauseName {
    RestorePointCause cause;
    std::string_view code;
};

// Used in both directions, by cause_code and cause_from_code. The codes are part of the file names
// on disk: if one is changed, points already made under it no longer parse, so they vanish from
// the list and are never thinned out.
constexpr CauseName CAUSE_NAMES[] = {
    {RestorePointCause::employment_notice_approval, "employment_notice_approval"},
    {RestorePointCause::industrial_notice_approval, "industrial_notice_approval"},
    {RestorePointCause::employment_notice_cancellation, "employment_notice_cancellation"},
    {RestorePointCause::industrial_notice_cancellation, "industrial_notice_cancellation"},
    {RestorePointCause::instructor_import, "instructor_import"},
    {RestorePointCause::opening_balance_import, "opening_balance_import"},
    {RestorePointCause::backup_restore, "backup_restore"},
    {RestorePointCause::restore_point_return, "restore_point_return"},
    {RestorePointCause::data_reset, "data_reset"},
    {RestorePointCause::daily, "daily"},
};

// Accepts ASCII digits only, with no sign or space. On failure the value may already be partly
// filled and must not be used.
bool read_number(std::string_view digits, int& value)
{
    if (digits.empty())
        return false;
    value = 0;
    for (const char c : digits) {
        // The bound is tested before each multiplication, so the largest result is 100,000,000 *
        // 10 + 9 = 1,000,000,009, which fits a 32-bit int.
        if (c < '0' || c > '9' || value > 100'000'000)
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "20270104T195012.345Z": 20 characters.
std::string utc_stamp(SystemTime instant)
{
    // Rounding down, not toward zero, keeps the time of day from going negative for instants
    // before 1970.
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::optional<SystemTime> parse_utc_stamp(std::string_view text)
{
    // The length is tested first, which makes the fixed positions indexed after it valid.
    if (text.size() != 20 || text[8] != 'T' || text[15] != '.' || text[19] != 'Z')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!read_number(text.substr(0, 4), year) || !read_number(text.substr(4, 2), month) ||
        !read_number(text.substr(6, 2), day) || !read_number(text.substr(9, 2), hour) ||
        !read_number(text.substr(11, 2), minute) || !read_number(text.substr(13, 2), second) ||
        !read_number(text.substr(16, 3), millisecond) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Hours, minutes and seconds were range-checked above, while an impossible month or day is
    // left for make_date to refuse.
    const std::optional<Date> date = make_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    if (!date)
        return std::nullopt;
    return SystemTime{sys_days(*date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond)};
}

// SQLite's verdict on a failed copy that is not the disk's.
const char* code_for(const DatabaseError& error)
{
    return is_damaged_database_error(error) ? RESTORE_POINT_SOURCE_DAMAGED : "restore_point_failed";
}

// Failures of making a point, told by what the clerk can do about them: a
// disk that refused passes as it is.
template <typename Work> auto as_point_error(Work&& work) -> decltype(std::forward<Work>(work)())
{
    // Handlers are tried in order, so the specific ones must stand before std::exception. Errors
    // that already say what went wrong pass unchanged, a database error is split by code_for into
    // damaged or general, and anything else becomes the general failure.
    try {
        return std::forward<Work>(work)();
    } catch (const RestorePointError&) {
        throw;
    } catch (const DiskError&) {
        throw;
    } catch (const DatabaseError& error) {
        throw RestorePointError(code_for(error));
    } catch (const std::exception&) {
        throw RestorePointError("restore_point_failed");
    }
}

// Days since 1970-01-01 by the local calendar, so a new day begins at local midnight and not at
// UTC midnight.
int local_day_number(SystemTime instant)
{
    return sys_days(local_date_time(time_point_cast<seconds>(instant)).date).time_since_epoch().count();
}

// Weeks from a Monday (1970-01-05 was one).
int local_week_number(SystemTime instant)
{
    // Monday 1970-01-05 is day 4 and gives week 0; the Monday after gives 7 / 7 = 1. Integer
    // division rounds toward zero, so negative days need the shift: Sunday 1970-01-04 gives -1,
    // and (-1 - 6) / 7 = -1, where plain division would put it in week 0.
    const int day = local_day_number(instant) - 4;
    return day >= 0 ? day / 7 : (day - 6) / 7;
}

int local_month_number(SystemTime instant)
{
    const Date date = local_date_time(time_point_cast<seconds>(instant)).date;
    // Consecutive months differ by one across a year's end too: December 2026 is 24324 and January
    // 2027 is 24325.
    return static_cast<int>(date.year()) * 12 + static_cast<int>(static_cast<unsigned>(date.month()));
}

bool newer(const RestorePoint& a, const RestorePoint& b)
{
    // Points made at the same instant are ordered by sequence, the higher being the later one.
    return a.made_at != b.made_at ? a.made_at > b.made_at : a.sequence > b.sequence;
}

void remove_point(const RestorePoint& point)
{
    // A file that can't be removed is not an error. It stays in the folder, is listed again, and
    // is tried again when a later thinning drops it.
    std::error_code ignored;
    std::filesystem::remove(point.path, ignored);
}

} // namespace

std::string_view cause_code(RestorePointCause cause)
{
    for (const CauseName& name : CAUSE_NAMES) {
        if (name.cause == cause)
            return name.code;
    }
    return "daily";
}

std::optional<RestorePointCause> cause_from_code(std::string_view code)
{
    for (const CauseName& name : CAUSE_NAMES) {
        if (name.code == code)
            return name.cause;
    }
    return std::nullopt;
}

std::optional<RestorePointCause> restore_point_cause_of_event(std::string_view event_type, std::string_view detail_code)
{
    const bool employment = detail_code.starts_with("employment");
    const bool industrial = detail_code.starts_with("industrial");
    // A detail that starts with neither prefix falls through every later test and ends as nullopt,
    // meaning no point belongs to the event.
    if (event_type == "notice_batch_imported" || event_type == "notice_batch_replaced" ||
        event_type == "instructor_ledger_linked") {
        if (employment)
            return RestorePointCause::employment_notice_approval;
        if (industrial)
            return RestorePointCause::industrial_notice_approval;
    }
    if (event_type == "notice_batch_cancelled") {
        if (employment)
            return RestorePointCause::employment_notice_cancellation;
        if (industrial)
            return RestorePointCause::industrial_notice_cancellation;
    }
    if (event_type == "instructor_created" && detail_code == "monthly_report_import")
        return RestorePointCause::instructor_import;
    if ((event_type == "opening_balance_created" || event_type == "opening_balance_updated") && detail_code == "excel")
        return RestorePointCause::opening_balance_import;
    if (event_type == "backup_restored")
        return RestorePointCause::backup_restore;
    if (event_type == "restore_point_returned")
        return RestorePointCause::restore_point_return;
    if (event_type == "app_data_reset")
        return RestorePointCause::data_reset;
    return std::nullopt;
}

// Expects the points newest first, as list() returns them, and so finds the latest fitting one.
// The result points into the caller's span and is valid only as long as that storage is. A null
// result means that the event has no cause or no fitting point was found.
const RestorePoint* point_before_event(std::span<const RestorePoint> points, std::string_view event_type,
                                       std::string_view detail_code, std::string_view occurred_at, int operation_points)
{
    const std::optional<RestorePointCause> cause = restore_point_cause_of_event(event_type, detail_code);
    if (!cause)
        return nullptr;
    int operations = 0;
    for (const RestorePoint& point : points) {
        if (point.cause == RestorePointCause::daily)
            continue;
        // Every operation point counts toward the limit, whatever its cause. With a limit of 2,
        // the third non-daily point ends the search even if it would have matched; daily points
        // use up none of it.
        if (++operations > operation_points)
            break;
        // Events carry whole seconds; the point was made within the same
        // second or before.
        if (point.cause == *cause && point.made_at_text() <= occurred_at)
            return &point;
    }
    return nullptr;
}

std::string RestorePoint::made_at_text() const
{
    return utc_text(made_at);
}

// For example, 2027-01-04 19:50:12.345 UTC with sequence 1, cause daily and schema version 7 gives
// "20270104T195012.345Z_01_daily_v7.db". Any change to this format must be matched in
// parse_restore_point_name.
std::string restore_point_file_name(SystemTime made_at, int sequence, RestorePointCause cause, int schema_version)
{
    char sequence_text[16];
    std::snprintf(sequence_text, sizeof sequence_text, "%02d", sequence);
    return utc_stamp(made_at) + "_" + sequence_text + "_" + std::string(cause_code(cause)) + "_v" +
           std::to_string(schema_version) + std::string(POINT_EXTENSION);
}

std::optional<RestorePoint> parse_restore_point_name(const std::filesystem::path& file_name)
{
    // Never the native narrow form: on Windows a stray file whose name the
    // code page cannot hold would make that conversion throw.
    const std::string name = utf8_of(file_name);
    if (name.size() < 20 + POINT_EXTENSION.size() || !name.ends_with(POINT_EXTENSION))
        return std::nullopt;
    const std::string_view text = std::string_view(name).substr(0, name.size() - POINT_EXTENSION.size());
    RestorePoint point;
    const std::optional<SystemTime> made_at = parse_utc_stamp(text.substr(0, 20));
    if (!made_at || text.size() < 21 || text[20] != '_')
        return std::nullopt;
    point.made_at = *made_at;
    const std::string_view rest = text.substr(21);
    // Cause codes contain underscores themselves, so the sequence ends at the first one and the
    // version starts at the last "_v". In "01_data_reset_v7" these are at 2 and 13, which leaves
    // the ten characters "data_reset" between them.
    const std::size_t sequence_end = rest.find('_');
    const std::size_t version_start = rest.rfind("_v");
    if (sequence_end == std::string_view::npos || version_start == std::string_view::npos ||
        version_start <= sequence_end || !read_number(rest.substr(0, sequence_end), point.sequence) ||
        !read_number(rest.substr(version_start + 2), point.schema_version))
        return std::nullopt;
    const std::optional<RestorePointCause> cause =
        cause_from_code(rest.substr(sequence_end + 1, version_start - sequence_end - 1));
    // Building the name again and comparing refuses every spelling this code would not write, such
    // as a sequence "1" for "01" or a version "07". Stray files are thus not listed, and so never
    // deleted as old points.
    if (!cause || restore_point_file_name(point.made_at, point.sequence, *cause, point.schema_version) != name)
        return std::nullopt;
    point.cause = *cause;
    return point;
}

RestorePoints::RestorePoints(std::filesystem::path folder, RestorePointLimits limits)
    : folder_(std::move(folder)), limits_(limits)
{
}

RestorePoint RestorePoints::make(const std::filesystem::path& database, RestorePointCause cause, SystemTime now) const
{
    // Held over both steps. The sequence number is chosen from a listing taken before the new file
    // exists, so two calls at the same instant could otherwise pick the same name.
    const std::lock_guard lock(making_);
    RestorePoint point = copy_into_new_point(database, cause, now);
    remove_unkept(database, now);
    return point;
}

RestorePoint RestorePoints::make_unrotated(const std::filesystem::path& database, RestorePointCause cause,
                                           SystemTime now) const
{
    // Nothing is deleted here, so every earlier point stays until a later make, rotate or daily
    // point thins them out.
    const std::lock_guard lock(making_);
    return copy_into_new_point(database, cause, now);
}

RestorePoint RestorePoints::copy_into_new_point(const std::filesystem::path& database, RestorePointCause cause,
                                                SystemTime now) const
{
    return as_point_error([&] {
        // Opening a missing database would create an empty one.
        std::error_code missing;
        if (!std::filesystem::is_regular_file(database, missing))
            throw RestorePointError("restore_point_failed");
        try {
            // Turned into a DiskError because that type passes through as_point_error unchanged,
            // and the caller can then tell a folder that can't be written from a general failure.
            platform::create_private_folders(folder_);
        } catch (const platform::FileError&) {
            throw DiskError(DiskFault::not_writable);
        }
        // A plain connection: it leaves the database's journal mode as it is.
        Connection source = Connection::open(database, BUSY_TIMEOUT_MS);
        RestorePoint made;
        made.made_at = now;
        made.cause = cause;
        made.schema_version = read_user_version(source);
        // Points of the same instant get the next free number: with 01 and 02 present, the new one
        // becomes 03. Taking the maximum makes the result independent of the list's order.
        for (const RestorePoint& existing : list()) {
            if (existing.made_at == made.made_at)
                made.sequence = std::max(made.sequence, existing.sequence + 1);
        }
        made.path = folder_ / restore_point_file_name(made.made_at, made.sequence, cause, made.schema_version);
        // The copy is written to the staged path and sealed before the move, so the final name
        // does not appear while the copy is still being written.
        platform::StagedFile staged(made.path);
        copy_database(source, staged.path());
        source.close();
        staged.seal_written();
        staged.move_into_place(platform::Placement::keep_existing);
        made.size = std::filesystem::file_size(made.path);
        return made;
    });
}

std::optional<RestorePoint> RestorePoints::make_daily_if_due(const std::filesystem::path& database,
                                                             SystemTime now) const
{
    const std::lock_guard lock(making_);
    const int today = local_day_number(now);
    // A point of any cause made today is enough, so a day on which an operation already made one
    // gets no daily point. Nothing is thinned out in that case either.
    for (const RestorePoint& point : list()) {
        if (local_day_number(point.made_at) == today)
            return std::nullopt;
    }
    RestorePoint point = copy_into_new_point(database, RestorePointCause::daily, now);
    remove_unkept(database, now);
    return point;
}

std::vector<RestorePoint> RestorePoints::list() const
{
    std::vector<RestorePoint> points;
    // Stepped with an error code: the range-for's step throws, and a listing
    // runs on the start check's thread too, where nothing may escape.
    std::error_code error;
    // A missing or unreadable folder gives an empty list, and an error partway through ends the
    // walk with the points found so far.
    for (std::filesystem::directory_iterator entries(folder_, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code ignored;
        // symlink_status does not follow links, so a link named like a point is skipped and not
        // taken for a copy.
        if (entry.symlink_status(ignored).type() != std::filesystem::file_type::regular)
            continue;
        std::optional<RestorePoint> point = parse_restore_point_name(entry.path().filename());
        if (!point)
            continue;
        point->path = entry.path();
        point->size = entry.file_size(ignored);
        points.push_back(std::move(*point));
    }
    std::sort(points.begin(), points.end(), newer);
    return points;
}

void RestorePoints::remove_unfinished() const
{
    platform::remove_orphaned_temporaries(folder_);
}

void RestorePoints::rotate(const std::filesystem::path& database, SystemTime now) const
{
    // For thinning without making a point, for instance after make_unrotated.
    const std::lock_guard lock(making_);
    remove_unkept(database, now);
}

void RestorePoints::remove_unkept(const std::filesystem::path& database, SystemTime now) const
{
    const std::vector<RestorePoint> points = list();
    if (points.empty())
        return;
    // Index 0 is the newest point, which is kept whatever the limits say. The rules below only add
    // to this set, so a point survives if any one of them wants it.
    std::set<std::size_t> kept{0};
    int operations = 0;
    for (std::size_t i = 0; i < points.size() && operations < limits_.operation_points; ++i) {
        if (points[i].cause != RestorePointCause::daily) {
            kept.insert(i);
            ++operations;
        }
    }
    // The first point of each bucket still in its window; newest first, so
    // the last one seen in a bucket is its first.
    const auto keep_first_of = [&](int (*bucket_of)(SystemTime), int window) {
        const int current = bucket_of(now);
        std::map<int, std::size_t> first;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int bucket = bucket_of(points[i].made_at);
            // A window of 7 with current bucket 100 covers 94 to 100, as 100 - 94 = 6 passes and
            // 100 - 93 = 7 does not. A point dated in the future gives a negative difference and
            // counts as inside.
            if (current - bucket < window)
                first[bucket] = i;
        }
        for (const auto& [bucket, index] : first)
            kept.insert(index);
    };
    keep_first_of(local_day_number, limits_.days);
    keep_first_of(local_week_number, limits_.weeks);
    keep_first_of(local_month_number, limits_.months);

    // Holds pointers into points, which is const and never resized, so they stay valid. The order
    // is still newest first, which makes back() the oldest in the loop below.
    std::vector<const RestorePoint*> remaining;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (kept.contains(i))
            remaining.push_back(&points[i]);
        else
            remove_point(points[i]);
    }

    std::error_code error;
    const std::uintmax_t database_size = std::filesystem::file_size(database, error);
    // When the database's size can't be read, the budget becomes the largest possible value, so an
    // unknown size is not taken for zero and does not cause points to be deleted.
    const std::uintmax_t budget = error ? UINTMAX_MAX : database_size * limits_.database_multiple;
    const std::filesystem::space_info space = std::filesystem::space(folder_, error);
    std::uintmax_t available = error ? UINTMAX_MAX : space.available;
    std::uintmax_t total = 0;
    for (const RestorePoint* point : remaining)
        total += point->size;
    // Space outranks the rules above: kept points go too, oldest first, until both limits hold or
    // only the newest is left. With three points of 60 MB and a budget of 130 MB, removing one
    // brings 180 down to 120 and ends the loop, if enough space is free. Free space is reckoned
    // from the sizes removed, not asked for again.
    while (remaining.size() > 1 && (total > budget || available < limits_.min_free_bytes)) {
        const RestorePoint& oldest = *remaining.back();
        remove_point(oldest);
        total -= oldest.size;
        available += oldest.size;
        remaining.pop_back();
    }
}

} // namespace orvane::storage
