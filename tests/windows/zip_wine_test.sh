#!/usr/bin/env bash
# The zip as a Windows user and a demo coder meet it: unpacked into a fresh Wine
# prefix whose only drive is C: (no file of the build tree reachable), the intro and
# the gallery run from there (headless, virtual time) as the native build does,
# byte for byte; only Windows' own DLLs are imported; and the plasma example builds
# against the zip's library with MinGW-w64, through its CMake package and through
# pkg-config, and runs there like the native example.
#   zip_wine_test.sh VUNT.EXE NATIVE_BUILD     (PIM_ZIP: the zip)
set -u
native=$(realpath "$2")
zip=${PIM_ZIP:?PIM_ZIP names the zip (make windows)}
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/wine_lib.sh"
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
trap 'end_wine; rm -rf "$work"' EXIT

"$PIM_WINE64" wineboot --init >/dev/null 2>&1
wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"  # the Unix file system is out of reach
unzip -q "$zip" -d "$WINEPREFIX/drive_c"
app="$WINEPREFIX/drive_c/vunt"
check "the zip unpacks into C:\\vunt with both programs" test -f "$app/vunt.exe" -a -f "$app/vunt-gallery.exe"
imports() {  # only Windows' own DLLs
  local dlls
  dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  echo "$(basename "$1") imports: $dlls"
  [ -z "$(echo "$dlls" | tr ' ' '\n' | grep -vxE 'kernel32.dll|user32.dll|gdi32.dll|winmm.dll|imm32.dll|ole32.dll|oleaut32.dll|version.dll|advapi32.dll|setupapi.dll|shell32.dll|msvcrt.dll|rpcrt4.dll|')" ]
}
check "vunt.exe imports only system DLLs" imports "$app/vunt.exe"
check "vunt-gallery.exe imports only system DLLs" imports "$app/vunt-gallery.exe"

# The intro from C:\vunt, with the zip's own music and picture.
native_closing "$native" "$work/native"
printf "$NOSOUND_CFG" >"$app/PIM.CFG"
(cd "$app" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_DUMP_FRAMES=700 PIM_DUMP_DIR=. "$PIM_WINE64" vunt.exe \
   >"$work/intro.out" 2>"$work/intro.err")
check "the intro runs from the zip to its end (exit code 0)" [ $? = 0 ]
check "the intro's standard output is the native one" cmp "$work/intro.out" "$work/native/out"
(cd "$work/native" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_DUMP_FRAMES=700 PIM_DUMP_DIR=. "$native/src/app/vunt" >/dev/null 2>&1)
check "the intro's frame 700 is the native one" cmp "$app/frame-700.png" "$work/native/frame-700.png"

# The gallery: F12 saves a capture, Esc ends it.
mkdir -p "$work/gallery"
"$native/tools/gallery_assets/make_gallery_assets" "$work/gallery" >/dev/null
gallery_input="500:key=f12;1200:key=esc"
(cd "$app" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_INPUT="$gallery_input" "$PIM_WINE64" vunt-gallery.exe \
   >"$work/gallery.out" 2>&1)
check "the gallery runs from the zip (exit code 0)" [ $? = 0 ]
(cd "$work/gallery" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_INPUT="$gallery_input" "$native/src/app/vunt-gallery" \
   >/dev/null 2>&1)
check "the gallery's capture is the native one" cmp "$app/GALLERY.RAW" "$work/gallery/GALLERY.RAW"

# The library: the plasma example built against the zip's sdk, both ways.
sdk="$app/sdk"
script="500:mouse=100,100,0;1500:key=esc"
run_example() {  # run_example EXE DIR: headless in the prefix, frames 30 and 80 dumped
  mkdir -p "$2"
  cp "$1" "$2/"
  (cd "$2" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_INPUT="$script" PIM_DUMP_FRAMES=30,80 PIM_DUMP_DIR=. \
     "$PIM_WINE64" "$(basename "$1")" >/dev/null 2>&1)
}
mkdir -p "$work/plasma-native"
(cd "$work/plasma-native" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_INPUT="$script" PIM_DUMP_FRAMES=30,80 \
   PIM_DUMP_DIR=. "$native/examples/example_plasma" >/dev/null 2>&1)
for way in cmake pkg-config; do
  build="$work/plasma-$way"
  options=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DCMAKE_FIND_ROOT_PATH="$sdk")
  if [ $way = cmake ]; then
    options+=(-DCMAKE_PREFIX_PATH="$sdk")
  else
    options+=(-DUSE_PKG_CONFIG=ON)
    export PKG_CONFIG_LIBDIR="$sdk/lib/pkgconfig"
  fi
  built() {
    cmake -S "$sdk/examples/plasma" -B "$build" -G Ninja "${options[@]}" >"$work/plasma-$way.log" 2>&1 &&
      cmake --build "$build" >>"$work/plasma-$way.log" 2>&1
  }
  check "plasma builds against the zip's library ($way)" built
  [ -f "$build/plasma.exe" ] || tail -5 "$work/plasma-$way.log"
  unset PKG_CONFIG_LIBDIR
  run_example "$build/plasma.exe" "$WINEPREFIX/drive_c/plasma-$way"
  for f in frame-30.png frame-80.png; do
    check "plasma ($way): $f is the native example's" \
      cmp "$WINEPREFIX/drive_c/plasma-$way/$f" "$work/plasma-native/$f"
  done
done
finish
