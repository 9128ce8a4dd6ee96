#include "platform/files.h"

#include "platform/file_descriptor.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::platform {

std::filesystem::path temporary_sibling(const std::filesystem::path& target)
{
    // Only uniqueness matters here: the name is claimed with exclusive creation.
    std::random_device device;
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

// WriteFile takes at most a DWORD per call.
constexpr std::size_t MAX_CHUNK = 1U << 30;

} // namespace

Bytes read_file(const std::filesystem::path& path)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.valid()) {
        throw FileError("file_read_failed");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
        throw FileError("file_read_failed");
    }
    Bytes data;
    data.reserve(static_cast<std::size_t>(size.QuadPart));
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            throw FileError("file_read_failed");
        }
        if (got == 0) {
            break;
        }
        data.insert(data.end(), buffer.begin(), buffer.begin() + got);
    }
    return data;
}

void write_new_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data, FileAccess)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        if (is_exists_error(GetLastError())) {
            throw FileExistsError();
        }
        throw FileError("file_write_failed");
    }
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < data.size()) {
        const auto chunk = static_cast<DWORD>(std::min(data.size() - written, MAX_CHUNK));
        DWORD put = 0;
        ok = WriteFile(file.get(), data.data() + written, chunk, &put, nullptr) != 0 && put > 0;
        written += put;
    }
    ok = ok && FlushFileBuffers(file.get()) != 0;
    ok = file.close() && ok;
    if (!ok) {
        DeleteFileW(path.c_str());
        throw FileError("file_write_failed");
    }
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw FileError("file_replace_failed");
    }
}

void move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        if (is_exists_error(GetLastError())) {
            throw FileExistsError();
        }
        throw FileError("file_move_failed");
    }
}

void sync_directory(const std::filesystem::path&) {}

long current_process_id()
{
    return static_cast<long>(GetCurrentProcessId());
}

#else

namespace {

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

std::filesystem::path folder_of(const std::filesystem::path& path)
{
    auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

Bytes read_file(const std::filesystem::path& path)
{
    FileDescriptor file(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        throw FileError("file_read_failed");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw FileError("file_read_failed");
    }
    Bytes data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("file_read_failed");
        }
        if (got == 0) {
            break;
        }
        data.insert(data.end(), buffer.begin(), buffer.begin() + got);
    }
    return data;
}

void write_new_file_synced(const std::filesystem::path& path, std::span<const std::uint8_t> data, FileAccess access)
{
    const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
    FileDescriptor file(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!file.valid()) {
        if (errno == EEXIST) {
            throw FileExistsError();
        }
        throw FileError("file_write_failed");
    }
    bool ok = write_all(file.get(), data);
    ok = ok && ::fsync(file.get()) == 0;
    ok = file.close() && ok;
    if (!ok) {
        ::unlink(path.c_str());
        throw FileError("file_write_failed");
    }
    try {
        sync_directory(folder_of(path));
    } catch (const FileError&) {
        // The caller is told the write failed, so the file must not stay.
        ::unlink(path.c_str());
        throw;
    }
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw FileError("file_replace_failed");
    }
    sync_directory(folder_of(to));
    if (folder_of(from) != folder_of(to)) {
        sync_directory(folder_of(from));
    }
}

void move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to)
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
        throw FileError("file_move_failed");
    }
#endif
    if (!moved) {
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST) {
                throw FileExistsError();
            }
            throw FileError("file_move_failed");
        }
        ::unlink(from.c_str());
    }
    sync_directory(folder_of(to));
    if (folder_of(from) != folder_of(to)) {
        sync_directory(folder_of(from));
    }
}

void sync_directory(const std::filesystem::path& dir)
{
    FileDescriptor folder(open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fsync(folder.get()) != 0) {
        throw FileError("directory_sync_failed");
    }
}

long current_process_id()
{
    return static_cast<long>(::getpid());
}

#endif

} // namespace orvane::platform
