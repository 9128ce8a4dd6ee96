/*
 * Finds a narrow spelling of a path that fopen can take. On Windows the whole path is tried in the
 * ANSI code page first; if that loses characters, the folder alone goes through its short form and
 * is joined again with the file name. Elsewhere the path's UTF-8 bytes are handed back directly.
 */
#include "platform/narrow_path.h"

#include "common/utf8_path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace orvane::platform {

#ifdef _WIN32

namespace {

// Only an exact spelling will do: a best-fit or default character would open
// another file, or none.
std::optional<std::string> ansi_spelling(const std::wstring& wide)
{
    // WideCharToMultiByte fails on a length of zero, which would read as "cannot be spelled".
    if (wide.empty())
        return std::string();
    // For UTF-8 the call below would be refused, as that code page takes neither its flag nor its
    // lossy pointer.
    if (GetACP() == CP_UTF8)
        return utf8_of(std::filesystem::path(wide));
    const int wide_size = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return std::nullopt;
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, narrow.data(), size, nullptr,
                            &lossy) != size ||
        lossy)
        return std::nullopt;
    return narrow;
}

std::optional<std::wstring> short_form(const std::filesystem::path& folder)
{
    // The measured size counts the closing null, the written one does not: "C:\AB" needs 6 and
    // writes 5. So `written >= needed` means the name grew between the two calls.
    const DWORD needed = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (needed == 0)
        return std::nullopt;
    std::wstring shortened(needed, L'\0');
    const DWORD written = GetShortPathNameW(folder.c_str(), shortened.data(), needed);
    if (written == 0 || written >= needed)
        return std::nullopt;
    shortened.resize(written);
    return shortened;
}

} // namespace

std::optional<std::string> narrow_open_name(const std::filesystem::path& path)
{
    if (auto whole = ansi_spelling(path.native()))
        return whole;
    // The file name keeps its long form, so only the folder has to exist for a short form to be
    // found.
    const auto name = ansi_spelling(path.filename().native());
    const auto folder = short_form(path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path());
    if (!name || !folder)
        return std::nullopt;
    const auto narrow_folder = ansi_spelling(*folder);
    if (!narrow_folder)
        return std::nullopt;
    const bool ends_in_separator =
        !narrow_folder->empty() && (narrow_folder->back() == '\\' || narrow_folder->back() == '/');
    return *narrow_folder + (ends_in_separator ? "" : "\\") + *name;
}

#else

std::optional<std::string> narrow_open_name(const std::filesystem::path& path)
{
    return utf8_of(path);
}

#endif

} // namespace orvane::platform
