#pragma once
// The interop tests' independent peers are Python scripts beside them, run
// with the system's /usr/bin/python3. Under Wine that is the Linux Python: the
// Windows build writes the files, the Linux side reads them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

// Runs tests/interop/<script> (found through ORVANE_SOURCE_DIR) with
// `arguments`, each passed as one argument, and `input` on its standard input.
// Returns its exit status, or -1 when it could not start or did not exit.
int run_python_script(std::string_view script, const std::vector<std::string>& arguments, std::string_view input = {});

// The name under which the Python side finds `path`: the path itself on
// POSIX, the Unix file behind a Windows path under Wine.
std::string python_path(const std::filesystem::path& path);

} // namespace orvane::testing
