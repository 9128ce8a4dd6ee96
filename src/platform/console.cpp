/*
 * Reopens stderr on the parent process's console under Windows when its current handle is
 * unusable; elsewhere the call does nothing.
 */
#include "platform/console.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cstdio>
#include <windows.h>
#endif

namespace orvane::platform {

void attach_error_stream_to_parent_console()
{
#ifdef _WIN32
    const HANDLE current = GetStdHandle(STD_ERROR_HANDLE);
    if (current != nullptr && current != INVALID_HANDLE_VALUE && GetFileType(current) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (std::freopen("CONOUT$", "w", stderr) != nullptr)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
#endif
}

} // namespace orvane::platform
