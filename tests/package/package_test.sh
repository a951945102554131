#!/bin/bash
# The installed library as a user meets it: install into a fresh prefix beside files
# of other packages, build each example as a project of its own through the CMake
# package and through pkg-config, run it headless in virtual time and compare its
# frames with the same example built in this tree; then uninstall and check that only
# the other packages' files are left.
#   package_test.sh <source dir> <build dir> <in-tree example dir>
set -euo pipefail
src=$1 build=$2 intree=$3
# A '+' and a '.' in the prefix: the uninstall must not read it as a pattern.
work=$(mktemp -d /tmp/vunt+package.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

# Files of other packages, which must survive the uninstall.
others=(include/other.h lib/pkgconfig/other.pc lib/cmake/Other/other-config.cmake lib/libother.a)
for f in "${others[@]}"; do mkdir -p "$(dirname "$prefix/$f")"; echo other > "$prefix/$f"; done

cmake --install "$build" --prefix "$prefix" --component library >/dev/null
[ -f "$prefix/include/vunt/start/start.h" ] || fail "headers not installed under include/vunt"
[ -f "$prefix/lib/pkgconfig/vunt.pc" ] || fail "no pkg-config file"
[ -f "$prefix/lib/cmake/vunt/vunt-config.cmake" ] || fail "no CMake package"
grep -q '^#include "' -r "$prefix/include/vunt" && fail "an installed header includes by a tree path"

# Each run: 70 frames a second of virtual time; the pointer moves and clicks the
# lines example's button at (30, 20) at 900 ms; Esc at 1500 ms, about frame 105.
script="500:mouse=100,100,0;800:mouse=30,20,0;900:mouse=30,20,1;1000:mouse=300,200,0;1500:key=esc"
frames=30,60,80
run() {  # run <binary> <dir>
  mkdir -p "$2"
  (cd "$2" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_INPUT="$script" PIM_DUMP_FRAMES=$frames \
     PIM_DUMP_DIR=. ASAN_OPTIONS=detect_leaks=0 timeout 120 "$1" >/dev/null) || fail "$1 ended with $?"
}

for example in plasma rotozoom lines; do
  run "$intree/example_$example" "$work/ref-$example"
  for f in frame-30.png frame-60.png frame-80.png; do
    [ -s "$work/ref-$example/$f" ] || fail "$example: no $f from the in-tree build"
  done
  # The effect moves: the frames are not all the same picture.
  cmp -s "$work/ref-$example/frame-30.png" "$work/ref-$example/frame-80.png" &&
    fail "$example: frames 30 and 80 are the same"

  for way in cmake pkg-config; do
    dir=$work/$example-$way
    if [ $way = cmake ]; then
      cmake -S "$src/examples/$example" -B "$dir/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    else
      PKG_CONFIG_PATH=$prefix/lib/pkgconfig cmake -S "$src/examples/$example" -B "$dir/build" -G Ninja \
        -DUSE_PKG_CONFIG=ON >/dev/null
    fi
    cmake --build "$dir/build" >/dev/null || fail "$example ($way) does not build"
    run "$dir/build/$example" "$dir/run"
    for f in frame-30.png frame-60.png frame-80.png; do
      cmp -s "$work/ref-$example/$f" "$dir/run/$f" || fail "$example ($way): $f differs from the in-tree build"
    done
    echo "ok: $example through $way: frames $frames match the in-tree build"
  done
done
# The button of the lines example saved what the card showed.
for f in LINES.RAW LINES.PAL; do
  cmp -s "$work/ref-lines/$f" "$work/lines-cmake/run/$f" || fail "lines: $f missing or different"
done
[ "$(stat -c %s "$work/ref-lines/LINES.RAW")" = 307200 ] || fail "lines: LINES.RAW is not 640 x 480"

# The uninstall finds the list of files the install left beside the CMake package.
[ -f "$prefix/lib/cmake/vunt/install_manifest.txt" ] || fail "no list of installed files"
cmake -DPREFIX="$prefix" -P "$src/cmake/uninstall.cmake" >/dev/null
left=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "${others[@]}" | sort)
[ "$left" = "$expected" ] || fail "after uninstall: expected only other packages' files, found: $left"
[ -d "$prefix/include/vunt" ] && fail "include/vunt left behind"
[ -d "$prefix/lib/cmake/vunt" ] && fail "lib/cmake/vunt left behind"
[ -d "$prefix/lib/pkgconfig" ] || fail "the shared lib/pkgconfig folder was removed"
echo "ok: uninstall left only the other packages' files"

# Into an empty prefix: the uninstall also takes away the folders the install made.
fresh=$work/fresh
mkdir -p "$fresh"
cmake --install "$build" --prefix "$fresh" --component library >/dev/null
cmake -DPREFIX="$fresh" -P "$src/cmake/uninstall.cmake" >/dev/null
left=$(cd "$fresh" && find . -mindepth 1)
[ -z "$left" ] || fail "after uninstall from an empty prefix, left: $left"
echo "ok: uninstall from an empty prefix leaves it empty"
