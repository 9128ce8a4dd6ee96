# Debian's patches test `XML_DTD == 1`, as its autotools build defines it;
# expat's CMake build defines the macro empty, so the generated header is
# given the autotools value before compiling.
step configure
cmake -S "$SDK_SRC/expat/source/expat" -B . -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SDK_TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$SDK_PREFIX" -DCMAKE_BUILD_TYPE=Release \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' expat_config.h
grep -qx '#define XML_DTD 1' expat_config.h
step compile
cmake --build . --parallel "$SDK_JOBS"
step install
cmake --install .
