#include "storage/database_copy.h"

#include "storage/repository.h"

#include <sqlite3.h>

namespace orvane::storage {

void copy_database(Connection& source, const std::filesystem::path& target)
{
    Connection copy = Connection::open(target, BUSY_TIMEOUT_MS);
    copy.execute("PRAGMA journal_mode = OFF");
    copy.execute("PRAGMA synchronous = OFF");
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (backup == nullptr)
        throw_database_error(copy.handle(), sqlite3_errcode(copy.handle()));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        throw_database_error(copy.handle(), stepped == SQLITE_OK ? SQLITE_ERROR : stepped);
    if (finished != SQLITE_OK)
        throw_database_error(copy.handle(), finished);
    copy.close();
}

} // namespace orvane::storage
