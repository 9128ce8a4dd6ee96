#pragma once

// What every benchmark here needs: wall-clock timing, medians of rounds, a
// scratch folder, and the process's own memory figures.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace orvane::bench {

// Seconds `work` takes on the steady clock.
double seconds_of(const std::function<void()>& work);
// CPU seconds this process has used so far, on every thread: unlike the
// wall clock, hardly moved by other work on the same cores.
double cpu_seconds();
double median(std::vector<double> values);

// A fresh folder under the temporary folder, removed with its contents.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when unknown.
double process_status_bytes(std::string_view field);

// Hands freed memory back to the system and sets the process's peak
// ("VmHWM") to what it holds now, so that a later peak is of what runs later.
void reset_peak_memory();

} // namespace orvane::bench
