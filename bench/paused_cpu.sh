#!/usr/bin/env bash
# CPU of a paused intro: the intro in a window under a private Xvfb (SDL's dummy
# audio driver, the "No Sound" set-up), 10 s playing and then 10 s paused with
# Space; prints the process's CPU time per second of each and its wake-ups a
# second (context switches of all its threads) while paused. Goal: a paused window
# takes no CPU beyond its event wait.
#
#   bench/paused_cpu.sh [BUILD_DIR]      (default: build/release; needs vunt, make_assets)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd) || exit 1
pim=$build/src/app/vunt
[ -x "$pim" ] || { echo "no $pim: build the vunt target first" >&2; exit 1; }
. "$root/tests/e2e/xvfb_lib.sh"  # start_xvfb, stop_xvfb
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb || exit 1
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
"$build/tools/assets/make_assets" "$work" >/dev/null || exit 1
printf '\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$work/PIM.CFG"
cd "$work" || exit 1
"$pim" >/dev/null 2>"$work/stderr" &
pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^VUNT$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; cat "$work/stderr" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches() {
  local n=0 t
  for t in /proc/$pid/task/*/status; do
    n=$((n + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$t")))
  done
  echo $n
}
hz=$(getconf CLK_TCK)
a=$(ticks); sleep 10; b=$(ticks)
echo "playing: $(awk -v t=$((b - a)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 10}') % of a core"
xdotool key --window "$window" space
sleep 3  # the notices settle
a=$(ticks); s=$(switches); sleep 10; b=$(ticks); e=$(switches)
echo "paused: $(awk -v t=$((b - a)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 10}') % of a core," \
  "$(((e - s) / 10)) wake-ups a second"
xdotool key --window "$window" Escape
# Without a terminal the closing message stays in the window until a key.
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool search --onlyvisible --name '^VUNT$' key Escape 2>/dev/null
  sleep 0.2
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
