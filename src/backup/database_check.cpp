#include "backup/database_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::backup {

namespace {

// More threads than this gain little: the largest table's part is then the
// whole wait.
constexpr unsigned MAX_CHECK_THREADS = 8;

enum class PartKind { quick_check, table_integrity, table_foreign_keys };

struct CheckPart {
    PartKind kind;
    std::string table; // empty for quick_check
};

// Table names come from the database under check, so they reach the pragmas
// as bound arguments of their table-valued forms, never as SQL text.
std::vector<CheckPart> check_parts(storage::Connection& reader)
{
    std::vector<std::string> tables;
    auto statement = reader.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (statement.step())
        tables.push_back(statement.column_text("name"));

    std::vector<CheckPart> parts{{PartKind::quick_check, {}}};
    for (const std::string& table : tables)
        parts.push_back({PartKind::table_integrity, table});
    for (const std::string& table : tables)
        parts.push_back({PartKind::table_foreign_keys, table});
    return parts;
}

bool passes(storage::Connection& reader, const CheckPart& part, const ReaderOpener& open_reader)
{
    switch (part.kind) {
    case PartKind::quick_check: {
        // Every table's CHECK constraints are evaluated in that table's own
        // part; here they would be evaluated a second time, at more than
        // half the cost of this part. A connection of its own keeps the
        // setting away from the other parts.
        storage::Connection own = open_reader();
        own.execute("PRAGMA ignore_check_constraints = ON");
        auto statement = own.prepare("SELECT quick_check AS result FROM pragma_quick_check");
        return statement.step() && statement.column_text("result") == "ok";
    }
    case PartKind::table_integrity: {
        auto statement = reader.prepare("SELECT integrity_check AS result FROM pragma_integrity_check(?1)");
        statement.bind(1, part.table);
        return statement.step() && statement.column_text("result") == "ok";
    }
    case PartKind::table_foreign_keys: {
        auto statement = reader.prepare("SELECT 1 AS broken FROM pragma_foreign_key_check(?1) LIMIT 1");
        statement.bind(1, part.table);
        return !statement.step();
    }
    }
    return false;
}

unsigned thread_count(std::size_t parts)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>({cores, MAX_CHECK_THREADS, parts}));
}

// Hands out the parts one at a time to whichever reader is free and
// remembers how the check went.
class PartQueue {
  public:
    PartQueue(std::vector<CheckPart> parts, const ReaderOpener& open_reader)
        : parts_(std::move(parts)), open_reader_(open_reader)
    {
    }

    std::size_t size() const { return parts_.size(); }

    // Runs parts on `reader` until none is left or one has failed.
    void work(storage::Connection& reader) noexcept
    {
        try {
            for (std::size_t i = next_++; i < parts_.size() && !broken_; i = next_++)
                if (!passes(reader, parts_[i], open_reader_))
                    broken_ = true;
        } catch (...) {
            fail_with_current_exception();
        }
    }

    // The same on a reader of its own.
    void work_on_own_reader() noexcept
    {
        try {
            storage::Connection reader = open_reader_();
            work(reader);
        } catch (...) {
            fail_with_current_exception();
        }
    }

    bool passed() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
        return !broken_;
    }

  private:
    // Called inside a handler: a database error is the database's fault,
    // anything else is kept to be raised once every reader has stopped.
    void fail_with_current_exception() noexcept
    {
        broken_ = true;
        try {
            throw;
        } catch (const storage::DatabaseError&) {
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }

    std::vector<CheckPart> parts_;
    const ReaderOpener& open_reader_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> broken_{false};
    std::mutex mutex_;
    std::exception_ptr failure_;
};

} // namespace

bool is_whole_database(storage::Connection& first, const ReaderOpener& open_reader)
{
    std::vector<CheckPart> parts;
    try {
        parts = check_parts(first);
    } catch (const storage::DatabaseError&) {
        return false;
    }
    PartQueue queue(std::move(parts), open_reader);
    {
        // Declared before anything can throw below, so every helper is
        // joined on every way out.
        std::vector<std::jthread> helpers;
        const unsigned threads = thread_count(queue.size());
        helpers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i)
            helpers.emplace_back([&queue] { queue.work_on_own_reader(); });
        queue.work(first);
    }
    return queue.passed();
}

storage::Connection open_image_reader(std::span<const std::uint8_t> image)
{
    storage::Connection reader = storage::Connection::open_in_memory();
    // Read-only and without FREEONCLOSE or RESIZEABLE, SQLite neither writes,
    // moves nor frees the caller's bytes, so any number of readers share them.
    auto* data = const_cast<unsigned char*>(image.data());
    const auto size = static_cast<sqlite3_int64>(image.size());
    const int result = sqlite3_deserialize(reader.handle(), "main", data, size, size, SQLITE_DESERIALIZE_READONLY);
    if (result != SQLITE_OK)
        storage::throw_database_error(reader.handle(), result);
    return reader;
}

} // namespace orvane::backup
