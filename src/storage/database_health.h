#pragma once

// Telling a damaged database file from a sound one before it is used.

#include "common/parallel.h"
#include "storage/sqlite.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::storage {

// Whether `error` says the file is damaged or not a database at all.
bool is_damaged_database_error(const DatabaseError& error);

// Whether the database file at `path` is one SQLite reads and its quick
// check finds whole. A missing or empty file is sound: it becomes a new
// database. Other failures (a busy or unreadable file) pass on as
// DatabaseError.
bool is_sound_database(const std::filesystem::path& path);

// Whether the file at `path` holds a register of an earlier schema version,
// which the start's migration is about to write: such a file is checked
// whole before it is migrated. Reads the file's header alone; a file that is
// no database passes on as DatabaseError.
bool has_earlier_schema(const std::filesystem::path& path);

// The same check on a thread and a read-only connection of its own: it
// reads every page of the file, which on a large register and a cold disk
// takes seconds that the window need not wait for. `verdict` is called once,
// on that thread, with whether the file is sound; a file that cannot be read
// to its end is not. Destroying the check stops it if it still runs (then
// without a verdict) and waits for its thread. When the system refuses the
// thread, the check runs on the calling thread before the constructor
// returns, verdict and all.
class BackgroundQuickCheck {
  public:
    BackgroundQuickCheck(std::filesystem::path path, std::function<void(bool sound)> verdict,
                         const ThreadStarter& start = start_thread);
    ~BackgroundQuickCheck();
    BackgroundQuickCheck(const BackgroundQuickCheck&) = delete;
    BackgroundQuickCheck& operator=(const BackgroundQuickCheck&) = delete;

  private:
    void run(const std::filesystem::path& path, const std::function<void(bool)>& verdict);

    std::mutex mutex_;
    sqlite3* running_ = nullptr; // the check's connection while it reads
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace orvane::storage
