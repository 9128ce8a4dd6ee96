# With its bundled minizip, built against the SDK's zlib.
source "$(dirname "$0")/cmake-package.sh"
cmake_package "$SDK_SRC/libxlsxwriter/source" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
