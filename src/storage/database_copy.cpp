#include "storage/database_copy.h"

#include "storage/repository.h"

#include <sqlite3.h>

namespace orvane::storage {

namespace {

constexpr sqlite3_int64 FILE_FORMAT_OFFSET = 18; // the write and read versions, one byte each
constexpr unsigned char ROLLBACK_JOURNAL_FORMAT[2] = {1, 1};

// The copy took the register's header, which says WAL: any tool opening the
// file would make -wal and -shm files beside it. The two bytes that say so
// are set to a rollback journal's through the copy's own file handle, after
// the copy and before anything reads the header again. Changing the journal
// mode instead would make SQLite create companions of the temporary, which
// a kill would leave behind under names the start's clean-up does not know.
void mark_rollback_journal(Connection& copy)
{
    sqlite3_file* file = nullptr;
    const int found = sqlite3_file_control(copy.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (found != SQLITE_OK || file == nullptr || file->pMethods == nullptr)
        throw_database_error(copy.handle(), found == SQLITE_OK ? SQLITE_ERROR : found);
    const int written =
        file->pMethods->xWrite(file, ROLLBACK_JOURNAL_FORMAT, sizeof ROLLBACK_JOURNAL_FORMAT, FILE_FORMAT_OFFSET);
    if (written != SQLITE_OK)
        throw_database_error(copy.handle(), written);
}

} // namespace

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
    mark_rollback_journal(copy);
    copy.close();
}

} // namespace orvane::storage
