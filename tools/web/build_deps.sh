#!/bin/sh
# Builds the WebAssembly libraries the browser build links: SDL2, libopenmpt and
# zlib, compiled with Debian's emscripten from Debian's own source packages (the
# same versions the native build uses).
#
# They are built once per machine into a cache outside the tree, keyed by the
# source packages' versions, emscripten's version and this script, so that every
# clone (and CI on the same machine) reuses them: $OUT defaults to
# ${XDG_CACHE_HOME:-~/.cache}/vunt/webdeps-KEY. build/webdeps/prefix in the tree
# is a link to the cache's prefix. A finished library is not built again; a lock
# keeps two clones from building the same cache at once.
#
# The source packages are fetched with apt through a private configuration: a
# deb-src copy of the machine's own archive entries, lists kept under $OUT, so
# the system's apt set-up is not touched and no root is needed.
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-2}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emscripten's port downloads stay off: every library comes from here.
export EMCC_SKIP_SANITY_CHECK=1

installed_version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null; }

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
mkdir -p "$PREFIX" "$SRC" "$OUT/apt/lists/partial" "$OUT/apt/cache/archives/partial"

START=$(date +%s)
elapsed() { s=$(( $(date +%s) - START )); printf '%d:%02d' $((s / 60)) $((s % 60)); }
log() { printf '[webdeps %s] %s\n' "$(elapsed)" "$*"; }

# One builder per cache: a second clone waits here for the first one's libraries.
exec 9>"$OUT/lock"
if ! flock -n 9; then
  log "another build of these libraries is running; waiting for it ($OUT)"
  flock 9
fi

# link_prefix: the tree's build/webdeps/prefix points at the cache.
link_prefix() {
  if [ "${OUT}" != "$ROOT/build/webdeps" ]; then
    mkdir -p "$ROOT/build/webdeps"
    ln -sfn "$PREFIX" "$ROOT/build/webdeps/prefix.tmp" &&
      mv -T "$ROOT/build/webdeps/prefix.tmp" "$ROOT/build/webdeps/prefix"
  fi
}

# run_step NAME LOG CMD...: runs a long step with its output in LOG, and says every
# 30 s how far it is (the last progress line the tool wrote), so that no stage sits
# silent for minutes.
run_step() {
  name=$1 logfile=$2; shift 2
  log "$name"
  "$@" >"$logfile" 2>&1 &
  pid=$!
  (
    while sleep 30; do
      kill -0 "$pid" 2>/dev/null || exit 0
      # Ninja says "[n/m]"; libtool's lines all look alike, so they are counted.
      last=$(tr '\r' '\n' <"$logfile" | grep -v '^[[:space:]]*$' | tail -n 1 | cut -c1-90)
      case $last in
        "libtool: compile:"*) last="$(grep -c '^libtool: compile:' "$logfile") sources compiled so far" ;;
      esac
      log "  ... $name: ${last:-working}"
    done
  ) &
  ticker=$!
  rc=0
  wait "$pid" || rc=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  if [ "$rc" != 0 ]; then
    tail -30 "$logfile" >&2
    log "$name failed (the whole log: $logfile)"
    exit 1
  fi
}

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

# As root, apt would hand the download to its _apt user, which may not write into
# the cache: download as the caller instead (no sandbox warning either).
APT_SANDBOX=
[ "$(id -u)" = 0 ] && APT_SANDBOX="-o APT::Sandbox::User=root"

apt_private() {
  # shellcheck disable=SC2086
  apt-get -q $APT_SANDBOX \
    -o Dir::Etc::SourceList="$APT_SOURCES" \
    -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$OUT/apt/lists" \
    -o Dir::Cache="$OUT/apt/cache" \
    -o Debug::NoLocking=1 \
    "$@"
}

apt_cache_private() {
  apt-cache \
    -o Dir::Etc::SourceList="$APT_SOURCES" \
    -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$OUT/apt/lists" \
    -o Dir::Cache="$OUT/apt/cache" \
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
  # The exact version first; when the archive lists it but cannot serve it (a
  # security update whose source is not mirrored, say), another Debian revision
  # of the same upstream release.
  upstream=${version%-*}
  tried=
  for v in "$version" $(apt_cache_private showsrc "$name" 2>/dev/null |
                         sed -n 's/^Version: //p' | sort -u -r -V); do
    case " $tried " in *" $v "*) continue ;; esac
    tried="$tried $v"
    case $v in "$upstream"-*|"$upstream") ;; *) continue ;; esac
    log "fetching the source of $name $v"
    rm -rf "$SRC/tmp" && mkdir -p "$SRC/tmp"
    if (cd "$SRC/tmp" && apt_private source --download-only "$name=$v" >"$SRC/tmp.log" 2>&1 &&
        dpkg-source --no-check -x ./*.dsc unpacked >/dev/null); then
      [ "$v" = "$version" ] || log "the source of $name $version could not be had: using $v"
      break
    fi
  done
  if [ ! -d "$SRC/tmp/unpacked" ]; then
    grep '^E:' "$SRC/tmp.log" >&2 || cat "$SRC/tmp.log" >&2
    log "no source package of $name $upstream could be fetched"
    exit 1
  fi
  mv "$SRC/tmp/unpacked" "$SRC/$name"
  rm -rf "$SRC/tmp"
}

if [ -f "$PREFIX/lib/libz.a" ] && [ -f "$PREFIX/lib/libSDL2.a" ] && [ -f "$PREFIX/lib/libopenmpt.a" ]; then
  link_prefix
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

link_prefix
log "ready in $PREFIX"
