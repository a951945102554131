# Shared by the scripts that build the page's and Windows' libraries from Debian's
# source packages into a cache outside the tree (sourced, not run).
#
# The caller sets OUT (the cache folder of this set of libraries), SRC (where the
# sources are unpacked) and TAG (the name its progress lines start with), then
# calls deps_begin. The source packages are fetched with apt through a private
# configuration: a deb-src copy of the machine's own archive entries, lists kept
# under $OUT, so the system's apt set-up is not touched and no root is needed.

installed_version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null; }

DEPS_START=$(date +%s)
elapsed() { s=$(( $(date +%s) - DEPS_START )); printf '%d:%02d' $((s / 60)) $((s % 60)); }
log() { printf '[%s %s] %s\n' "$TAG" "$(elapsed)" "$*"; }

# deps_begin: makes the cache's folders and takes its lock. One builder per
# cache: a second clone waits here for the first one's libraries.
deps_begin() {
  mkdir -p "$SRC" "$OUT/apt/lists/partial" "$OUT/apt/cache/archives/partial"
  exec 9>"$OUT/lock"
  if ! flock -n 9; then
    log "another build of these libraries is running; waiting for it ($OUT)"
    flock 9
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
write_apt_sources() {
  APT_SOURCES=$OUT/apt/sources.list
  [ -s "$APT_SOURCES" ] && return 0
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
    echo "$TAG: no Debian archive found in /etc/apt to fetch source packages from" >&2
    exit 1
  fi
  mv "$APT_SOURCES.tmp" "$APT_SOURCES"
}

apt_private() {
  # As root, apt would hand the download to its _apt user, which may not write into
  # the cache: download as the caller instead (no sandbox warning either).
  sandbox=
  [ "$(id -u)" = 0 ] && sandbox="-o APT::Sandbox::User=root"
  # shellcheck disable=SC2086
  apt-get -q $sandbox \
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
  write_apt_sources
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

# link_prefix NAME: the tree's build/NAME/prefix points at the cache's prefix.
link_prefix() {
  if [ "$OUT" != "$ROOT/build/$1" ]; then
    mkdir -p "$ROOT/build/$1"
    ln -sfn "$PREFIX" "$ROOT/build/$1/prefix.tmp" &&
      mv -T "$ROOT/build/$1/prefix.tmp" "$ROOT/build/$1/prefix"
  fi
}
