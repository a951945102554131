#!/bin/sh
# make_zip.sh BUILD NATIVE OUT: build/windows/vunt-windows-x64.zip from the Windows
# build BUILD (its programs and the library's package) and the native build NATIVE
# (whose tools generate the music, the picture and the gallery's files).
#
#   vunt/                     vunt.exe, vunt-gallery.exe, VUNT.XM, ZOK.PCX, the
#                             gallery's files, README.txt
#   vunt/sdk/                 the effects library for MinGW-w64: include/, lib/
#                             (static libraries, with SDL2, libopenmpt, libpng and
#                             zlib), lib/cmake/vunt, lib/pkgconfig/vunt.pc, examples/
#   vunt/licenses/            the bundled libraries' licences
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1 NATIVE=$2 OUT=$3
DEPS=$ROOT/build/mingwdeps/prefix
stage=$OUT/stage/vunt
rm -rf "$OUT/stage" && mkdir -p "$stage/licenses"

for exe in vunt vunt-gallery; do x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$BUILD/src/app/$exe.exe"; done
"$NATIVE/tools/assets/make_assets" "$stage" >/dev/null
"$NATIVE/tools/gallery_assets/make_gallery_assets" "$stage" >/dev/null
# The text files in Windows' line ends, for Notepad.
sed 's/$/\r/' "$ROOT/tools/windows/README.txt" >"$stage/README.txt"

cmake --install "$BUILD" --prefix "$stage/sdk" --component library >/dev/null
rm -f "$stage/sdk/lib/cmake/vunt/install_manifest.txt"
for lib in SDL2 openmpt png16 z; do cp "$DEPS/lib/lib$lib.a" "$stage/sdk/lib/"; done
cp -r "$DEPS/include/SDL2" "$DEPS/include/libopenmpt" "$DEPS/include/libpng16" "$stage/sdk/include/"
cp "$DEPS/include/zlib.h" "$DEPS/include/zconf.h" "$stage/sdk/include/"
cp -r "$ROOT/examples" "$stage/sdk/examples"
rm -f "$stage/sdk/examples/CMakeLists.txt"  # the tree's own list, not an example

src=$(ls -d "$(readlink -f "$DEPS")"/../src)
cp "$src/libsdl2/LICENSE.txt" "$stage/licenses/SDL2.txt"
cp "$src/libopenmpt/LICENSE" "$stage/licenses/libopenmpt.txt"
cp "$src/libpng1.6/LICENSE" "$stage/licenses/libpng.txt"
cp "$src/zlib/LICENSE" "$stage/licenses/zlib.txt"

# Deterministic: the same files give the same archive.
find "$OUT/stage" -exec touch -h -d @0 {} +
rm -f "$OUT/vunt-windows-x64.zip"
(cd "$OUT/stage" && find vunt | LC_ALL=C sort | zip -X -q -9 "$OUT/vunt-windows-x64.zip" -@)
echo "$OUT/vunt-windows-x64.zip: $(du -k "$OUT/vunt-windows-x64.zip" | cut -f1) KB"
