#!/usr/bin/env bash
# CPU and wake-ups of the whole intro in a window, on one present path, under a
# private Xvfb: the Sound Blaster 16 set-up with SDL's dummy audio driver, Esc once
# the closing message is out. Prints CPU time / wall time, wake-ups a second
# (context switches of all the program's threads), Xvfb's share and the load
# average before and after. With --perf the run is recorded by perf (call graphs)
# into perf.data in the current folder, and a summary by symbol is printed;
# PERF_HZ sets its sampling rate (default 499; 20000 for a finer profile) and
# PERF_CG its call-graph option (default -g; "--call-graph dwarf" through libraries
# built without frame pointers).
#
#   bench/window_intro_cpu.sh [--perf] [PIM] [surface|renderer]
#     (default: build/release/src/app/vunt, surface)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
perf=0
if [ "${1:-}" = "--perf" ]; then
  perf=1
  shift
fi
pim=$(realpath "${1:-$root/build/release/src/app/vunt}")
path=${2:-surface}
make_assets=$(dirname "$pim")/../../tools/assets/make_assets
[ -x "$make_assets" ] || make_assets=$root/build/release/tools/assets/make_assets
[ -x "$pim" ] && [ -x "$make_assets" ] || { echo "build pim and make_assets first" >&2; exit 1; }
out=$PWD
. "$root/tests/e2e/xvfb_lib.sh"  # start_xvfb, stop_xvfb
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb || exit 1
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl PIM_PRESENT=$path
export XDG_CONFIG_HOME=$work/config
"$make_assets" "$work" >/dev/null || exit 1
printf '\x04\0\0\0\x05\0\0\0\x20\x02\0\0\x05\0\0\0\x01\0\0\0\x44\xac\0\0\x0a\0\0\0' >"$work/PIM.CFG"
hz=$(getconf CLK_TCK)
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
load0=$(cut -d' ' -f1-3 /proc/loadavg)
x0=$(cpu_ticks "$XVFB_PID")
cd "$work" || exit 1
if [ $perf -eq 1 ]; then
  perf record -e cpu-clock -F ${PERF_HZ:-499} -q ${PERF_CG:--g} -o "$out/perf.data" -- /usr/bin/time -f "%e %U %S %w %c" -o "$work/time" "$pim" \
    >"$work/out" 2>&1 &
else
  /usr/bin/time -f "%e %U %S %w %c" -o "$work/time" "$pim" >"$work/out" 2>&1 &
fi
child=$!
while kill -0 $child 2>/dev/null; do
  if grep -q "Tillbaka" "$work/out" 2>/dev/null; then
    id=$(xdotool search --onlyvisible --name '^VUNT' 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      xdotool mousemove --window "$id" 20 20 2>/dev/null
      xdotool key Escape 2>/dev/null
    fi
  fi
  sleep 0.5
done
wait $child
x1=$(cpu_ticks "$XVFB_PID")
# time(1) puts a line before the figures when the program did not end with 0.
if [ "$(wc -l <"$work/time")" -ne 1 ]; then
  cat "$work/time" "$work/out" >&2
  exit 1
fi
read -r wall user sys voluntary involuntary <"$work/time"
awk -v w="$wall" -v u="$user" -v s="$sys" -v v="$voluntary" -v i="$involuntary" -v x=$((x1 - x0)) \
  -v hz="$hz" -v path="$path" -v l0="$load0" -v l1="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "intro in a window (%s): CPU %.2f s (user %.2f, system %.2f) over %.2f s = %.2f%% of one core; ",
    path, u + s, u, s, w, 100 * (u + s) / w
  printf "%.0f wake-ups/s (%.0f waits, %.0f preempted); Xvfb %.2f%%; load average %s -> %s\n",
    (v + i) / w, v / w, i / w, 100 * x / hz / w, l0, l1 }'
if [ $perf -eq 1 ]; then
  perf report -i "$out/perf.data" --no-children --sort dso,symbol --stdio 2>/dev/null |
    grep -v '^#' | grep '%' | head -40
fi
