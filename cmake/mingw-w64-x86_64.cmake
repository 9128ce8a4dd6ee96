# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads
# flavour, which std::thread and friends need).
# ORVANE_WINDOWS_SDK (a cache variable or the environment) names the prefix
# scripts/windows-sdk built; its libraries are then found before the
# toolchain's own, and nothing is ever taken from the Linux system.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ORVANE_WINDOWS_SDK AND DEFINED ENV{ORVANE_WINDOWS_SDK})
  set(ORVANE_WINDOWS_SDK $ENV{ORVANE_WINDOWS_SDK})
endif()
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANE_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH ${ORVANE_WINDOWS_SDK} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
