#pragma once

#include <filesystem>

namespace orvane::testing {

// A file of the source tree (for example "resources/brand-robot.png"), found
// through ORVANE_SOURCE_DIR, which CTest sets for every test. Run by hand
// without it, the test stops with a message that says so instead of crashing.
std::filesystem::path source_file(const std::filesystem::path& relative);

} // namespace orvane::testing
