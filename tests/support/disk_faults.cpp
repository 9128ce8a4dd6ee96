// Preloaded into a test process (LD_PRELOAD) to play a disk that refuses
// writes under one folder, for SQLite and the program's own file layer
// alike:
//   ORVANE_FULL_FOLDER=<folder>       writes to files under it fail with ENOSPC
//   ORVANE_READ_ONLY_FOLDER=<folder>  creating, opening for writing, renaming
//                                     and removing under it fail with EROFS
// Paths are compared as given, so the tests use absolute, canonical ones.
// Everything else goes to the C library.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool is_under(const char* variable, const std::string& path)
{
    const char* folder = std::getenv(variable);
    if (folder == nullptr || *folder == '\0') {
        return false;
    }
    const std::size_t length = std::strlen(folder);
    return path.compare(0, length, folder) == 0 && (path.size() == length || path[length] == '/');
}

std::string path_of_descriptor(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

std::string absolute(int dirfd, const char* path)
{
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        return path;
    }
    return path_of_descriptor(dirfd) + "/" + path;
}

bool full(int fd)
{
    return is_under("ORVANE_FULL_FOLDER", path_of_descriptor(fd));
}

bool read_only(const std::string& path)
{
    return is_under("ORVANE_READ_ONLY_FOLDER", path);
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

int refuse(int error)
{
    errno = error;
    return -1;
}

// open and open64 differ only in the name of the call they stand in for.
int open_unless_read_only(const char* name, const char* path, int flags, mode_t mode)
{
    if (writes(flags) && read_only(path)) {
        return refuse(EROFS);
    }
    return real<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
    return open_unless_read_only("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
    return open_unless_read_only("open64", path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size)
{
    if (size > 0 && full(fd)) {
        return refuse(ENOSPC);
    }
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    if (size > 0 && full(fd)) {
        return refuse(ENOSPC);
    }
    return real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, data, size, offset);
}

int mkdir(const char* path, mode_t mode)
{
    if (read_only(path)) {
        return refuse(EROFS);
    }
    return real<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

int rename(const char* from, const char* to)
{
    if (read_only(from) || read_only(to)) {
        return refuse(EROFS);
    }
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags)
{
    if (read_only(absolute(from_dir, from)) || read_only(absolute(to_dir, to))) {
        return refuse(EROFS);
    }
    return real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to,
                                                                                        flags);
}

int link(const char* from, const char* to)
{
    if (read_only(to)) {
        return refuse(EROFS);
    }
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

int unlink(const char* path)
{
    if (read_only(path)) {
        return refuse(EROFS);
    }
    return real<int (*)(const char*)>("unlink")(path);
}

} // extern "C"
