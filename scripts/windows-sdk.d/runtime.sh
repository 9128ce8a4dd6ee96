# The compiler's run-time DLLs, beside the libraries that need them, so that
# the SDK's bin folder is all a Windows program built with it has to carry.
step copy
mkdir -p "$SDK_PREFIX/bin"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")" "$SDK_PREFIX/bin/"
done
