#pragma once

// File operations that never leave a half-written file behind: synced writes
// (fsync of file and folder on POSIX, FlushFileBuffers on Windows), exclusive
// creation, and atomic replacement (rename / MoveFileExW with replace and
// write-through).

#include "common/hex.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

namespace orvane::platform {

// Thrown for operating-system failures; carries no path or content.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The target of an exclusive creation or a no-replace move already exists.
class FileExistsError : public FileError {
  public:
    FileExistsError() : FileError("file_exists") {}
};

// Who may read a file this program creates. `owner_only` (0600 on POSIX) is
// for key material and temporary files that later become private files;
// `standard` leaves it to the user's umask. Windows files inherit the
// folder's access list either way.
enum class FileAccess { standard, owner_only };

Bytes read_file(const std::filesystem::path& path);

// Writes `data` to a new file that must not exist yet (exclusive creation),
// flushes it to disk and syncs the folder. Throws FileExistsError without
// touching anything when the file exists; removes its own partial file on any
// other failure.
void write_new_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                           FileAccess access = FileAccess::standard);

// Moves `from` over `to` in one step, replacing `to` when it exists, and
// makes the change durable (folder sync on POSIX, write-through on Windows).
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `from` to `to` in one step only when `to` does not exist (throws
// FileExistsError then, leaving both untouched). Two processes racing for the
// same `to` end with exactly one winner.
void move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes the folder entry changes of `dir` to disk (no-op on Windows).
void sync_directory(const std::filesystem::path& dir);

// A temporary sibling name for `target` in the same folder (so that a
// rename is atomic): ".<file name>.<random hex>.tmp".
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// The current process id.
long current_process_id();

} // namespace orvane::platform
