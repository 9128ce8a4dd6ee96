#pragma once

// One running program per data folder: an exclusive lock that the operating
// system holds on a file for as long as the holder keeps it open, so a
// process that dies, however it dies, releases it (flock on POSIX, a handle
// opened without sharing on Windows).

#include <filesystem>
#include <optional>

namespace orvane::platform {

class InstanceLock {
  public:
    // Takes the lock on `lock_file`, creating the file owner-only when it is
    // missing. Absent when another holder has it; FileError
    // "instance_lock_failed" when the file cannot be opened or locked at all.
    static std::optional<InstanceLock> try_acquire(const std::filesystem::path& lock_file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

  private:
#ifdef _WIN32
    using Native = void*;
#else
    using Native = int;
#endif
    explicit InstanceLock(Native handle) : handle_(handle) {}
    static Native no_handle() noexcept;
    void release() noexcept;

    Native handle_;
};

} // namespace orvane::platform
