#include "support/python_script.h"
#include "support/source_tree.h"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <windows.h>
#else
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#endif

namespace orvane::testing {
namespace {

// Forward slashes on every system: under Wine the script runs on the Linux
// side, through the bridge, with the Linux name of the source tree.
std::string script_path(std::string_view script)
{
    return (source_file("tests/interop") / script).generic_string();
}

#ifndef _WIN32

const char* const PYTHON = "/usr/bin/python3";

std::string shell_quoted(const std::string& argument)
{
    std::string out = "'";
    for (const char c : argument)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

#endif

} // namespace

#ifdef _WIN32

// A Windows program under Wine can start a Linux process but not wait for it
// or learn its exit status, so scripts/test-windows runs a bridge
// (tests/support/python_bridge.py) on the Linux side: a request is the files
// <id>.args (NUL-separated) and <id>.input, announced by <id>.ready; the
// answer is <id>.status.
int run_python_script(std::string_view script, const std::vector<std::string>& arguments, std::string_view input)
{
    const char* bridge = std::getenv("ORVANE_PYTHON_BRIDGE");
    if (bridge == nullptr)
        return -1;
    static std::atomic<int> counter{0};
    const std::filesystem::path spool(bridge);
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    std::string request = script_path(script);
    for (const auto& argument : arguments)
        request += '\0' + argument;
    std::ofstream(spool / (id + ".args"), std::ios::binary) << request;
    std::ofstream(spool / (id + ".input"), std::ios::binary) << input;
    std::ofstream(spool / (id + ".ready"), std::ios::binary).close();

    const auto status_file = spool / (id + ".status");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!std::filesystem::exists(status_file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int status = -1;
    std::ifstream(status_file) >> status;
    for (const char* suffix : {".args", ".input", ".status"})
        std::filesystem::remove(spool / (id + suffix));
    return status;
}

std::string python_path(const std::filesystem::path& path)
{
    // Wine's own export; real Windows has no Unix side to hand a file to.
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr)
        throw std::runtime_error("the Python peers run only under Wine");
    char* name = unix_name(std::filesystem::absolute(path).c_str());
    if (name == nullptr)
        throw std::runtime_error("a test file has no Unix name");
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

#else

int run_python_script(std::string_view script, const std::vector<std::string>& arguments, std::string_view input)
{
    std::string command = shell_quoted(PYTHON) + " " + shell_quoted(script_path(script));
    for (const auto& argument : arguments)
        command += " " + shell_quoted(argument);
    // A script that fails before reading its input must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr)
        return -1;
    if (!input.empty())
        std::fwrite(input.data(), 1, input.size(), pipe);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string python_path(const std::filesystem::path& path)
{
    return path.string();
}

#endif

} // namespace orvane::testing
