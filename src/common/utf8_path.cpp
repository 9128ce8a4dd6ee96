/*
 * Copies the bytes unchanged between char and char8_t strings, leaving any conversion to the
 * system's form to std::filesystem.
 */
#include "common/utf8_path.h"

namespace orvane {

std::filesystem::path path_from_utf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace orvane
