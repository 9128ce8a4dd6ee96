#pragma once

// Telling a damaged database file from a sound one before it is used.

#include "storage/sqlite.h"

#include <filesystem>

namespace orvane::storage {

// Whether `error` says the file is damaged or not a database at all.
bool is_damaged_database_error(const DatabaseError& error);

// Whether the database file at `path` is one SQLite reads and its quick
// check finds whole. A missing or empty file is sound: it becomes a new
// database. Other failures (a busy or unreadable file) pass on as
// DatabaseError.
bool is_sound_database(const std::filesystem::path& path);

} // namespace orvane::storage
