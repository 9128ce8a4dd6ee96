// A backup and a restore of a register large enough to spread their work
// over threads, in a process that the system refuses every new thread:
// the work is done on the calling thread instead.
#include "backup/backup.h"
#include "backup/backup_crypto.h"
#include "backup_fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvane::backup {
namespace {

using testing::DataFolder;
using testing::InstructorFields;

// More instructors than one thread's share of their fields.
std::vector<InstructorFields> many_instructors()
{
    std::vector<InstructorFields> instructors;
    for (int i = 0; i < 300; ++i) {
        const std::string serial = std::to_string(1'000'000 + i).substr(1);
        instructors.push_back({"강사" + serial, "900101-2" + serial, "1990-01-01", "", ""});
    }
    return instructors;
}

// Makes every thread this process starts from now on fail to start. The
// limit counts the processes of the real user, which root is exempt from:
// as root the process first becomes another user.
bool refuse_new_threads()
{
    if (::geteuid() == 0 && ::setuid(65534) != 0)
        return false;
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_NPROC, &none) == 0;
}

TEST(ThreadRefusal, ABackupAndItsRestoreRunOnTheCallingThread)
{
    orvane::testing::TempDir dir;
    // Open to the other user the process may become.
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_EXIT(
        {
            if (!refuse_new_threads())
                std::_Exit(2);
            bool refused = false;
            try {
                std::thread([] {}).join();
            } catch (const std::system_error&) {
                refused = true;
            }
            if (!refused)
                std::_Exit(3);
            DataFolder home(dir / "home", 0x31);
            const std::vector<InstructorFields> instructors = many_instructors();
            home.create(instructors, "하늘초등학교");
            const auto before = home.instructors();
            const auto file = dir / "out" / "b.vrnbak";
            try {
                create_backup(home.repository(), file, "백업 암호 2025", MIN_PBKDF2_ITERATIONS);
                home.add_instructor({"박나중", "000101-3000000", "2000-01-01", "", ""});
                restore_backup(home.repository(), home.paths(), file, "백업 암호 2025");
            } catch (const std::exception& error) {
                std::fprintf(stderr, "failed: %s\n", error.what());
                std::_Exit(4);
            }
            std::_Exit(home.instructors() == before && before.size() == instructors.size() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane::backup
