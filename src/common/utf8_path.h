#pragma once

// Conversions between UTF-8 text and file-system paths. The narrow
// std::filesystem::path constructor and path::string() go through the ANSI
// code page under mingw, which turns a Korean file name into garbage; these
// go through char8_t, which is UTF-8 on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

} // namespace orvane
