#pragma once

// A whole database copied into a new file, for copies that are moved into
// place once synced (restore points, the copy a restore keeps).

#include "storage/sqlite.h"

#include <filesystem>

namespace orvane::storage {

// The database's pages copied into the new file at `target` in one step of
// SQLite's online backup: a read transaction on `source` for the whole copy
// makes it a consistent snapshot whatever other connections write. The new
// file is written without a journal and without syncs: it is synced once,
// whole, before it is renamed. It is a rollback-journal database, whatever
// the source's journal, so that it opens as a plain file.
void copy_database(Connection& source, const std::filesystem::path& target);

} // namespace orvane::storage
