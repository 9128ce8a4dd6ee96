#pragma once

// The whole check of a database: SQLite's full integrity check and its
// foreign-key check, split into parts that run at once, each on a read-only
// connection of its own.
//
// quick_check covers every page and tree, the freelist, and every row's
// types, NOT NULL and CHECK constraints; it leaves out only the index
// entries against the rows and UNIQUE. integrity_check of one table does
// all of that for the table and its indexes, index entries and UNIQUE
// included. So quick_check and integrity_check of every table together are
// the full integrity check. With more than two cores the CHECK constraints,
// the costliest row checks, are evaluated once per table, in a quick_check
// of that table, and left out of the other parts; on two, each table's
// integrity_check evaluates them in the same walk. The foreign-key check is
// split by table too.

#include "storage/sqlite.h"

#include <functional>
#include <span>

namespace orvane::backup {

// How far a check goes. `full` is the above. `quick` is quick_check and
// the foreign-key check: everything but the index entries against their
// rows and UNIQUE, in about a third of the time (the comparison of index
// entries is most of a full check).
enum class CheckDepth { full, quick };

// Opens one more read-only connection on the database under check.
using ReaderOpener = std::function<storage::Connection()>;

// Whether every part passes, `first` taking its share while further readers
// from `open_reader` take theirs. A database error on the way means the
// database is not whole; any other failure passes on once every part has
// stopped.
bool is_whole_database(storage::Connection& first, const ReaderOpener& open_reader,
                       CheckDepth depth = CheckDepth::full);

// A read-only connection reading `image` in place: the bytes must stay
// unchanged and outlive it.
storage::Connection open_image_reader(std::span<const std::uint8_t> image);

} // namespace orvane::backup
