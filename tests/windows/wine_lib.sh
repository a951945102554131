# Shared by the Wine tests: the window tests' helpers (a private X server, checks),
# the program run through Wine, and the expected output from the native build.
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/xvfb_lib.sh"
: "${PIM_WINE64:=/usr/lib/wine/wine64}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
NOSOUND_CFG='\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0'

# wine_start DIR EXE [ARGS...]: the program in DIR with no terminal, output into
# DIR/out and DIR/err, its exit code into DIR/rc.
wine_start() {
  local dir=$1
  shift
  (cd "$dir" && "$PIM_WINE64" "$@" </dev/null >"$dir/out" 2>"$dir/err"; echo $? >"$dir/rc") &
}

# native_closing NATIVE DIR: what the native intro prints when it plays to the end.
native_closing() {
  local native=$1 dir=$2
  mkdir -p "$dir"
  "$native/tools/assets/make_assets" "$dir" >/dev/null
  printf "$NOSOUND_CFG" >"$dir/PIM.CFG"
  (cd "$dir" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 "$native/src/app/vunt" >"$dir/out" 2>/dev/null)
}

# The prefix's wine server goes with the test (the next one may use another display).
end_wine() { wineserver -k 2>/dev/null; }
