#include "support/connection_count.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace orvane::testing {

namespace {

// The default file system with its open call counted. SQLite keeps a
// pointer to it in every connection opened through it, so it lives as long
// as the process, however long a connection outlasts its count.
struct CountingFileSystem {
    CountingFileSystem();

    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::atomic<int> opened{0};
};

int counted_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags)
{
    CountingFileSystem& counting = *reinterpret_cast<CountingFileSystem*>(vfs);
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        ++counting.opened;
    }
    return counting.real->xOpen(counting.real, name, file, flags, out_flags);
}

CountingFileSystem::CountingFileSystem() : real(sqlite3_vfs_find(nullptr))
{
    if (real == nullptr) {
        throw std::runtime_error("no default SQLite file system");
    }
    // The real calls other than open read their own data through the
    // pointer they are given, which therefore carries the real one's.
    vfs = *real;
    vfs.zName = "orvane-counting";
    vfs.pNext = nullptr;
    vfs.xOpen = counted_open;
}

CountingFileSystem& counting_file_system()
{
    static CountingFileSystem counting;
    return counting;
}

} // namespace

ConnectionCount::ConnectionCount()
{
    CountingFileSystem& counting = counting_file_system();
    seen_ = counting.opened.load();
    if (sqlite3_vfs_register(&counting.vfs, 1) != SQLITE_OK) {
        throw std::runtime_error("the counting SQLite file system was refused");
    }
}

ConnectionCount::~ConnectionCount()
{
    CountingFileSystem& counting = counting_file_system();
    sqlite3_vfs_register(counting.real, 1);
    sqlite3_vfs_unregister(&counting.vfs);
}

int ConnectionCount::take()
{
    const int now = counting_file_system().opened.load();
    const int since = now - seen_;
    seen_ = now;
    return since;
}

} // namespace orvane::testing
