#pragma once

// For C libraries that open files by a narrow name with the C runtime's
// fopen. Under mingw that name is read in the ANSI code page, not as UTF-8,
// so a Korean file name has to be spelled for that code page first.

#include <filesystem>
#include <optional>
#include <string>

namespace orvane::platform {

// The narrow name under which fopen finds `path`: its UTF-8 bytes on POSIX;
// on Windows its ANSI code page spelling, the folder in its short (8.3) form
// when its long form has characters that code page lacks. Absent when there
// is none, as for a file name that code page cannot spell.
std::optional<std::string> narrow_open_name(const std::filesystem::path& path);

} // namespace orvane::platform
