# Qt's base modules (Core, Gui, Widgets, Test and the windows and offscreen
# platform plug-ins), shared so that plug-ins load as on any Qt installation.
# The host tools (moc, rcc, uic) are Debian's own, of the same version.
# Every third-party library comes from Qt's bundled copies. Without OpenGL
# the windows plug-in still tries dynamic GL unless that is off too; the
# DirectWrite 3 font database is built only with Direct2D, which is off, so
# the plug-in keeps its default GDI font database.
step configure
cmake -S "$SDK_SRC/qt6-base/source" -B . -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SDK_TOOLCHAIN" \
  -DCMAKE_INSTALL_PREFIX="$SDK_PREFIX" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_xml=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_pkg_config=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_system_md4c=OFF -DFEATURE_icu=OFF
step "compile (the longest step)"
cmake --build . --parallel "$SDK_JOBS"
step install
cmake --install .
