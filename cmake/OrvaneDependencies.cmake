# Every outside library comes from the system (scripts/install-deps); nothing is fetched.
find_package(PkgConfig REQUIRED)
if(CMAKE_CROSSCOMPILING AND ORVANE_WINDOWS_SDK)
  # pkg-config reads the Windows SDK's own files, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} "${ORVANE_WINDOWS_SDK}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
find_package(Threads REQUIRED)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3>=3.40)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
# Windows has its own cryptography (CNG); OpenSSL serves the other systems.
if(NOT WIN32)
  find_package(OpenSSL 3 REQUIRED)
endif()

# The program draws its icons itself and needs no Qt Svg. On Linux Qt Svg
# serves the test that holds those drawings against Qt's own SVG renderer and
# the brand-asset tool; the Windows SDK has none (Debian's archive serves no
# qt6-svg source).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
if(NOT WIN32)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
endif()

if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
