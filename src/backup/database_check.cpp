#include "backup/database_check.h"

#include "common/parallel.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::backup {

namespace {

// The parts, each one job of SQLite's own checks. A CHECK constraint is
// evaluated in the rows part of its table and left out of the other two
// kinds, where it would only be evaluated again: that is most of their cost.
enum class PartKind {
    structure,          // quick_check: every page and tree, the freelist, types and NOT NULL
    structure_and_rows, // quick_check with the CHECK constraints: the whole of a quick check
    table_indexes,      // integrity_check of one table: its index entries against its rows, UNIQUE
    table_rows,         // quick_check of one table: its CHECK constraints
    table_whole,        // integrity_check of one table with its CHECK constraints: both of the above
    table_foreign_keys, // foreign_key_check of one table
};

struct CheckPart {
    PartKind kind;
    std::string table; // empty for the structure
};

// Table names come from the database under check, so they reach the pragmas
// as bound arguments of their table-valued forms, never as SQL text.
std::vector<CheckPart> check_parts(storage::Connection& reader, CheckDepth depth)
{
    std::vector<std::string> tables;
    auto statement = reader.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (statement.step())
        tables.push_back(statement.column_text("name"));

    if (depth == CheckDepth::quick) {
        // On two cores, one pass over every tree with the CHECK constraints
        // in it: split by table, the tables would be walked twice. With more
        // cores the split finishes sooner.
        std::vector<CheckPart> parts;
        if (worker_limit() > 2) {
            parts.push_back({PartKind::structure, {}});
            for (const std::string& table : tables)
                parts.push_back({PartKind::table_rows, table});
        } else {
            parts.push_back({PartKind::structure_and_rows, {}});
        }
        for (const std::string& table : tables)
            parts.push_back({PartKind::table_foreign_keys, table});
        return parts;
    }
    // With more than two cores, a table's index entries and its CHECK
    // constraints are parts of their own, so that the largest part, the
    // whole wait, is smaller. On two, where every part waits for a core,
    // each table is walked once for both: a tenth less work in all.
    const std::vector<PartKind> table_kinds =
        worker_limit() > 2 ? std::vector{PartKind::table_indexes, PartKind::table_rows, PartKind::table_foreign_keys}
                           : std::vector{PartKind::table_whole, PartKind::table_foreign_keys};
    std::vector<CheckPart> parts{{PartKind::structure, {}}};
    for (const PartKind kind : table_kinds)
        for (const std::string& table : tables)
            parts.push_back({kind, table});
    return parts;
}

// Whether the first row of `statement` (the pragma's verdict) is "ok".
bool says_ok(storage::Statement& statement)
{
    return statement.step() && statement.column_text("result") == "ok";
}

bool passes(storage::Connection& reader, const CheckPart& part)
{
    // Set for every part, since one reader runs parts of every kind.
    const bool with_checks = part.kind == PartKind::table_rows || part.kind == PartKind::structure_and_rows ||
                             part.kind == PartKind::table_whole;
    reader.execute(with_checks ? "PRAGMA ignore_check_constraints = OFF" : "PRAGMA ignore_check_constraints = ON");
    switch (part.kind) {
    case PartKind::structure:
    case PartKind::structure_and_rows: {
        auto statement = reader.prepare("SELECT quick_check AS result FROM pragma_quick_check");
        return says_ok(statement);
    }
    case PartKind::table_indexes:
    case PartKind::table_whole: {
        auto statement = reader.prepare("SELECT integrity_check AS result FROM pragma_integrity_check(?1)");
        statement.bind(1, part.table);
        return says_ok(statement);
    }
    case PartKind::table_rows: {
        auto statement = reader.prepare("SELECT quick_check AS result FROM pragma_quick_check(?1)");
        statement.bind(1, part.table);
        return says_ok(statement);
    }
    case PartKind::table_foreign_keys: {
        auto statement = reader.prepare("SELECT 1 AS broken FROM pragma_foreign_key_check(?1) LIMIT 1");
        statement.bind(1, part.table);
        return !statement.step();
    }
    }
    return false;
}

// Hands out the parts one at a time to whichever reader is free and
// remembers how the check went.
class PartQueue {
  public:
    explicit PartQueue(std::vector<CheckPart> parts) : parts_(std::move(parts)) {}

    std::size_t size() const { return parts_.size(); }

    // Runs parts on `reader` until none is left or one has failed.
    void work(storage::Connection& reader) noexcept
    {
        try {
            for (std::size_t i = next_++; i < parts_.size() && !broken_; i = next_++)
                if (!passes(reader, parts_[i]))
                    broken_ = true;
        } catch (...) {
            fail_with_current_exception();
        }
    }

    // The same on a reader of its own.
    void work(const ReaderOpener& open_reader) noexcept
    {
        try {
            storage::Connection reader = open_reader();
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
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> broken_{false};
    std::mutex mutex_;
    std::exception_ptr failure_;
};

} // namespace

bool is_whole_database(storage::Connection& first, const ReaderOpener& open_reader, CheckDepth depth)
{
    std::vector<CheckPart> parts;
    try {
        parts = check_parts(first, depth);
    } catch (const storage::DatabaseError&) {
        return false;
    }
    PartQueue queue(std::move(parts));
    // The calling thread checks on `first`, every other on a reader of its
    // own. More threads than the cap gain little: the largest table's part
    // is then the whole wait.
    run_workers(std::min(worker_limit(), queue.size()), [&](std::size_t worker) {
        if (worker == 0)
            queue.work(first);
        else
            queue.work(open_reader);
    });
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
