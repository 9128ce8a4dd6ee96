# ICU cross-builds against a native build of the same source, whose tools
# package the data. Only the common and i18n libraries with their data are
# needed.
source=$SDK_SRC/icu/source/source
step "native build (for the data tools)"
mkdir -p native cross
(cd native && "$source/configure" --disable-tests --disable-samples --disable-extras && make -j "$SDK_JOBS")

step "configure for Windows"
cd cross
"$source/configure" --host=x86_64-w64-mingw32 --with-cross-build="$PWD/../native" \
  --prefix="$SDK_PREFIX" --disable-tests --disable-samples --disable-extras --disable-tools \
  CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix
step compile
make -j "$SDK_JOBS"
step install
make install
