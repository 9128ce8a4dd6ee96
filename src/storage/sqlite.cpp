#include "storage/sqlite.h"

#include "common/disk_error.h"
#include "common/utf8_path.h"
#include "domain/errors.h"
#include "platform/files.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace orvane::storage {

DatabaseError::DatabaseError(int result_code, const std::string& message)
    : std::runtime_error(message), result_code_(result_code)
{
}

namespace {

bool is_in_memory(sqlite3* db)
{
    const char* file = sqlite3_db_filename(db, "main");
    return file == nullptr || *file == '\0';
}

// Whether the failure `code` of `db` is the disk refusing a write. An
// in-memory database that outgrows its bound, or a read-only image of one,
// is not the disk's doing; its I/O errors come from a file all the same (the
// source of a copy, a temporary).
std::optional<DiskFault> disk_fault(sqlite3* db, int code)
{
    if (db == nullptr) {
        return std::nullopt;
    }
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return is_in_memory(db) ? std::nullopt : std::optional(DiskFault::full);
    case SQLITE_READONLY:
        // Nor is a file moved away beneath the connection.
        return is_in_memory(db) || code == SQLITE_READONLY_DBMOVED ? std::nullopt
                                                                   : std::optional(DiskFault::not_writable);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return platform::disk_fault_of(static_cast<long>(sqlite3_system_errno(db)));
    default:
        return std::nullopt;
    }
}

// The failure of a call on `db` that returned `result`: a DiskError when the
// disk refused, else a DatabaseError.
std::exception_ptr database_failure(sqlite3* db, int result)
{
    // sqlite3_errmsg describes the connection's most recent failure; without
    // a handle (a failed open) the generic text of the result code serves.
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : result;
    const int code = extended != SQLITE_OK ? extended : result;
    if (const std::optional<DiskFault> fault = disk_fault(db, code)) {
        return std::make_exception_ptr(DiskError(*fault));
    }
    return std::make_exception_ptr(DatabaseError(code, message != nullptr ? message : "database_error"));
}

// SQLite counts every allocation under one process-wide lock. With a
// restore's checks on several threads, the build beside them spent most of
// its time waiting on that lock. Nothing here reads the counts, so they are
// off. SQLite takes the setting only before it initializes, hence once,
// ahead of the first connection; had anything else initialized SQLite
// first, the counts would merely stay on.
void configure_sqlite_once()
{
    static std::once_flag configured;
    std::call_once(configured, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_initialize();
    });
}

} // namespace

void throw_database_error(sqlite3* db, int result)
{
    std::rethrow_exception(database_failure(db, result));
}

Connection Connection::open_with(const char* filename, int flags, int busy_timeout_ms)
{
    configure_sqlite_once();
    sqlite3* db = nullptr;
    // No connection is ever used by two threads at once (a worker opens its
    // own), so the per-call locks of SQLite's serialized mode buy nothing; on
    // a ledger read they cost a tenth of the time.
    const int result = sqlite3_open_v2(filename, &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection connection(db); // closes the handle on every failure below
    if (result != SQLITE_OK) {
        throw_database_error(db, result);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    return connection;
}

Connection Connection::open(const std::filesystem::path& path, int busy_timeout_ms)
{
    // SQLite takes UTF-8 file names on every system.
    return open_with(utf8_of(path).c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busy_timeout_ms);
}

Connection Connection::open_read_only(const std::filesystem::path& path, int busy_timeout_ms)
{
    return open_with(utf8_of(path).c_str(), SQLITE_OPEN_READONLY, busy_timeout_ms);
}

Connection Connection::open_in_memory()
{
    return open_with(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, 0);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        if (db_ != nullptr) {
            sqlite3_close_v2(db_);
        }
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection()
{
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
    }
}

void Connection::close()
{
    sqlite3* db = std::exchange(db_, nullptr);
    if (db != nullptr) {
        const int result = sqlite3_close(db);
        if (result != SQLITE_OK) {
            // A statement is still open somewhere; let SQLite finish the
            // close when it is finalised rather than leak the handle.
            sqlite3_close_v2(db);
            throw DatabaseError(result, sqlite3_errstr(result));
        }
    }
}

void Connection::execute(std::string_view sql)
{
    const std::string text(sql);
    const int result = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        throw_database_error(db_, result);
    }
}

void Connection::execute_when_free(std::string_view sql, int timeout_ms)
{
    constexpr auto PAUSE = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        try {
            execute(sql);
            return;
        } catch (const DatabaseError& error) {
            if ((error.result_code() & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
                throw;
            }
        }
        std::this_thread::sleep_for(PAUSE);
    }
}

Statement Connection::prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw_database_error(db_, result);
    }
    Statement prepared(db_, statement);
    // A second statement would silently never run.
    const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        throw DatabaseError(SQLITE_MISUSE, "one_statement_expected");
    }
    return prepared;
}

std::int64_t Connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Connection::changes() const
{
    return sqlite3_changes64(db_);
}

bool Connection::in_transaction() const
{
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

std::int64_t Connection::data_version()
{
    Statement version = prepare("PRAGMA data_version");
    version.step();
    return version.column_int("data_version");
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr)),
      column_names_(std::move(other.column_names_))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(statement_);
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        column_names_ = std::move(other.column_names_);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

void Statement::check_bind(int result)
{
    if (result != SQLITE_OK) {
        throw_database_error(db_, result);
    }
}

Statement& Statement::bind(int position, std::int64_t value)
{
    check_bind(sqlite3_bind_int64(statement_, position, value));
    return *this;
}

Statement& Statement::bind(int position, std::string_view value)
{
    // An empty view may have a null data pointer, which SQLite would bind as
    // NULL; "" keeps it an empty text.
    const char* data = value.empty() ? "" : value.data();
    check_bind(sqlite3_bind_text64(statement_, position, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int position, std::span<const std::uint8_t> value)
{
    // Likewise an empty blob stays a zero-length blob, not NULL.
    check_bind(value.empty() ? sqlite3_bind_zeroblob(statement_, position, 0)
                             : sqlite3_bind_blob64(statement_, position, value.data(), value.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind_null(int position)
{
    check_bind(sqlite3_bind_null(statement_, position));
    return *this;
}

bool Statement::step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Reset so the statement does not keep a failed state (and a read lock),
    // after taking the message that the reset might replace.
    const std::exception_ptr error = database_failure(db_, result);
    // SQL's SUM stops so at a total beyond 64 bits; every such total is of
    // won amounts, refused as every other sum of them is.
    const bool sum_overflow =
        sqlite3_extended_errcode(db_) == SQLITE_ERROR && std::string_view(sqlite3_errmsg(db_)) == "integer overflow";
    sqlite3_reset(statement_);
    if (sum_overflow) {
        throw domain::DomainError("amount_sum_overflow");
    }
    std::rethrow_exception(error);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int Statement::column_index(std::string_view column) const
{
    // Readers address columns by name on every row; asking the engine for
    // each name every time costs more than the read itself.
    if (column_names_.empty()) {
        const int count = sqlite3_column_count(statement_);
        column_names_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(statement_, i);
            column_names_.emplace_back(name != nullptr ? name : "");
        }
    }
    for (std::size_t i = 0; i < column_names_.size(); ++i) {
        if (column_names_[i] == column) {
            return static_cast<int>(i);
        }
    }
    // A programming error (a misspelt column), reported like any engine failure.
    throw DatabaseError(SQLITE_RANGE, "no_such_result_column");
}

bool Statement::is_null(std::string_view column) const
{
    return is_null_at(column_index(column));
}

std::int64_t Statement::column_int(std::string_view column) const
{
    return column_int_at(column_index(column));
}

std::string Statement::column_text(std::string_view column) const
{
    return column_text_at(column_index(column));
}

Bytes Statement::column_blob(std::string_view column) const
{
    return column_blob_at(column_index(column));
}

std::span<const std::uint8_t> Statement::column_blob_view(std::string_view column) const
{
    return column_blob_view_at(column_index(column));
}

std::span<const std::uint8_t> Statement::column_blob_view_at(int index) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
    const int size = sqlite3_column_bytes(statement_, index);
    return data != nullptr ? std::span<const std::uint8_t>(data, static_cast<std::size_t>(size))
                           : std::span<const std::uint8_t>();
}

std::optional<std::int64_t> Statement::column_optional_int(std::string_view column) const
{
    const int index = column_index(column);
    if (is_null_at(index)) {
        return std::nullopt;
    }
    return column_int_at(index);
}

std::optional<std::string> Statement::column_optional_text(std::string_view column) const
{
    return column_optional_text_at(column_index(column));
}

bool Statement::is_null_at(int index) const
{
    return sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

std::int64_t Statement::column_int_at(int index) const
{
    return sqlite3_column_int64(statement_, index);
}

std::string Statement::column_text_at(int index) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    const int size = sqlite3_column_bytes(statement_, index);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

Bytes Statement::column_blob_at(int index) const
{
    const std::span<const std::uint8_t> blob = column_blob_view_at(index);
    return Bytes(blob.begin(), blob.end());
}

std::optional<std::string> Statement::column_optional_text_at(int index) const
{
    if (is_null_at(index)) {
        return std::nullopt;
    }
    return column_text_at(index);
}

void rollback_quietly(Connection& connection) noexcept
{
    if (connection.in_transaction()) {
        sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

TransactionScope::TransactionScope(Connection& connection) : connection_(connection)
{
    connection_.execute("BEGIN IMMEDIATE");
}

TransactionScope::~TransactionScope()
{
    if (!committed_) {
        rollback_quietly(connection_);
    }
}

void TransactionScope::commit()
{
    connection_.execute("COMMIT");
    committed_ = true;
}

} // namespace orvane::storage
