#!/bin/sh
# Builds the libraries the Windows programs link, for 64-bit Windows with Debian's
# MinGW-w64, from Debian's own source packages (the versions the native build
# uses): zlib, libpng, SDL2 and libopenmpt, static, and only what the programs use
# of each (SDL2: window, events, audio, timers, threads; libopenmpt: the library
# without its player, examples, tests or extra codecs).
#
# Built once per machine into ${VUNT_CACHE:-~/.cache/vunt}/mingwdeps-KEY, keyed by
# the source packages' versions, the compiler's and the recipe below, so that
# every clone reuses them; build/mingwdeps/prefix in the tree links there.
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-$(nproc)}
TAG=mingwdeps
. "$ROOT/tools/deps/debian_sources.sh"

SDL_VER=$(installed_version libsdl2-dev)
OPENMPT_VER=$(installed_version libopenmpt-dev)
ZLIB_VER=$(installed_version zlib1g-dev)
PNG_VER=$(installed_version libpng-dev)
GCC_VER=$(installed_version g++-mingw-w64-x86-64-posix)
for v in "$SDL_VER" "$OPENMPT_VER" "$ZLIB_VER" "$PNG_VER"; do
  [ -n "$v" ] || { echo "$TAG: libsdl2-dev, libopenmpt-dev, libpng-dev and zlib1g-dev must be installed (make deps)" >&2; exit 1; }
done
[ -n "$GCC_VER" ] || { echo "$TAG: g++-mingw-w64-x86-64-posix must be installed (make deps-windows)" >&2; exit 1; }

# Bump RECIPE when a library's build options below change, so that caches built
# the old way are not used.
RECIPE=1
KEY=$(printf '%s\n' "$SDL_VER" "$OPENMPT_VER" "$ZLIB_VER" "$PNG_VER" "$GCC_VER" "$RECIPE" |
      sha256sum | cut -c1-16)
CACHE=${VUNT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vunt}
OUT=${OUT:-$CACHE/mingwdeps-$KEY}
PREFIX=$OUT/prefix
SRC=$OUT/src
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
HOST=x86_64-w64-mingw32
mkdir -p "$PREFIX"
deps_begin

if [ -f "$PREFIX/lib/libz.a" ] && [ -f "$PREFIX/lib/libpng16.a" ] &&
   [ -f "$PREFIX/lib/libSDL2.a" ] && [ -f "$PREFIX/lib/libopenmpt.a" ]; then
  link_prefix mingwdeps
  log "cached in $PREFIX"
  exit 0
fi
log "building the Windows libraries once for this machine into $OUT"

cross_cmake() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" "$@"
}

# --- zlib: its sources straight through the compiler (a few seconds) -----------
if [ ! -f "$PREFIX/lib/libz.a" ]; then
  fetch zlib "$ZLIB_VER"
  log "zlib: compile"
  rm -rf "$OUT/zlib-build" && mkdir -p "$OUT/zlib-build"
  Z=$SRC/zlib
  (cd "$OUT/zlib-build" &&
    for c in adler32 crc32 deflate inflate inffast inftrees trees zutil compress uncompr \
             gzclose gzlib gzread gzwrite; do
      $HOST-gcc-posix -O2 -c "$Z/$c.c" -o "$c.o" || exit 1
    done && $HOST-gcc-ar-posix rcs libz.a ./*.o)
  mkdir -p "$PREFIX/lib/pkgconfig" "$PREFIX/include"
  cp "$Z/zlib.h" "$Z/zconf.h" "$PREFIX/include/"
  upstream=${ZLIB_VER#*:}
  cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: ${upstream%%.dfsg*}
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
  cp "$OUT/zlib-build/libz.a" "$PREFIX/lib/"
fi

# --- libpng: the library only ------------------------------------------------------
if [ ! -f "$PREFIX/lib/libpng16.a" ]; then
  fetch libpng1.6 "$PNG_VER"
  rm -rf "$OUT/png-build"
  run_step "libpng: configure" "$OUT/png-configure.log" \
    cross_cmake -S "$SRC/libpng1.6" -B "$OUT/png-build" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF \
    -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a"
  run_step "libpng: compile" "$OUT/png-build.log" cmake --build "$OUT/png-build" -j "$JOBS"
  cmake --install "$OUT/png-build" >/dev/null
fi

# --- SDL2: window, events, audio (WASAPI, DirectSound, winmm), timers, threads ---
if [ ! -f "$PREFIX/lib/libSDL2.a" ]; then
  fetch libsdl2 "$SDL_VER"
  rm -rf "$OUT/sdl-build"
  run_step "SDL2: configure (1 of 2)" "$OUT/sdl-configure.log" \
    cross_cmake -S "$SRC/libsdl2" -B "$OUT/sdl-build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF \
    -DSDL_VIRTUAL_JOYSTICK=OFF -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF \
    -DSDL_MISC=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
    -DSDL_VIDEO=ON -DSDL_RENDER=ON -DSDL_RENDER_D3D=ON -DSDL_EVENTS=ON -DSDL_AUDIO=ON \
    -DSDL_WASAPI=ON -DSDL_DIRECTX=ON -DSDL_TIMERS=ON -DSDL_THREADS=ON -DSDL_LOADSO=ON \
    -DSDL_CPUINFO=ON -DSDL_FILE=ON
  run_step "SDL2: compile (2 of 2)" "$OUT/sdl-build.log" cmake --build "$OUT/sdl-build" -j "$JOBS"
  cmake --install "$OUT/sdl-build" >/dev/null
fi

# --- libopenmpt: the library only, no codecs, no player, no tests ---------------
# Debian ships the autotools tarball.
if [ ! -f "$PREFIX/lib/libopenmpt.a" ]; then
  fetch libopenmpt "$OPENMPT_VER"
  rm -rf "$OUT/openmpt-build" && mkdir -p "$OUT/openmpt-build"
  # shellcheck disable=SC2016
  run_step "libopenmpt: configure (1 of 2)" "$OUT/openmpt-configure.log" \
    sh -c 'cd "$1" && shift && CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
      AR=x86_64-w64-mingw32-gcc-ar-posix RANLIB=x86_64-w64-mingw32-gcc-ranlib-posix \
      CFLAGS="-O2" CXXFLAGS="-O2" "$@"' configure "$OUT/openmpt-build" "$SRC/libopenmpt/configure" \
      --host=$HOST --prefix="$PREFIX" --disable-shared --enable-static \
      --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sndfile \
      --without-flac
  run_step "libopenmpt: compile (2 of 2)" "$OUT/openmpt-build.log" \
    make -C "$OUT/openmpt-build" -j "$JOBS"
  make -C "$OUT/openmpt-build" install >/dev/null 2>&1
fi

link_prefix mingwdeps
log "ready in $PREFIX"
