#!/usr/bin/env bash
# Whole-run measurements of the Release programs; prints the figures and whether
# each goal is met.
#   (a) the display demo's idle display in a real window under Xvfb, 10 s:
#       process CPU time / 10 s (goal: under 5% of one core);
#   (b) a full intro run in a window under Xvfb with the Sound Blaster 16 set-up
#       file and SDL's dummy audio driver: CPU time / wall time (goal: under 10%
#       of one core, so the frame loop does not spin);
#   (c) a full headless run in virtual time: wall time (three runs).
# Xvfb's own CPU time over (a) and (b) is shown beside them: it does the X side of
# every present.
#
#   bench/whole_runs.sh [RELEASE_BUILD_DIR]     (default: build/release)
# The build needs the targets pim, display_demo and make_assets.
# Exit status: 0 when every run finished (whatever the figures), 1 otherwise.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
pim=$build/src/app/pim
demo=$build/src/app/display_demo
make_assets=$build/tools/assets/make_assets
for f in "$pim" "$demo" "$make_assets"; do
  [ -x "$f" ] || { echo "missing $f (build pim, display_demo and make_assets)" >&2; exit 1; }
done

hz=$(getconf CLK_TCK)
work=$(mktemp -d)
XVFB_PID=""
CHILD_PID=""
cleanup() {
  [ -n "$CHILD_PID" ] && kill "$CHILD_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of a process in clock ticks (the name field may hold spaces).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
now_ns() { date +%s%N; }
percent() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v < g) ? "goal met" : "GOAL MISSED" }'; }

start_xvfb() {  # a private display, away from the numbers the e2e tests take
  for n in $(seq 150 199); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
      Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=:$n
      for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
      echo "Xvfb :$n did not come up" >&2
      return 1
    fi
  done
  echo "no free X display" >&2
  return 1
}

wait_for_window() {  # wait_for_window TITLE
  for _ in $(seq 100); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

"$make_assets" "$work" >/dev/null || { echo "make_assets failed" >&2; exit 1; }
no_sound() {
  printf '\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$work/PIM.CFG"
}
sound_blaster_16() {
  printf '\x04\0\0\0\x05\0\0\0\x20\x02\0\0\x05\0\0\0\x01\0\0\0\x44\xac\0\0\x0a\0\0\0' >"$work/PIM.CFG"
}

start_xvfb || exit 1
export SDL_AUDIODRIVER=dummy
status=0
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); Xvfb $DISPLAY, SDL software rendering"

# (a) The display demo standing still.
(cd "$work" && PIM_HOST=sdl exec "$demo" >"$work/demo.out" 2>&1) &
CHILD_PID=$!
if wait_for_window VUNT; then
  sleep 1  # past the window's first frames
  t0=$(now_ns); c0=$(cpu_ticks "$CHILD_PID"); x0=$(cpu_ticks "$XVFB_PID")
  sleep 10
  t1=$(now_ns); c1=$(cpu_ticks "$CHILD_PID"); x1=$(cpu_ticks "$XVFB_PID")
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  cpu=$(awk -v t=$((c1 - c0)) -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
  xcpu=$(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
  p=$(percent "$cpu" "$wall")
  echo "(a) display demo idle: CPU ${cpu} s over ${wall} s = ${p}% of one core (goal < 5%: $(verdict "$p" 5)); Xvfb $(percent "$xcpu" "$wall")%"
  kill -TERM "$CHILD_PID"  # asks the demo to stop the way Esc does
  wait "$CHILD_PID" || { echo "(a) the demo did not end cleanly" >&2; status=1; }
else
  echo "(a) display demo: no window appeared" >&2
  kill "$CHILD_PID" 2>/dev/null
  wait "$CHILD_PID" 2>/dev/null
  status=1
fi
CHILD_PID=""

# (b) The whole intro in a window, with sound through SDL.
sound_blaster_16
x0=$(cpu_ticks "$XVFB_PID")
(cd "$work" && PIM_HOST=sdl /usr/bin/time -f "%e %U %S" -o "$work/intro.time" "$pim" >"$work/intro.out" 2>&1)
rc=$?
x1=$(cpu_ticks "$XVFB_PID")
if [ $rc -eq 0 ] && grep -q "Tillbaka" "$work/intro.out"; then
  read -r wall user sys <"$work/intro.time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  p=$(percent "$cpu" "$wall")
  xcpu=$(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN { printf "%.3f", t / hz }')
  echo "(b) intro in a window, Sound Blaster 16: CPU ${cpu} s (user ${user}, system ${sys}) over ${wall} s wall = ${p}% of one core (goal < 10%: $(verdict "$p" 10)); Xvfb $(percent "$xcpu" "$wall")%"
else
  echo "(b) intro in a window: exit code $rc" >&2
  cat "$work/intro.out" >&2
  status=1
fi

# (c) The whole intro headless in virtual time.
no_sound
walls=()
for run in 1 2 3; do
  (cd "$work" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 /usr/bin/time -f "%e %U %S" -o "$work/headless.time" "$pim" >"$work/headless.out" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || ! grep -q "Tillbaka" "$work/headless.out"; then
    echo "(c) headless run $run: exit code $rc" >&2
    cat "$work/headless.out" >&2
    status=1
    break
  fi
  read -r wall user sys <"$work/headless.time"
  walls+=("$wall")
done
if [ ${#walls[@]} -eq 3 ]; then
  median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 2p)
  echo "(c) intro headless, virtual time: wall ${walls[*]} s (median ${median} s)"
fi
exit $status
