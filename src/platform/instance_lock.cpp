#include "platform/instance_lock.h"

#include "platform/files.h"

#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::platform {

#ifdef _WIN32

InstanceLock::Native InstanceLock::no_handle() noexcept
{
    return INVALID_HANDLE_VALUE;
}

std::optional<InstanceLock> InstanceLock::try_acquire(const std::filesystem::path& lock_file)
{
    // No sharing at all: a second open fails while this handle lives.
    HANDLE handle = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            return std::nullopt;
        }
        throw FileError("instance_lock_failed");
    }
    return InstanceLock(handle);
}

void InstanceLock::release() noexcept
{
    if (handle_ != no_handle()) {
        CloseHandle(handle_);
        handle_ = no_handle();
    }
}

#else

InstanceLock::Native InstanceLock::no_handle() noexcept
{
    return -1;
}

std::optional<InstanceLock> InstanceLock::try_acquire(const std::filesystem::path& lock_file)
{
    int fd = -1;
    do {
        fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw FileError("instance_lock_failed");
    }
    InstanceLock lock(fd);
    // flock belongs to the open file, not the process: a second open in the
    // same process is refused too, and closing another descriptor of the
    // file elsewhere never drops it (unlike fcntl record locks).
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw FileError("instance_lock_failed");
    }
    ::fchmod(fd, 0600);
    return lock;
}

void InstanceLock::release() noexcept
{
    if (handle_ != no_handle()) {
        ::close(handle_);
        handle_ = no_handle();
    }
}

#endif

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : handle_(std::exchange(other.handle_, no_handle())) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, no_handle());
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    release();
}

} // namespace orvane::platform
