#!/usr/bin/env bash
# Whole-run measurements of the Release programs; prints the figures and whether
# each goal is met. The windowed runs are made twice, side by side: once through
# the SDL window surface (PIM_PRESENT=surface, what the host picks when OpenGL only
# draws in software, as under Xvfb) and once through an SDL renderer
# (PIM_PRESENT=renderer, which under Xvfb is OpenGL on Mesa's llvmpipe).
#   (a) the display demo's idle display in a real window under Xvfb, 10 s:
#       process CPU time / 10 s (goal: under 5% of one core) and wake-ups a
#       second (context switches of all its threads; goal: under 80);
#   (b) a full intro run in a window under Xvfb with the Sound Blaster 16 set-up
#       file and SDL's dummy audio driver: CPU time / wall time (goal: under 4%
#       of one core), wake-ups a second (goal: under 150), peak memory;
#   (c) the gallery's menu in a window, 10 s: CPU (goal: under 10% of one core);
#   (d) a full headless run in virtual time: wall time (three runs);
#   (e) time keeping: bench/timing_under_load from the bench build, when built.
# Xvfb's own CPU time is shown beside (a) to (c): it does the X side of every
# present.
#
#   bench/whole_runs.sh [--load] [RELEASE_BUILD_DIR]     (default: build/release)
# --load keeps one busy process (stress) per core running through all of it.
# The build needs the targets vunt, display_demo, vunt-gallery, make_assets and
# make_gallery_assets.
# Exit status: 0 when every run finished (whatever the figures), 1 otherwise.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
load=0
if [ "${1:-}" = "--load" ]; then
  load=1
  shift
fi
build=$(realpath "${1:-$root/build/release}")
pim=$build/src/app/vunt
demo=$build/src/app/display_demo
gallery=$build/src/app/vunt-gallery
make_assets=$build/tools/assets/make_assets
make_gallery_assets=$build/tools/gallery_assets/make_gallery_assets
timing=$root/build/bench/bench/timing_under_load
for f in "$pim" "$demo" "$gallery" "$make_assets" "$make_gallery_assets"; do
  [ -x "$f" ] || { echo "missing $f (build vunt, display_demo, vunt-gallery, make_assets, make_gallery_assets)" >&2; exit 1; }
done

hz=$(getconf CLK_TCK)
work=$(mktemp -d)
. "$root/tests/e2e/xvfb_lib.sh"  # start_xvfb (a private display), XVFB_PID
XVFB_PID=""
CHILD_PID=""
STRESS_PID=""
cleanup() {
  [ -n "$CHILD_PID" ] && kill "$CHILD_PID" 2>/dev/null
  [ -n "$STRESS_PID" ] && kill "$STRESS_PID" 2>/dev/null
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of a process in clock ticks (the name field may hold spaces).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
now_ns() { date +%s%N; }
percent() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v < g) ? "goal met" : "GOAL MISSED" }'; }

# Context switches of all threads of a process: each one is a wake-up of some thread.
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

wait_for_window() {  # wait_for_window TITLE: until a window of that name is mapped
  for _ in $(seq 600); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# idle_window NAME PROGRAM TITLE CPU_GOAL WAKEUP_GOAL: the program's window (by its
# title) for 10 s
idle_window() {
  local name=$1 program=$2 title=$3 goal=$4 wgoal=$5
  (cd "$work" && exec "$program" >"$work/idle.out" 2>&1) &
  CHILD_PID=$!
  if wait_for_window "$title"; then
    sleep 1  # past the window's first frames
    local t0 c0 x0 w0 t1 c1 x1 w1 wall cpu xcpu p rate
    t0=$(now_ns); c0=$(cpu_ticks "$CHILD_PID"); x0=$(cpu_ticks "$XVFB_PID"); w0=$(wakeups "$CHILD_PID")
    sleep 10
    t1=$(now_ns); c1=$(cpu_ticks "$CHILD_PID"); x1=$(cpu_ticks "$XVFB_PID"); w1=$(wakeups "$CHILD_PID")
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    cpu=$(awk -v t=$((c1 - c0)) -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
    xcpu=$(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
    p=$(percent "$cpu" "$wall")
    rate=$(awk -v n=$((w1 - w0)) -v w="$wall" 'BEGIN { printf "%.0f", n / w }')
    echo "$name: CPU ${cpu} s over ${wall} s = ${p}% of one core (goal < $goal%: $(verdict "$p" "$goal")); ${rate} wake-ups/s${wgoal:+ (goal < $wgoal: $(verdict "$rate" "$wgoal"))}; Xvfb $(percent "$xcpu" "$wall")%"
    kill -TERM "$CHILD_PID"  # asks the program to stop in order, as Esc does
    wait "$CHILD_PID"
    # 143 (128 + SIGTERM): stopped in order by the signal.
    [ $? -eq 143 ] || { echo "$name: did not end cleanly" >&2; status=1; }
  else
    echo "$name: no window appeared" >&2
    kill "$CHILD_PID" 2>/dev/null
    wait "$CHILD_PID" 2>/dev/null
    status=1
  fi
  CHILD_PID=""
}

"$make_assets" "$work" >/dev/null || { echo "make_assets failed" >&2; exit 1; }
no_sound() {
  printf '\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$work/PIM.CFG"
}
sound_blaster_16() {
  printf '\x04\0\0\0\x05\0\0\0\x20\x02\0\0\x05\0\0\0\x01\0\0\0\x44\xac\0\0\x0a\0\0\0' >"$work/PIM.CFG"
}

"$make_gallery_assets" "$work" >/dev/null || { echo "make_gallery_assets failed" >&2; exit 1; }
start_xvfb || exit 1
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl
status=0
if [ $load -eq 1 ]; then
  command -v stress >/dev/null || { echo "--load needs stress (apt-get install stress)" >&2; exit 1; }
  stress -c "$(nproc)" >/dev/null 2>&1 &
  STRESS_PID=$!
fi
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)$([ $load -eq 1 ] && echo ", stress on every core"); Xvfb $DISPLAY"

for path in surface renderer; do
  export PIM_PRESENT=$path
  case $path in
    surface) label="window surface" ;;
    renderer) label="SDL renderer (OpenGL, llvmpipe under Xvfb)" ;;
  esac
  echo "-- presenting through the $label"

  # (a) The display demo standing still.
  idle_window "(a) display demo idle" "$demo" "VUNT display demo" 5 80

  # (b) The whole intro in a window, with sound through SDL.
  sound_blaster_16
  x0=$(cpu_ticks "$XVFB_PID")
  rm -f "$work/intro.out"
  (cd "$work" && exec /usr/bin/time -f "%e %U %S %M %w %c" -o "$work/intro.time" "$pim" >"$work/intro.out" 2>&1) &
  CHILD_PID=$!
  # Started without a terminal, the intro shows its closing message in the window
  # and keeps it until a key: press Esc once the message is out.
  while kill -0 "$CHILD_PID" 2>/dev/null; do
    if grep -q "Tillbaka" "$work/intro.out" 2>/dev/null; then
      id=$(xdotool search --onlyvisible --name '^VUNT' 2>/dev/null | head -1)
      if [ -n "$id" ]; then
        xdotool mousemove --window "$id" 20 20 2>/dev/null
        xdotool key Escape 2>/dev/null
      fi
    fi
    sleep 0.5
  done
  wait "$CHILD_PID"
  rc=$?
  CHILD_PID=""
  x1=$(cpu_ticks "$XVFB_PID")
  if [ $rc -eq 0 ] && grep -q "Tillbaka" "$work/intro.out"; then
    read -r wall user sys peak voluntary involuntary <"$work/intro.time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    p=$(percent "$cpu" "$wall")
    xcpu=$(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
    # time(1) has the context switches of all the program's threads.
    rate=$(awk -v a="$voluntary" -v b="$involuntary" -v w="$wall" 'BEGIN { printf "%.0f", (a + b) / w }')
    echo "(b) intro in a window, Sound Blaster 16: CPU ${cpu} s (user ${user}, system ${sys}) over ${wall} s wall = ${p}% of one core (goal < 4%: $(verdict "$p" 4)); ${rate} wake-ups/s (goal < 150: $(verdict "$rate" 150)); peak memory $((peak / 1024)) MB; Xvfb $(percent "$xcpu" "$wall")%"
  else
    echo "(b) intro in a window: exit code $rc" >&2
    cat "$work/intro.out" >&2
    status=1
  fi

  # (c) The gallery's menu.
  idle_window "(c) gallery menu" "$gallery" "VUNT Effects Gallery" 10 ""
done
unset PIM_PRESENT

# (d) The whole intro headless in virtual time.
no_sound
walls=()
for run in 1 2 3; do
  (cd "$work" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 /usr/bin/time -f "%e %U %S" -o "$work/headless.time" "$pim" >"$work/headless.out" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || ! grep -q "Tillbaka" "$work/headless.out"; then
    echo "(d) headless run $run: exit code $rc" >&2
    cat "$work/headless.out" >&2
    status=1
    break
  fi
  read -r wall user sys <"$work/headless.time"
  walls+=("$wall")
done
if [ ${#walls[@]} -eq 3 ]; then
  median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 2p)
  echo "(d) intro headless, virtual time: wall ${walls[*]} s (median ${median} s)"
fi
# (e) Time keeping (under the same load, when --load is given).
if [ -x "$timing" ]; then
  echo "(e) time keeping:"
  "$timing" | sed 's/^/    /'
else
  echo "(e) time keeping: build bench/timing_under_load (make bench) to measure it"
fi
exit $status
