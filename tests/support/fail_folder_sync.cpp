// Preloaded into a test process (LD_PRELOAD) to play a file system on which
// every fsync of a folder fails while everything else works: a rename then
// completes but its folder sync reports an error.

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

extern "C" int fsync(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const auto real_fsync = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real_fsync(fd);
}
