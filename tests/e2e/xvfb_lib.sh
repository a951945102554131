# Shared by the window tests: a private Xvfb, screenshots, pixel reads, results.
. "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
XVFB_PID=""
# SDL and the X libraries keep some allocations to the end; they are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

start_xvfb() {  # start_xvfb: a private X server on a free display; sets DISPLAY
  local fdfile
  fdfile=$(mktemp)
  # Xvfb picks a free display number itself and writes it to fd 3. Without
  # -noreset it resets whenever its last client leaves, and a program that starts
  # right after another one ended is refused ("no display found").
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  [ -s "$fdfile" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$fdfile")"
  rm -f "$fdfile"
}

begin_window_test() {  # a temporary folder in $work and a private X server, both gone at exit
  work=$(mktemp -d)
  # The watcher's remembered window and scaling choices stay out of the tests.
  export XDG_CONFIG_HOME="$work/config"
  trap 'stop_xvfb; pkill -P $$ 2>/dev/null; rm -rf "$work"' EXIT
  start_xvfb || exit 1
}

stop_xvfb() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null; }

wait_for_window() {  # wait_for_window TITLE: prints the id of a mapped window
  # Waits for the window to be mapped (an ASan build on a busy machine can take
  # many seconds to get there). The program of an earlier window must have ended
  # first: X hands a new client the ids of one that left, so ids cannot tell two
  # runs' windows apart.
  local deadline=$((SECONDS + 60)) id
  while ((SECONDS < deadline)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

settled_window() {  # settled_window TITLE: the id of the window that stays
  # SDL may replace its first window when the renderer needs another kind: look
  # again once the first picture is up.
  wait_for_window "$1" >/dev/null || return 1
  sleep 1
  wait_for_window "$1"
}

window_size_is() {  # window_size_is WINDOW WxH
  [ "$(xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: //p')" = "$2" ]
}

no_window() {  # no_window TITLE: true when no window of that name is mapped
  ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

focus_window() {  # focus_window WINDOW: with no window manager the pointer decides the focus
  xdotool mousemove --window "$1" 20 20
  xdotool windowfocus --sync "$1" 2>/dev/null
}

press_escape() {  # press_escape WINDOW
  focus_window "$1"
  xdotool key Escape
}

pixel() {  # pixel FILE X Y: prints "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

