#include "storage/database_health.h"

#include "storage/repository.h"

#include <sqlite3.h>

#include <system_error>

namespace orvane::storage {

bool is_damaged_database_error(const DatabaseError& error)
{
    const int primary = error.result_code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool is_sound_database(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        return true;
    }
    try {
        Connection connection = Connection::open(path, BUSY_TIMEOUT_MS);
        // The quick check reads every page but skips matching indexes to
        // their tables, which keeps it fit for every start.
        auto check = connection.prepare("PRAGMA quick_check(1)");
        return check.step() && check.column_text("quick_check") == "ok";
    } catch (const DatabaseError& failure) {
        if (is_damaged_database_error(failure)) {
            return false;
        }
        throw;
    }
}

} // namespace orvane::storage
