/*
 * Creates a randomly named folder and deletes it again, ignoring deletion errors because a
 * destructor must not throw.
 */
#include "support/temp_dir.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvane::testing {

TempDir::TempDir()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("orvane-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // False also for a name that already exists, so another run's folder is not taken over and
        // the loop draws a new name.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("temp_dir_unavailable");
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace orvane::testing
