/*
 * Reads times from the steady clock and getrusage, and memory figures from /proc/self, which ties
 * it to Linux. The memory functions work as a pair: reset first, run the work, then read the peak.
 */
#include "support/measure.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <system_error>

namespace orvane::bench {

double seconds_of(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Sorts its own copy and needs at least one value. An even count gives the upper middle one: 1, 2,
// 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("scratch_folder_unavailable");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

double process_status_bytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    const std::string wanted = std::string(field) + ":";
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        // Skips the rest of the line, so that the next read starts at a key.
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

void reset_peak_memory()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace orvane::bench
