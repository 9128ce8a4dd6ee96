# The amalgamation is generated on the build machine (it needs tclsh and the
# source tree's own generators), then compiled into sqlite3.dll with the
# options Debian builds its libsqlite3 with, so both systems run the same
# SQLite.
step "generate the amalgamation"
"$SDK_SRC/sqlite3/source/configure" >/dev/null
make -j "$SDK_JOBS" sqlite3.c sqlite3.h

step compile
flags=$(sed -n '/^export CFLAGS += /,/[^\\]$/p' "$SDK_SRC/sqlite3/source/debian/rules" | grep -o -- '-DSQLITE_[A-Z0-9_]*\(=[0-9]*\)\?')
x86_64-w64-mingw32-gcc-posix -O2 -shared $flags -DSQLITE_API='__declspec(dllexport)' \
  sqlite3.c -o sqlite3.dll -Wl,--out-implib,libsqlite3.dll.a

step install
version=$(cat "$SDK_SRC/sqlite3/source/VERSION")
mkdir -p "$SDK_PREFIX/bin" "$SDK_PREFIX/lib/pkgconfig" "$SDK_PREFIX/include"
cp sqlite3.dll "$SDK_PREFIX/bin/"
cp libsqlite3.dll.a "$SDK_PREFIX/lib/"
cp sqlite3.h "$SDK_SRC/sqlite3/source/src/sqlite3ext.h" "$SDK_PREFIX/include/"
cat >"$SDK_PREFIX/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$SDK_PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
