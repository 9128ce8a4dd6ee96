#include "storage/repository.h"

#include "common/coded_error.h"
#include "common/internal_error.h"
#include "domain/errors.h"
#include "platform/files.h"
#include "storage/audit_log.h"
#include "storage/paths.h"
#include "storage/schema.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace orvane::storage {

// Gives a fixed-width UTC text, so for four-digit years the texts sort in time order. The fraction
// of a second is dropped: 07:08:09.9 on 5 March 2024 becomes 2024-03-05T07:08:09+00:00.
std::string utc_text(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970, so whole minus day lies between 0 and 86399
    // seconds; a plain cast would give negative times there.
    const auto whole = floor<seconds>(instant);
    const auto day = floor<days>(whole);
    const year_month_day date{day};
    const hh_mm_ss time{whole - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d+00:00", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

InsuranceRepository::InsuranceRepository(std::filesystem::path database_path,
                                         std::shared_ptr<const DataProtector> protector,
                                         std::shared_ptr<const RestorePoints> restore_points, TimeSource clock)
    : database_path_(std::move(database_path)), restore_points_(std::move(restore_points)), clock_(std::move(clock))
{
    // A missing protector fails here, at construction; missing restore points are allowed, and
    // make_restore_point() then returns nothing.
    if (!protector) {
        throw std::invalid_argument("protector_required");
    }
    // Reads the member database_path_, because the parameter database_path has already been moved
    // from.
    protector_ = std::make_shared<const KeyCheckedProtector>(database_path_, std::move(protector));
}

void InsuranceRepository::initialize() const
{
    // A restore, or a return to a restore point, initialises the register
    // it put in place, whose key is verified afresh.
    protector_->forget_verification();
    const auto folder = database_path_.parent_path();
    // A bare file name such as data.db has an empty parent path, and then there is no folder to
    // create.
    if (!folder.empty()) {
        as_coded_error<StoragePathError>("database_folder_unavailable",
                                         [&] { platform::create_private_folders(folder); });
    }
    {
        // A database of a later version is refused before the configured
        // connection switches its journal to WAL, so it stays byte for byte.
        Connection probe = Connection::open(database_path_, BUSY_TIMEOUT_MS);
        refuse_unsupported_version(read_user_version(probe));
    }
    // SQLite creates the database with the umask's mode and its WAL and
    // shared-memory files with the database's: narrowing the database before
    // the configured connection makes them keeps all three the user's alone.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path file = database_path_;
        // += extends the file name itself, giving data.db-wal; the / operator would name a file
        // below data.db.
        file += suffix;
        as_coded_error<StoragePathError>("database_permissions_failed", [&] { platform::restrict_to_owner(file); });
    }
    Connection connection = connect();
    initialize_schema(connection);
    // A new key only for a register with nothing protected under an old one.
    if (!connection.prepare("SELECT 1 AS present FROM instructors LIMIT 1").step()) {
        protector_->create_key_if_missing();
    }
    // Comes last, when the schema is in place and a register without instructors has had its key
    // step.
    adopt_key_check(connection, unchecked_protector(), utc_text(clock_()));
}

Connection InsuranceRepository::connect() const
{
    // The busy wait is set as the connection opens.
    Connection connection = Connection::open(database_path_, BUSY_TIMEOUT_MS);
    // SQLite keeps this setting per connection, not in the file, so setting it once in
    // initialize() would not cover later connections.
    connection.execute("PRAGMA foreign_keys = ON");
    connection.execute_when_free("PRAGMA journal_mode = WAL", BUSY_TIMEOUT_MS);
    // In WAL mode, FULL syncs the log at each commit, so a committed change also survives a power
    // cut.
    connection.execute("PRAGMA synchronous = FULL");
    auto check = connection.prepare("PRAGMA foreign_keys");
    if (!check.step() || check.column_int("foreign_keys") != 1) {
        throw DatabaseError(0, "foreign_keys_unavailable");
    }
    return connection;
}

WriteSession InsuranceRepository::write_session() const
{
    return write_session(clock_());
}

WriteSession InsuranceRepository::write_session(SystemTime at) const
{
    // The gate is asked before connect(), so a refused write never opens the database.
    write_gate_->require_open();
    return WriteSession(connect(), utc_text(at));
}

std::optional<RestorePoint> InsuranceRepository::make_restore_point(RestorePointCause cause) const
{
    if (!restore_points_) {
        return std::nullopt;
    }
    return restore_points_->make(database_path_, cause, clock_());
}

int InsuranceRepository::schema_version() const
{
    Connection connection = connect();
    return read_user_version(connection);
}

// Does not commit: the event is stored or lost with the rest of the caller's session.
std::int64_t InsuranceRepository::append_audit_event(WriteSession& session, std::string_view event_type,
                                                     std::string_view entity_type,
                                                     std::optional<std::int64_t> entity_id,
                                                     std::string_view detail_code)
{
    return AuditLog(session).append(event_type, entity_type, entity_id, detail_code);
}

std::optional<std::string> InsuranceRepository::get_setting(std::string_view key) const
{
    Connection connection = connect();
    return get_setting(connection, key);
}

// Absent means there is no row for the key; a stored empty text comes back as an empty string.
// Taking the connection lets a caller read several settings through one.
std::optional<std::string> InsuranceRepository::get_setting(Connection& connection, std::string_view key)
{
    auto statement = connection.prepare("SELECT value FROM settings WHERE key = ?1");
    statement.bind(1, key);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.column_text("value");
}

void InsuranceRepository::set_setting(std::string_view key, std::string_view value) const
{
    WriteSession session = write_session();
    Connection& connection = session;
    // Writing a key twice leaves one row with the second value and time; excluded names the row
    // that the insert could not add. The time moves on even when the value is the same.
    connection
        .prepare("INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at")
        .bind(1, key)
        .bind(2, value)
        .bind(3, session.now())
        .run();
    session.commit();
}

std::int64_t InsuranceRepository::record_backup(std::span<const std::uint8_t> backup_id, int container_version,
                                                int source_schema_version,
                                                std::span<const std::uint8_t> file_fingerprint,
                                                SystemTime created_at) const
{
    // The session runs at the backup's own time, not the clock's, so created_at in the history is
    // the time the caller passed.
    WriteSession session = write_session(created_at);
    Connection& connection = session;
    connection
        .prepare("INSERT INTO backup_history "
                 "(backup_id, created_at, container_version, source_schema_version, file_fingerprint) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, backup_id)
        .bind(2, session.now())
        .bind(3, container_version)
        .bind(4, source_schema_version)
        .bind(5, file_fingerprint)
        .run();
    // Read before the audit event is appended, since that insert on the same connection would
    // replace the last row id.
    const std::int64_t id = connection.last_insert_rowid();
    append_audit_event(session, "backup_created", "backup", id, "completed");
    session.commit();
    return id;
}

bool InsuranceRepository::has_completed_backup() const
{
    Connection connection = connect();
    return connection.prepare("SELECT 1 AS present FROM backup_history LIMIT 1").step();
}

std::optional<std::string> InsuranceRepository::latest_backup_time() const
{
    Connection connection = connect();
    return latest_backup_time(connection);
}

std::optional<std::string> InsuranceRepository::latest_backup_time(Connection& connection)
{
    // Latest means last recorded, not the greatest time: if row 7 says 10:00 and row 8 says 09:00,
    // after the clock was set back, the answer is 09:00.
    Statement latest = connection.prepare("SELECT created_at FROM backup_history ORDER BY id DESC LIMIT 1");
    if (!latest.step()) {
        return std::nullopt;
    }
    return latest.column_text("created_at");
}

std::int64_t InsuranceRepository::record_restore(SystemTime restored_at) const
{
    WriteSession session = write_session(restored_at);
    // The event concerns the whole database, so it carries no entity id; the id returned is that
    // of the audit event.
    const std::int64_t id = append_audit_event(session, "backup_restored", "database", std::nullopt, "completed");
    session.commit();
    return id;
}

std::int64_t InsuranceRepository::record_restore_point_return(SystemTime returned_at) const
{
    WriteSession session = write_session(returned_at);
    const std::int64_t id =
        append_audit_event(session, "restore_point_returned", "database", std::nullopt, "completed");
    session.commit();
    return id;
}

void InsuranceRepository::reset_all_data() const
{
    // Referencing rows go before the rows they reference: the foreign keys
    // are restrictive, and the rate delete trigger refuses a rate a report uses.
    static constexpr const char* DELETES[] = {
        "DELETE FROM match_decisions",
        "DELETE FROM employment_notices",
        "DELETE FROM industrial_notices",
        "DELETE FROM import_batches",
        "DELETE FROM monthly_reports",
        "DELETE FROM monthly_closings",
        "DELETE FROM manual_insurance_payments",
        "DELETE FROM opening_balances",
        "DELETE FROM monthly_payments",
        "DELETE FROM expense_rates",
        "DELETE FROM rule_versions",
        "DELETE FROM backup_history",
        "DELETE FROM settings",
        "DELETE FROM work_acknowledgements",
        "DELETE FROM instructors",
        "DELETE FROM audit_events",
    };
    // Made before the write session opens, so the copy holds the data as it was; if making it
    // throws, nothing has been deleted yet.
    make_restore_point(RestorePointCause::data_reset);
    WriteSession session = write_session();
    Connection& connection = session;
    // The self-reference would otherwise block deleting the batches.
    connection.execute("UPDATE import_batches SET replaced_batch_id = NULL");
    for (const char* sql : DELETES) {
        connection.execute(sql);
    }
    // Appended after the deletes, which also empty audit_events; placed earlier, the record of the
    // reset would be wiped with the rest.
    append_audit_event(session, "app_data_reset", "application", std::nullopt, "user_confirmed");
    session.commit();
}

} // namespace orvane::storage
