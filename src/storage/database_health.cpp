/*
 * Decides whether a database file is fit to use, with SQLite's quick check at its core. The
 * synchronous functions test a path or connection directly, while BackgroundQuickCheck runs the
 * check on its own thread and connection. There mutex_ guards the running handle and the two
 * flags, so either stop() or take_verdict() comes first, and that order decides whether the
 * verdict is given.
 */
#include "storage/database_health.h"

#include "storage/repository.h"
#include "storage/schema.h"

#include <sqlite3.h>

#include <system_error>

namespace orvane::storage {

namespace {

bool is_missing_or_empty(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error || size == 0;
}

} // namespace

// The quick check reads every page but skips matching indexes to their
// tables, which keeps it fit for every start.
bool quick_check_passes(Connection& connection)
{
    // The 1 ends the check at its first problem; a sound file gives the single row "ok".
    auto check = connection.prepare("PRAGMA quick_check(1)");
    return check.step() && check.column_text("quick_check") == "ok";
}

bool is_damaged_database_error(const DatabaseError& error)
{
    // Extended result codes keep the primary one in their low byte: SQLITE_CORRUPT_INDEX, 779,
    // masks to 11, SQLITE_CORRUPT.
    const int primary = error.result_code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool is_sound_database(const std::filesystem::path& path)
{
    if (is_missing_or_empty(path)) {
        return true;
    }
    try {
        Connection connection = Connection::open(path, BUSY_TIMEOUT_MS);
        return quick_check_passes(connection);
    } catch (const DatabaseError& failure) {
        if (is_damaged_database_error(failure)) {
            return false;
        }
        throw;
    }
}

bool has_earlier_schema(const std::filesystem::path& path)
{
    if (is_missing_or_empty(path)) {
        return false;
    }
    Connection connection = Connection::open(path, BUSY_TIMEOUT_MS);
    return read_user_version(connection) < SCHEMA_VERSION;
}

BackgroundQuickCheck::BackgroundQuickCheck(std::filesystem::path path, std::function<void(bool sound)> verdict,
                                           const ThreadStarter& start, FileCheck check_file)
    : check_(std::move(check_file))
{
    const auto check = [this, path = std::move(path), verdict = std::move(verdict)] { run(path, verdict); };
    try {
        thread_ = start(check);
    } catch (const std::system_error&) {
        // Without a thread the window waits for the check, as every start
        // once did, rather than refusing writes for a verdict never given.
        check();
    }
}

BackgroundQuickCheck::~BackgroundQuickCheck()
{
    stop();
}

bool BackgroundQuickCheck::stop()
{
    bool first = false;
    {
        const std::lock_guard lock(mutex_);
        first = !stopped_;
        stopped_ = true;
        if (running_ != nullptr) {
            sqlite3_interrupt(running_);
        }
    }
    {
        // Joined without mutex_ held: the check's thread needs that mutex to finish, and the two
        // would otherwise wait for each other for ever.
        const std::lock_guard joining(joining_);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    const std::lock_guard lock(mutex_);
    // Read after the join, when the flag can no longer change; a verdict that was already under
    // way counts as given.
    return first && !verdict_given_;
}

bool BackgroundQuickCheck::take_verdict()
{
    const std::lock_guard lock(mutex_);
    running_ = nullptr;
    verdict_given_ = !stopped_;
    return verdict_given_;
}

void BackgroundQuickCheck::run(const std::filesystem::path& path, const std::function<void(bool)>& verdict)
{
    // stop() interrupts the connection it finds published here.
    const auto publish = [this](sqlite3* handle) {
        const std::lock_guard lock(mutex_);
        running_ = handle;
        return !stopped_;
    };
    bool sound = true;
    if (!is_missing_or_empty(path)) {
        try {
            Connection connection = Connection::open_read_only(path, BUSY_TIMEOUT_MS);
            if (!publish(connection.handle())) {
                return;
            }
            try {
                sound = check_(connection);
            } catch (const std::exception&) {
                // An interrupted check can end here too, but take_verdict() then finds stopped_
                // set and withholds the result.
                sound = false;
            }
            publish(nullptr);
        } catch (const std::exception&) {
            sound = false;
        }
    }
    // The verdict runs with no lock held, so it may take its time; stop() still waits for it
    // through the join.
    if (take_verdict()) {
        verdict(sound);
    }
}

} // namespace orvane::storage
