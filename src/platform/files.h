#pragma once

// File operations that never leave a half-written file behind: synced writes
// (fsync of file and folder on POSIX, FlushFileBuffers on Windows), exclusive
// creation, and atomic replacement (rename / MoveFileExW with replace and
// write-through). Every file and folder created here is the user's alone on
// POSIX (0600 and 0700, whatever the umask).

#include "common/disk_error.h"
#include "common/hex.h"
#include "common/internal_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>

namespace orvane::platform {

// Thrown for operating-system failures; carries no path or content.
class FileError : public InternalError {
  public:
    using InternalError::InternalError;
};

// The target of an exclusive creation or a no-replace move already exists.
class FileExistsError : public FileError {
  public:
    FileExistsError() : FileError("file_exists") {}
};

// The disk fault an operating-system error stands for, if it is one. The
// number is the system's own (errno on POSIX, GetLastError on Windows), as
// SQLite reports it too; the code is what the standard library's file
// functions give. The writes here raise DiskError for these and FileError
// for every other failure; reads never do, since a file that cannot be read
// is the input's fault.
std::optional<DiskFault> disk_fault_of(long system_error);
std::optional<DiskFault> disk_fault_of(const std::error_code& error);

// Whether the folder entry of a completed move is known to be on disk. When
// the folder sync after a successful rename fails, the move has happened all
// the same: the new name is in place, and callers treat the move as done.
enum class MoveDurability { synced, folder_sync_failed, folder_sync_left_to_caller };

// Whether a move syncs its folder itself, or leaves that to a caller that
// moves many files into one folder and syncs it once after the last
// (sync_directory). On Windows every move is written through either way.
enum class FolderSync { each_move, by_caller };

// The file's bytes, read whole. A file larger than `max_bytes` is refused
// (FileError) before more than that is read, whatever its size says.
Bytes read_file(const std::filesystem::path& path, std::size_t max_bytes = SIZE_MAX);

// Reads the whole file into the buffer `buffer_for` gives for its size, for
// a caller that needs the bytes in memory of its own; a file that changes
// size meanwhile is FileError "file_read_failed".
void read_file_into(const std::filesystem::path& path,
                    const std::function<std::span<std::uint8_t>(std::uintmax_t size)>& buffer_for);

// Writes `data` to a new owner-only file that must not exist yet (exclusive
// creation), flushes it to disk and syncs the folder. Throws FileExistsError
// without touching anything when the file exists; removes its own partial
// file on any other failure.
void write_new_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Moves `from` over `to` in one step, replacing `to` when it exists, and
// makes the change durable (folder sync on POSIX, write-through on Windows).
// Throws only when nothing moved.
MoveDurability replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `from` to `to` in one step only when `to` does not exist (throws
// FileExistsError then, leaving both untouched). Two processes racing for the
// same `to` end with exactly one winner. Throws only when nothing moved.
MoveDurability move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                    FolderSync sync = FolderSync::each_move);

// Flushes the folder entry changes of `dir` to disk (no-op on Windows).
void sync_directory(const std::filesystem::path& dir);

// A temporary sibling name for `target` in the same folder (so that a
// rename is atomic): ".<file name>.<16 random hex digits>.tmp", built on the
// native path.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Whether `file_name` has the shape temporary_sibling gives.
bool is_temporary_sibling_name(const std::filesystem::path& file_name);

// Removes the files of temporary_sibling's naming that a killed process left
// in `folder`; other files, and a folder that does not exist, are left alone.
// Only for folders no other running process of ours writes to at the same
// time (a save of another program window into the same output folder would
// lose its temporary and fail, leaving its output as it was).
void remove_orphaned_temporaries(const std::filesystem::path& folder);

// How a whole-file write treats a file already at its target.
enum class Placement { replace_existing, keep_existing };

// The one way a whole file is written: a temporary sibling of `target`,
// owner-only and synced, then moved into place in one step. Until the move
// the target is untouched; the temporary is removed when the scope ends
// without a move, whatever happened.
class StagedFile {
  public:
    explicit StagedFile(const std::filesystem::path& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The temporary sibling.
    const std::filesystem::path& path() const { return temporary_; }

    // Creates the temporary (exclusively) holding `data`, synced.
    void write(std::span<const std::uint8_t> data);
    // The same without the sync, for a caller that has other work to do
    // while seal_written() syncs it.
    void write_unsynced(std::span<const std::uint8_t> data);
    // For a temporary written unsynced or by another library at path():
    // makes it owner-only and syncs it.
    void seal_written();
    // The temporary's bytes, read whole; may run while seal_written() syncs.
    Bytes read_back() const;
    // Whether the temporary holds exactly `expected`, compared piece by
    // piece as it is read; may run while seal_written() syncs.
    bool holds(std::span<const std::uint8_t> expected) const;

    // Moves the temporary into place. With keep_existing, a target that
    // exists is FileExistsError and stays untouched. Throws only when
    // nothing moved.
    MoveDurability move_into_place(Placement placement, FolderSync sync = FolderSync::each_move);

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool moved_ = false;
};

// StagedFile's write and move in one call.
MoveDurability write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                                     Placement placement);

// Creates `folder` and its missing parents, each new one owner-only (0700 on
// POSIX); folders that exist are left as they are. Throws FileError
// "folder_create_failed" when `folder` is not a folder afterwards.
void create_private_folders(const std::filesystem::path& folder);

// Makes an existing file or folder the user's alone (0600 / 0700 on POSIX;
// nothing on Windows, where files inherit the folder's access list). A
// missing path is no error, nor one another process removes meanwhile.
void restrict_to_owner(const std::filesystem::path& path);

// The current process id.
long current_process_id();

} // namespace orvane::platform
