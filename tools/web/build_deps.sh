#!/bin/sh
# Builds the WebAssembly libraries the browser build links: SDL2, libopenmpt and
# zlib, compiled with Debian's emscripten from Debian's own source packages (the
# same versions the native build uses).
#
# They are built once per machine into a cache outside the tree, keyed by the
# source packages' versions, emscripten's version and a recipe number, so that every
# clone (and CI on the same machine) reuses them: $OUT defaults to
# ${XDG_CACHE_HOME:-~/.cache}/vunt/webdeps-KEY. build/webdeps/prefix in the tree
# is a link to the cache's prefix. A finished library is not built again; a lock
# keeps two clones from building the same cache at once.
#
# The source packages are fetched with apt through a private configuration (see
# tools/deps/debian_sources.sh).
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-2}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emscripten's port downloads stay off: every library comes from here.
export EMCC_SKIP_SANITY_CHECK=1

TAG=webdeps
. "$ROOT/tools/deps/debian_sources.sh"

SDL_VER=$(installed_version libsdl2-dev)
OPENMPT_VER=$(installed_version libopenmpt-dev)
ZLIB_VER=$(installed_version zlib1g-dev)
EMSCRIPTEN_VER=$(installed_version emscripten)
for v in "$SDL_VER" "$OPENMPT_VER" "$ZLIB_VER"; do
  [ -n "$v" ] || { echo "webdeps: libsdl2-dev, libopenmpt-dev and zlib1g-dev must be installed (make deps)" >&2; exit 1; }
done

# Bump RECIPE when a library's build options below change, so that caches built
# the old way are not used.
RECIPE=1
KEY=$(printf '%s\n' "$SDL_VER" "$OPENMPT_VER" "$ZLIB_VER" "$EMSCRIPTEN_VER" "$RECIPE" |
      sha256sum | cut -c1-16)
CACHE=${VUNT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vunt}
OUT=${OUT:-$CACHE/webdeps-$KEY}

PREFIX=$OUT/prefix
SRC=$OUT/src
mkdir -p "$PREFIX"
deps_begin

if [ -f "$PREFIX/lib/libz.a" ] && [ -f "$PREFIX/lib/libSDL2.a" ] && [ -f "$PREFIX/lib/libopenmpt.a" ]; then
  link_prefix webdeps
  log "cached in $PREFIX"
  exit 0
fi
log "building the page's libraries once for this machine into $OUT"

# --- zlib ----------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libz.a" ]; then
  fetch zlib "$ZLIB_VER"
  log "zlib: compile"
  rm -rf "$OUT/zlib-build" && mkdir -p "$OUT/zlib-build"
  Z=$SRC/zlib
  # as zlib's configure does on a Unix: unistd.h is there
  cp "$Z"/*.c "$Z"/*.h "$OUT/zlib-build/"
  sed 's/^#ifdef HAVE_UNISTD_H.*/#if 1/' "$Z/zconf.h" >"$OUT/zlib-build/zconf.h"
  (cd "$OUT/zlib-build" &&
    for c in adler32 crc32 deflate inflate inffast inftrees trees zutil compress uncompr \
             gzclose gzlib gzread gzwrite; do
      emcc -O2 -c "$c.c" -o "$c.o" || exit 1
    done && emar rcs libz.a ./*.o)
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  cp "$Z/zlib.h" "$OUT/zlib-build/zconf.h" "$PREFIX/include/"
  cp "$OUT/zlib-build/libz.a" "$PREFIX/lib/"
fi

# --- SDL2: video (canvas), events, audio (Web Audio), timers; nothing else ------
if [ ! -f "$PREFIX/lib/libSDL2.a" ]; then
  fetch libsdl2 "$SDL_VER"
  rm -rf "$OUT/sdl-build"
  # SDL's probes of the C library, answered once for these versions: skipped.
  PROBES=$ROOT/tools/web/sdl2_probes.cmake
  PRELOAD=
  if grep -q "emscripten $EMSCRIPTEN_VER answers them for" "$PROBES" &&
     grep -q "libsdl2 $SDL_VER\." "$PROBES"; then
    PRELOAD=1
  else
    log "SDL2: no stored probe answers for these versions; it probes (slow)"
  fi
  run_step "SDL2: configure (1 of 2)" "$OUT/sdl-configure.log" \
    emcmake cmake ${PRELOAD:+-C} ${PRELOAD:+"$PROBES"} -S "$SRC/libsdl2" -B "$OUT/sdl-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF \
    -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_CPUINFO=ON \
    -DSDL_VIDEO=ON -DSDL_RENDER=ON -DSDL_EVENTS=ON -DSDL_AUDIO=ON -DSDL_TIMERS=ON \
    -DSDL_LOADSO=OFF -DSDL_FILE=ON
  run_step "SDL2: compile (2 of 2)" "$OUT/sdl-build.log" \
    cmake --build "$OUT/sdl-build" -j "$JOBS"
  cmake --install "$OUT/sdl-build" >/dev/null
fi

# --- libopenmpt: the library only, no codecs, no player, no tests ---------------
# Debian ships the autotools tarball. Exceptions stay on: the player reports a bad
# module by throwing, and the kit catches that.
if [ ! -f "$PREFIX/lib/libopenmpt.a" ]; then
  fetch libopenmpt "$OPENMPT_VER"
  rm -rf "$OUT/openmpt-build" && mkdir -p "$OUT/openmpt-build"
  # shellcheck disable=SC2016
  run_step "libopenmpt: configure (1 of 2)" "$OUT/openmpt-configure.log" \
    sh -c 'cd "$1" && shift && CFLAGS="-O2" CXXFLAGS="-O2 -fexceptions" LDFLAGS="-fexceptions" \
      emconfigure "$@"' configure "$OUT/openmpt-build" "$SRC/libopenmpt/configure" --host=wasm32 \
      --prefix="$PREFIX" --disable-shared --enable-static \
      --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sndfile \
      --without-flac
  run_step "libopenmpt: compile (2 of 2)" "$OUT/openmpt-build.log" \
    emmake make -C "$OUT/openmpt-build" -j "$JOBS"
  make -C "$OUT/openmpt-build" install >/dev/null 2>&1
fi

link_prefix webdeps
log "ready in $PREFIX"
