# A static libz: only libzip and libxlsxwriter link it (Qt has its own copy).
# Debian's zlib source drops the win32 folder that zlib's CMake build needs
# for its DLL resource, so the library is compiled here directly.
source=$SDK_SRC/zlib/source
step compile
objects=()
for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  x86_64-w64-mingw32-gcc-posix -O2 -c "$source/$file.c" -o "$file.o"
  objects+=("$file.o")
done
x86_64-w64-mingw32-ar rcs libz.a "${objects[@]}"

step install
version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$source/zlib.h")
mkdir -p "$SDK_PREFIX/lib/pkgconfig" "$SDK_PREFIX/include"
cp libz.a "$SDK_PREFIX/lib/"
cp "$source/zlib.h" "$source/zconf.h" "$SDK_PREFIX/include/"
cat >"$SDK_PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$SDK_PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
