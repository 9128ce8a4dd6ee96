# GoogleTest and GoogleMock, static as Debian ships them.
source "$(dirname "$0")/cmake-package.sh"
cmake_package "$SDK_SRC/googletest/source" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
