# Shared by the recipes of CMake-built libraries: configure, build and install
# <source folder> with the mingw-w64 toolchain into the SDK prefix.
#   cmake_package <source folder> [cmake arguments...]
cmake_package() {
  local source=$1
  shift
  step configure
  cmake -S "$source" -B . -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$SDK_TOOLCHAIN" \
    -DCMAKE_INSTALL_PREFIX="$SDK_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release \
    "$@"
  step compile
  cmake --build . --parallel "$SDK_JOBS"
  step install
  cmake --install .
}
