#pragma once

// A thin RAII layer over the SQLite C API. Values reach SQL only through
// bound parameters; the SQL text handed to `execute` and `prepare` is always
// a constant of the program.

#include "common/hex.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane::storage {

// A failure of the database engine: a violated constraint, a trigger abort
// (whose text is the message), a lock still held after the busy wait, an I/O
// error. Deliberately not a CodedError: the interface shows these with its
// general text. The message is SQLite's own, which names schema objects but
// never a bound value. A full disk or a folder that cannot be written is
// not one of these: every call here raises DiskError for it.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(int result_code, const std::string& message);

    // SQLite's extended result code (SQLITE_CONSTRAINT_TRIGGER, SQLITE_BUSY, ...).
    int result_code() const noexcept { return result_code_; }

  private:
    int result_code_;
};

class Statement;

class Connection {
  public:
    // Opens (creating when missing) the database file, in autocommit mode,
    // with extended result codes and the given busy wait.
    static Connection open(const std::filesystem::path& path, int busy_timeout_ms);
    // Opens an existing database file that this connection will only read.
    static Connection open_read_only(const std::filesystem::path& path, int busy_timeout_ms);
    static Connection open_in_memory();

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs constant SQL (one or more statements) that binds nothing; result
    // rows are discarded.
    void execute(std::string_view sql);
    // The same for SQL that SQLite's busy handler does not wait for (the
    // switch to WAL journaling while another connection holds the file):
    // retried while the database is busy, for up to `timeout_ms`.
    void execute_when_free(std::string_view sql, int timeout_ms);
    Statement prepare(std::string_view sql);

    std::int64_t last_insert_rowid() const;
    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    bool in_transaction() const;
    // Changes whenever another connection has committed to the database
    // since this one last asked; this connection's own commits leave it.
    std::int64_t data_version();

    // Closes now and reports a failure; the destructor closes silently.
    void close();

    // For the engine features this wrapper does not cover (online backup,
    // serialisation).
    sqlite3* handle() const { return db_; }

  private:
    explicit Connection(sqlite3* db) : db_(db) {}
    static Connection open_with(const char* filename, int flags, int busy_timeout_ms);

    sqlite3* db_ = nullptr;
};

// Raises DatabaseError carrying the connection's last error for `result`
// (DiskError when the disk refused).
[[noreturn]] void throw_database_error(sqlite3* db, int result);

class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in "?1".
    Statement& bind(int position, std::int64_t value);
    Statement& bind(int position, int value) { return bind(position, static_cast<std::int64_t>(value)); }
    Statement& bind(int position, bool value) { return bind(position, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int position, std::string_view value);
    Statement& bind(int position, const std::string& value) { return bind(position, std::string_view(value)); }
    Statement& bind(int position, const char* value) { return bind(position, std::string_view(value)); }
    Statement& bind(int position, std::span<const std::uint8_t> value);
    Statement& bind(int position, const Bytes& value) { return bind(position, std::span<const std::uint8_t>(value)); }
    Statement& bind_null(int position);
    template <typename T> Statement& bind(int position, const std::optional<T>& value)
    {
        return value ? bind(position, *value) : bind_null(position);
    }

    // Advances to the next row; false when the statement has finished.
    bool step();
    // Steps a statement that returns no rows to its end.
    void run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    // Columns of the current row, addressed by their result name.
    bool is_null(std::string_view column) const;
    std::int64_t column_int(std::string_view column) const;
    std::string column_text(std::string_view column) const;
    Bytes column_blob(std::string_view column) const;
    // The blob in SQLite's own buffer, valid until the next step or reset:
    // for readers that copy many blobs into one buffer of their own.
    std::span<const std::uint8_t> column_blob_view(std::string_view column) const;
    std::optional<std::int64_t> column_optional_int(std::string_view column) const;
    std::optional<std::string> column_optional_text(std::string_view column) const;

    // The same by result position, from 0, for readers whose select list is
    // made from the same table they read by (no name is searched per row).
    bool is_null_at(int index) const;
    std::int64_t column_int_at(int index) const;
    std::string column_text_at(int index) const;
    Bytes column_blob_at(int index) const;
    std::span<const std::uint8_t> column_blob_view_at(int index) const;
    std::optional<std::string> column_optional_text_at(int index) const;

  private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    int column_index(std::string_view column) const;
    void check_bind(int result);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    mutable std::vector<std::string> column_names_; // filled on the first read by name
};

// Holds an immediate transaction open on a connection: `commit()` ends it
// with COMMIT; every other way out (an exception, an early return, a COMMIT
// that fails) rolls it back.
class TransactionScope {
  public:
    explicit TransactionScope(Connection& connection);
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
    ~TransactionScope();

    void commit();

  private:
    Connection& connection_;
    bool committed_ = false;
};

// ROLLBACK when a transaction is open; errors from it are swallowed because
// the caller is already handling the failure that led here.
void rollback_quietly(Connection& connection) noexcept;

} // namespace orvane::storage
