#include "platform/files.h"

#include "platform/file_descriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::platform {

namespace {

// What a reading of a whole file hands its bytes to: the size first, then
// the bytes in order, piece by piece, until `chunk` returns false.
struct ChunkVisitor {
    std::function<void(std::uintmax_t)> size;
    std::function<bool(std::span<const std::uint8_t>)> chunk;
};

using ChunkReader = std::function<void(const ChunkVisitor&)>;

// The bytes `read` hands on, at most `max_bytes` of them: a file that says
// it is larger, or grows past that while it is read, is refused.
Bytes read_whole(const ChunkReader& read, std::size_t max_bytes)
{
    Bytes data;
    read(ChunkVisitor{[&](std::uintmax_t size) {
                          if (size > max_bytes) {
                              throw FileError("file_read_failed");
                          }
                          data.reserve(static_cast<std::size_t>(size));
                      },
                      [&](std::span<const std::uint8_t> piece) {
                          if (piece.size() > max_bytes - data.size()) {
                              throw FileError("file_read_failed");
                          }
                          data.insert(data.end(), piece.begin(), piece.end());
                          return true;
                      }});
    return data;
}

void read_into(const ChunkReader& read, const std::function<std::span<std::uint8_t>(std::uintmax_t size)>& buffer_for)
{
    std::span<std::uint8_t> buffer;
    std::size_t offset = 0;
    read(ChunkVisitor{[&](std::uintmax_t size) { buffer = buffer_for(size); },
                      [&](std::span<const std::uint8_t> piece) {
                          if (piece.size() > buffer.size() - offset) {
                              throw FileError("file_read_failed");
                          }
                          std::copy(piece.begin(), piece.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
                          offset += piece.size();
                          return true;
                      }});
    if (offset != buffer.size()) {
        throw FileError("file_read_failed");
    }
}

// Whether the file holds exactly `expected`, compared as it is read, so
// that no second copy of it is held.
bool holds_exactly(std::span<const std::uint8_t> expected, const ChunkReader& read)
{
    bool same = true;
    std::size_t offset = 0;
    read(ChunkVisitor{[&](std::uintmax_t size) { same = size == expected.size(); },
                      [&](std::span<const std::uint8_t> piece) {
                          same = same && piece.size() <= expected.size() - offset &&
                                 std::equal(piece.begin(), piece.end(),
                                            expected.begin() + static_cast<std::ptrdiff_t>(offset));
                          offset += piece.size();
                          return same;
                      }});
    return same && offset == expected.size();
}

std::optional<DiskFault> errno_fault(long value)
{
    switch (value) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return DiskFault::full;
    case EROFS:
    case EACCES:
    case EPERM:
        return DiskFault::not_writable;
    default:
        return std::nullopt;
    }
}

// A write that failed with `system_error`: the disk's refusal, or else the
// file layer's own failure `reason`.
[[noreturn]] void fail_write(long system_error, const char* reason)
{
    if (const std::optional<DiskFault> fault = disk_fault_of(system_error)) {
        throw DiskError(*fault);
    }
    throw FileError(reason);
}

} // namespace

std::optional<DiskFault> disk_fault_of(const std::error_code& error)
{
    if (error.category() == std::system_category()) {
        return disk_fault_of(static_cast<long>(error.value()));
    }
    if (error.category() == std::generic_category()) {
        return errno_fault(error.value());
    }
    return std::nullopt;
}

std::filesystem::path temporary_sibling(const std::filesystem::path& target)
{
    // Only uniqueness matters here: the name is claimed with exclusive creation.
    std::random_device device;
    // Eight bytes become the 16 hex digits that has_temporary_shape looks for, so the two must
    // change together. For `docs/a.txt` the result looks like `docs/.a.txt.0123456789abcdef.tmp`.
    std::array<std::uint8_t, 8> noise{};
    for (auto& byte : noise) {
        byte = static_cast<std::uint8_t>(device());
    }
    // Built by appending so that a non-ASCII name never passes through a
    // narrow code page on Windows.
    std::filesystem::path name(".");
    name += target.filename().native();
    name += "." + to_hex(noise) + ".tmp";
    return target.parent_path() / name;
}

namespace {

template <typename Char> bool is_lower_hex(Char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// ".<name>.<hex>[.restore].tmp" with 16 hex digits, or 32 as earlier releases named them.
template <typename Char> bool has_temporary_shape(std::basic_string_view<Char> name)
{
    constexpr Char tmp[] = {'.', 't', 'm', 'p'};
    constexpr Char restore[] = {'.', 'r', 'e', 's', 't', 'o', 'r', 'e'};
    const std::basic_string_view<Char> tmp_suffix(tmp, 4);
    const std::basic_string_view<Char> restore_suffix(restore, 8);
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(tmp_suffix)) {
        return false;
    }
    name.remove_suffix(tmp_suffix.size());
    if (name.ends_with(restore_suffix)) {
        name.remove_suffix(restore_suffix.size());
    }
    for (const std::size_t digits : {std::size_t{16}, std::size_t{32}}) {
        // The shortest fit is a dot, one character of name, another dot and the digits: 19
        // characters for 16 digits, as in `.a.0123456789abcdef`.
        if (name.size() < digits + 3) {
            continue;
        }
        const auto hex = name.substr(name.size() - digits);
        // The dot must stand directly before the digits. With 32 digits the 16-digit round finds a
        // hex digit there and fails, and the next round accepts the name.
        if (name[name.size() - digits - 1] == '.' && std::all_of(hex.begin(), hex.end(), is_lower_hex<Char>)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool is_temporary_sibling_name(const std::filesystem::path& file_name)
{
    const auto& native = file_name.native();
    return has_temporary_shape(std::basic_string_view<std::filesystem::path::value_type>(native));
}

void remove_orphaned_temporaries(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return;
    }
    for (const auto& entry : entries) {
        std::error_code ignored;
        // symlink_status does not follow links, so a link or folder that happens to bear such a
        // name stays. A file that cannot be removed is skipped and the sweep goes on.
        if (is_temporary_sibling_name(entry.path().filename()) &&
            entry.symlink_status(ignored).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// Only picks the name; nothing is created on disk until a write.
StagedFile::StagedFile(const std::filesystem::path& target) : target_(target), temporary_(temporary_sibling(target)) {}

StagedFile::~StagedFile()
{
    // Also true after a move that threw, so the temporary goes then too. Removing one that was
    // never created is no error.
    if (!moved_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

MoveDurability StagedFile::move_into_place(Placement placement, FolderSync sync)
{
    const MoveDurability durability = placement == Placement::replace_existing
                                          ? replace_file(temporary_, target_)
                                          : move_file_no_replace(temporary_, target_, sync);
    moved_ = true;
    return durability;
}

MoveDurability write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                                     Placement placement)
{
    StagedFile staged(target);
    staged.write(data);
    return staged.move_into_place(placement);
}

#ifdef _WIN32

namespace {

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

    // Closes now so that the caller learns about a failing close.
    bool close()
    {
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed != 0;
    }

  private:
    HANDLE handle_;
};

bool is_exists_error(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The error of the step that failed first, taken before any clean-up call
// replaces it.
class FirstError {
  public:
    bool check(bool succeeded)
    {
        if (!succeeded && error_ == ERROR_SUCCESS) {
            error_ = GetLastError();
        }
        return succeeded;
    }
    DWORD get() const { return error_; }

  private:
    DWORD error_ = ERROR_SUCCESS;
};

// WriteFile takes at most a DWORD per call.
constexpr std::size_t MAX_CHUNK = 1U << 30;

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not define.
constexpr long DISK_QUOTA_EXCEEDED = 1295;

// A move that failed. Windows refuses with "access denied" a target that is
// a folder or a file another program holds open, which says nothing of the
// folder: the file moved was just written there. Only a full disk is told.
[[noreturn]] void fail_move(DWORD error, const char* reason)
{
    if (disk_fault_of(static_cast<long>(error)) == DiskFault::full) {
        throw DiskError(DiskFault::full);
    }
    throw FileError(reason);
}

} // namespace

std::optional<DiskFault> disk_fault_of(long system_error)
{
    switch (system_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DISK_QUOTA_EXCEEDED:
    case ERROR_FILE_TOO_LARGE:
        return DiskFault::full;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return DiskFault::not_writable;
    default:
        return std::nullopt;
    }
}

namespace {

// Reads `path` whole, letting others hold it open as `share` allows.
// Hands the file's bytes to `visit` piece by piece, after its size; a
// visitor that returns false ends the reading.
void read_shared(const std::filesystem::path& path, DWORD share, const ChunkVisitor& visit)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        throw FileError("file_read_failed");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
        throw FileError("file_read_failed");
    }
    visit.size(static_cast<std::uintmax_t>(size.QuadPart));
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            throw FileError("file_read_failed");
        }
        if (got == 0 || !visit.chunk(std::span<const std::uint8_t>(buffer.data(), got))) {
            break;
        }
    }
}

} // namespace

Bytes read_file(const std::filesystem::path& path, std::size_t max_bytes)
{
    // Nobody may write the file while it is read.
    return read_whole([&](const ChunkVisitor& visit) { read_shared(path, FILE_SHARE_READ, visit); }, max_bytes);
}

void read_file_into(const std::filesystem::path& path,
                    const std::function<std::span<std::uint8_t>(std::uintmax_t size)>& buffer_for)
{
    read_into([&](const ChunkVisitor& visit) { read_shared(path, FILE_SHARE_READ, visit); }, buffer_for);
}

namespace {

// A handle open for writing, seal_written's, refuses every open that does
// not share writing with it.
constexpr DWORD READ_BACK_SHARE = FILE_SHARE_READ | FILE_SHARE_WRITE;

} // namespace

Bytes StagedFile::read_back() const
{
    return read_whole([&](const ChunkVisitor& visit) { read_shared(temporary_, READ_BACK_SHARE, visit); }, SIZE_MAX);
}

bool StagedFile::holds(std::span<const std::uint8_t> expected) const
{
    return holds_exactly(expected, [&](const ChunkVisitor& visit) { read_shared(temporary_, READ_BACK_SHARE, visit); });
}

namespace {

enum class Sync { now, later };

// Creates `path` exclusively holding `data`, flushed unless the caller
// flushes it later; removes it on failure.
void create_flushed(const std::filesystem::path& path, std::span<const std::uint8_t> data, Sync sync)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (is_exists_error(error)) {
            throw FileExistsError();
        }
        fail_write(static_cast<long>(error), "file_write_failed");
    }
    FirstError error;
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < data.size()) {
        const auto chunk = static_cast<DWORD>(std::min(data.size() - written, MAX_CHUNK));
        DWORD put = 0;
        ok = error.check(WriteFile(file.get(), data.data() + written, chunk, &put, nullptr) != 0) && put > 0;
        written += put;
    }
    ok = ok && (sync == Sync::later || error.check(FlushFileBuffers(file.get()) != 0));
    ok = error.check(file.close()) && ok;
    if (!ok) {
        DeleteFileW(path.c_str());
        fail_write(static_cast<long>(error.get()), "file_write_failed");
    }
}

} // namespace

void write_new_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data)
{
    create_flushed(path, data, Sync::now);
}

void StagedFile::write(std::span<const std::uint8_t> data)
{
    create_flushed(temporary_, data, Sync::now);
}

void StagedFile::write_unsynced(std::span<const std::uint8_t> data)
{
    create_flushed(temporary_, data, Sync::later);
}

void StagedFile::seal_written()
{
    // Shared for reading, so that read_back() may check the file meanwhile;
    // the flush needs write access.
    Handle file(CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !FlushFileBuffers(file.get()) || !file.close()) {
        fail_write(static_cast<long>(GetLastError()), "file_write_failed");
    }
}

MoveDurability replace_file(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Write-through returns only once the move is on disk: there is no
    // separate folder sync that could fail afterwards.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail_move(GetLastError(), "file_replace_failed");
    }
    return MoveDurability::synced;
}

MoveDurability move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, FolderSync)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (is_exists_error(error)) {
            throw FileExistsError();
        }
        fail_move(error, "file_move_failed");
    }
    return MoveDurability::synced;
}

void sync_directory(const std::filesystem::path&) {}

void create_private_folders(const std::filesystem::path& folder)
{
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        if (const std::optional<DiskFault> fault = disk_fault_of(created)) {
            throw DiskError(*fault);
        }
        throw FileError("folder_create_failed");
    }
}

void restrict_to_owner(const std::filesystem::path&) {}

long current_process_id()
{
    return static_cast<long>(GetCurrentProcessId());
}

#else

namespace {

// Repeats an open that a signal interrupted. On failure errno is still that of the open, which
// create_owned reads to tell an existing file from other errors. `mode` matters only when the
// flags create a file.
int open_retrying(const char* path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_all(int fd, std::span<const std::uint8_t> data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        // A write may take less than it was given: if 4096 of 10000 bytes go out, the next round
        // starts at offset 4096 with 5904 left.
        const ssize_t put = ::write(fd, data.data() + written, data.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// The errno of the step that failed first, taken before any clean-up call
// replaces it.
class FirstError {
  public:
    bool check(bool succeeded)
    {
        if (!succeeded && error_ == 0) {
            error_ = errno;
        }
        return succeeded;
    }
    int get() const { return error_; }

  private:
    int error_ = 0;
};

std::filesystem::path folder_of(const std::filesystem::path& path)
{
    auto parent = path.parent_path();
    // A bare file name has an empty parent, which open would refuse; "." names the same folder.
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

namespace {

// Hands the file's bytes to `visit` piece by piece, after its size; a
// visitor that returns false ends the reading.
void read_chunks(const std::filesystem::path& path, const ChunkVisitor& visit)
{
    FileDescriptor file(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        throw FileError("file_read_failed");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw FileError("file_read_failed");
    }
    visit.size(static_cast<std::uintmax_t>(info.st_size));
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("file_read_failed");
        }
        if (got == 0 || !visit.chunk(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)))) {
            break;
        }
    }
}

} // namespace

Bytes read_file(const std::filesystem::path& path, std::size_t max_bytes)
{
    return read_whole([&](const ChunkVisitor& visit) { read_chunks(path, visit); }, max_bytes);
}

void read_file_into(const std::filesystem::path& path,
                    const std::function<std::span<std::uint8_t>(std::uintmax_t size)>& buffer_for)
{
    read_into([&](const ChunkVisitor& visit) { read_chunks(path, visit); }, buffer_for);
}

namespace {

enum class Sync { now, later };

// Creates `path` exclusively as the user's alone (the umask could narrow the
// mode given to open, never widen it, so fchmod sets it exactly) holding
// `data`, synced unless the caller syncs it later; removes it on failure.
void create_owned(const std::filesystem::path& path, std::span<const std::uint8_t> data, Sync sync)
{
    FileDescriptor file(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) {
        if (errno == EEXIST) {
            throw FileExistsError();
        }
        fail_write(errno, "file_write_failed");
    }
    FirstError error;
    bool ok = error.check(::fchmod(file.get(), 0600) == 0);
    ok = ok && error.check(write_all(file.get(), data));
    ok = ok && (sync == Sync::later || error.check(::fsync(file.get()) == 0));
    ok = error.check(file.close()) && ok;
    if (!ok) {
        ::unlink(path.c_str());
        fail_write(error.get(), "file_write_failed");
    }
}

// Makes the new name durable first and then, for a move between folders, the removal of the old
// one. A staged file stays in its folder, so one sync is enough. The failure is returned because
// an exception would tell callers that nothing moved.
MoveDurability sync_folders_after_move(const std::filesystem::path& from, const std::filesystem::path& to)
{
    try {
        sync_directory(folder_of(to));
        if (folder_of(from) != folder_of(to)) {
            sync_directory(folder_of(from));
        }
    } catch (const FileError&) {
        return MoveDurability::folder_sync_failed;
    }
    return MoveDurability::synced;
}

} // namespace

void write_new_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data)
{
    create_owned(path, data, Sync::now);
    try {
        // fsync of the file does not cover its name in the folder, which is new here and could be
        // lost in a crash.
        sync_directory(folder_of(path));
    } catch (const FileError&) {
        // The caller is told the write failed, so the file must not stay.
        ::unlink(path.c_str());
        throw;
    }
}

void StagedFile::write(std::span<const std::uint8_t> data)
{
    // The folder is synced by the move that follows.
    create_owned(temporary_, data, Sync::now);
}

void StagedFile::write_unsynced(std::span<const std::uint8_t> data)
{
    create_owned(temporary_, data, Sync::later);
}

Bytes StagedFile::read_back() const
{
    return read_file(temporary_);
}

bool StagedFile::holds(std::span<const std::uint8_t> expected) const
{
    return holds_exactly(expected, [&](const ChunkVisitor& visit) { read_chunks(temporary_, visit); });
}

void StagedFile::seal_written()
{
    FirstError error;
    FileDescriptor file(open_retrying(temporary_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    const bool sealed = error.check(file.valid()) && error.check(::fstat(file.get(), &info) == 0) &&
                        S_ISREG(info.st_mode) && error.check(::fchmod(file.get(), 0600) == 0) &&
                        error.check(::fsync(file.get()) == 0) && error.check(file.close());
    if (!sealed) {
        fail_write(error.get(), "file_write_failed");
    }
}

MoveDurability replace_file(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        fail_write(errno, "file_replace_failed");
    }
    return sync_folders_after_move(from, to);
}

MoveDurability move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, FolderSync sync)
{
    // rename() would replace; renameat2 with RENAME_NOREPLACE, or else a hard
    // link, claims the name only when it is free.
    bool moved = false;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        moved = true;
    } else if (errno == EEXIST) {
        throw FileExistsError();
    } else if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        fail_write(errno, "file_move_failed");
    }
#endif
    if (!moved) {
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST) {
                throw FileExistsError();
            }
            fail_write(errno, "file_move_failed");
        }
        ::unlink(from.c_str());
    }
    if (sync == FolderSync::by_caller) {
        return MoveDurability::folder_sync_left_to_caller;
    }
    return sync_folders_after_move(from, to);
}

void sync_directory(const std::filesystem::path& dir)
{
    FileDescriptor folder(open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fsync(folder.get()) != 0) {
        throw FileError("directory_sync_failed");
    }
}

void create_private_folders(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    for (auto current = folder; !current.empty(); current = current.parent_path()) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(current, error))) {
            break;
        }
        missing.push_back(current);
        if (current == current.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0) {
            // The umask may have narrowed the mode further.
            ::chmod(it->c_str(), 0700);
        } else if (errno != EEXIST) {
            fail_write(errno, "folder_create_failed");
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw FileError("folder_create_failed");
    }
}

void restrict_to_owner(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw FileError("file_permissions_failed");
    }
    const mode_t mode = S_ISDIR(info.st_mode) ? 0700 : 0600;
    // Links are left alone, because chmod would change what they point to. The mask takes in the
    // setuid, setgid and sticky bits, so a folder at 02700 is still set to 0700, while one at
    // exactly 0700 needs no call.
    if (S_ISLNK(info.st_mode) || (info.st_mode & 07777) == mode || ::chmod(path.c_str(), mode) == 0) {
        return;
    }
    // SQLite deletes its WAL and shared-memory files when another process
    // closes the last connection, which can happen between the look and the
    // change: a file that is gone has nothing left to narrow.
    if (errno != ENOENT) {
        throw FileError("file_permissions_failed");
    }
}

std::optional<DiskFault> disk_fault_of(long system_error)
{
    return errno_fault(system_error);
}

long current_process_id()
{
    return static_cast<long>(::getpid());
}

#endif

} // namespace orvane::platform
