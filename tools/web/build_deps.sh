#!/bin/sh
# Builds the WebAssembly libraries the browser build links: SDL2, libopenmpt and
# zlib, compiled with Debian's emscripten from Debian's own source packages (the
# same versions the native build uses). Everything lands under $OUT (default
# build/webdeps); a finished library is not built again.
#
# The source packages are fetched with apt through a private configuration: a
# deb-src copy of the machine's own archive entries, lists kept under $OUT, so
# the system's apt set-up is not touched and no root is needed.
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${OUT:-$ROOT/build/webdeps}
JOBS=${JOBS:-2}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emscripten's port downloads stay off: every library comes from here.
export EMCC_SKIP_SANITY_CHECK=1

PREFIX=$OUT/prefix
SRC=$OUT/src
mkdir -p "$PREFIX" "$SRC" "$OUT/apt/lists/partial" "$OUT/apt/cache/archives/partial"

log() { printf '[webdeps] %s\n' "$*"; }

# --- the deb-src entries: the machine's own archives, as source ---------------
APT_SOURCES=$OUT/apt/sources.list
if [ ! -s "$APT_SOURCES" ]; then
  : >"$APT_SOURCES.tmp"
  # one-line style
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$APT_SOURCES.tmp"
  done
  # deb822 style: one deb-src line per URI and suite of each "deb" stanza
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
            printf "deb-src %s%s %s %s\n", opts, U[u], S[s], comps
        types = ""; nu = 0; ns = 0; comps = ""; opts = ""; enabled = ""
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "uris:" { for (i = 2; i <= NF; i++) U[++nu] = $i }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) S[++ns] = $i }
      tolower($1) == "components:" { $1 = ""; comps = $0 }
      tolower($1) == "signed-by:" { opts = "[signed-by=" $2 "] " }
      tolower($1) == "enabled:" { enabled = tolower($2) }
      END { flush() }
    ' "$f" >>"$APT_SOURCES.tmp"
  done
  if [ ! -s "$APT_SOURCES.tmp" ]; then
    echo "webdeps: no Debian archive found in /etc/apt to fetch source packages from" >&2
    exit 1
  fi
  mv "$APT_SOURCES.tmp" "$APT_SOURCES"
fi

apt_private() {
  apt-get -q \
    -o Dir::Etc::SourceList="$APT_SOURCES" \
    -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$OUT/apt/lists" \
    -o Dir::Cache="$OUT/apt/cache" \
    -o Debug::NoLocking=1 \
    "$@"
}

# fetch NAME VERSION: unpacks Debian's source package NAME at the version the
# machine's -dev package has, into $SRC/NAME.
fetch() {
  name=$1 version=$2
  [ -d "$SRC/$name" ] && return 0
  if [ ! -f "$OUT/apt/updated" ]; then
    log "reading the source indexes"
    apt_private update >/dev/null
    touch "$OUT/apt/updated"
  fi
  log "fetching the source of $name $version"
  rm -rf "$SRC/tmp" && mkdir -p "$SRC/tmp"
  (cd "$SRC/tmp" && apt_private source --download-only "$name=$version" >/dev/null &&
     dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  mv "$SRC/tmp/unpacked" "$SRC/$name"
  rm -rf "$SRC/tmp"
}

installed_version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null; }

SDL_VER=$(installed_version libsdl2-dev)
OPENMPT_VER=$(installed_version libopenmpt-dev)
ZLIB_VER=$(installed_version zlib1g-dev)
for v in "$SDL_VER" "$OPENMPT_VER" "$ZLIB_VER"; do
  [ -n "$v" ] || { echo "webdeps: libsdl2-dev, libopenmpt-dev and zlib1g-dev must be installed (make deps)" >&2; exit 1; }
done

# --- zlib ----------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libz.a" ]; then
  fetch zlib "$ZLIB_VER"
  log "building zlib"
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
  log "building SDL2"
  rm -rf "$OUT/sdl-build"
  emcmake cmake -S "$SRC/libsdl2" -B "$OUT/sdl-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF \
    -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_CPUINFO=ON \
    -DSDL_VIDEO=ON -DSDL_RENDER=ON -DSDL_EVENTS=ON -DSDL_AUDIO=ON -DSDL_TIMERS=ON \
    -DSDL_LOADSO=OFF -DSDL_FILE=ON \
    >"$OUT/sdl-configure.log" 2>&1 || { tail -30 "$OUT/sdl-configure.log" >&2; exit 1; }
  cmake --build "$OUT/sdl-build" -j "$JOBS" >"$OUT/sdl-build.log" 2>&1 ||
    { tail -30 "$OUT/sdl-build.log" >&2; exit 1; }
  cmake --install "$OUT/sdl-build" >/dev/null
fi

# --- libopenmpt: the library only, no codecs, no player, no tests ---------------
# Debian ships the autotools tarball. Exceptions stay on: the player reports a bad
# module by throwing, and the kit catches that.
if [ ! -f "$PREFIX/lib/libopenmpt.a" ]; then
  fetch libopenmpt "$OPENMPT_VER"
  log "building libopenmpt"
  rm -rf "$OUT/openmpt-build" && mkdir -p "$OUT/openmpt-build"
  (cd "$OUT/openmpt-build" &&
    CFLAGS="-O2" CXXFLAGS="-O2 -fexceptions" LDFLAGS="-fexceptions" \
    emconfigure "$SRC/libopenmpt/configure" --host=wasm32 \
      --prefix="$PREFIX" --disable-shared --enable-static \
      --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sndfile \
      --without-flac >"$OUT/openmpt-configure.log" 2>&1) ||
    { tail -30 "$OUT/openmpt-configure.log" >&2; exit 1; }
  emmake make -C "$OUT/openmpt-build" -j "$JOBS" >"$OUT/openmpt-build.log" 2>&1 ||
    { tail -30 "$OUT/openmpt-build.log" >&2; exit 1; }
  make -C "$OUT/openmpt-build" install >/dev/null 2>&1
fi

log "ready in $PREFIX"
