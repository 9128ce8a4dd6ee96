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

// SQLite's quick check on `connection`: whether it finds the file whole.
bool quick_check_passes(Connection& connection);

// What a check of a file runs on its connection; tests put in one that holds
// the file open until it is stopped.
using FileCheck = std::function<bool(Connection&)>;

// The same check on a thread and a read-only connection of its own: it
// reads every page of the file, which on a large register and a cold disk
// takes seconds that the window need not wait for. `verdict` is called once,
// on that thread, with whether the file is sound; a file that cannot be read
// to its end is not. stop(), and destroying the check, stop it if it still
// runs (then without a verdict) and wait for its thread. When the system
// refuses the thread, the check runs on the calling thread before the
// constructor returns, verdict and all.
class BackgroundQuickCheck {
  public:
    BackgroundQuickCheck(std::filesystem::path path, std::function<void(bool sound)> verdict,
                         const ThreadStarter& start = start_thread, FileCheck check = quick_check_passes);
    ~BackgroundQuickCheck();
    BackgroundQuickCheck(const BackgroundQuickCheck&) = delete;
    BackgroundQuickCheck& operator=(const BackgroundQuickCheck&) = delete;

    // Stops the check and returns once its thread has ended, so that
    // nothing of it holds the file open any more: its connection, and the
    // verdict's own work. Whether this call ended it before its verdict
    // (a check stopped before has nothing left to end). Called from any
    // thread but the check's own.
    bool stop();

  private:
    void run(const std::filesystem::path& path, const std::function<void(bool)>& verdict);
    // Whether the verdict may be given (the check was not stopped); from
    // here on it counts as given.
    bool take_verdict();

    FileCheck check_;
    std::mutex mutex_;
    sqlite3* running_ = nullptr; // the check's connection while it reads
    bool stopped_ = false;
    bool verdict_given_ = false;
    std::mutex joining_; // one thread joins at a time
    std::thread thread_;
};

} // namespace orvane::storage
