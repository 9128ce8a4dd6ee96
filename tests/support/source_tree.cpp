/*
 * Resolves a path against the source root named in the environment, and throws when that variable
 * is missing or empty.
 */
#include "support/source_tree.h"

#include <cstdlib>
#include <stdexcept>

namespace orvane::testing {

std::filesystem::path source_file(const std::filesystem::path& relative)
{
    const char* source = std::getenv("ORVANE_SOURCE_DIR");
    if (source == nullptr || *source == '\0') {
        throw std::runtime_error("ORVANE_SOURCE_DIR is not set: run the tests through ctest");
    }
    return std::filesystem::path(source) / relative;
}

} // namespace orvane::testing
