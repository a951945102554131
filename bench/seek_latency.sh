#!/usr/bin/env bash
# Seek latency of the intro in a window under a private Xvfb (SDL's dummy audio
# driver, a sound card chosen, so the music's replay path is the one measured):
# seeks forwards and backwards at several points with the arrow keys, PageUp,
# PageDown and Home. For each: the positions, the time from the request being
# taken to the re-run reaching the moment, and to the first new frame handed to
# the display (PIM_SEEK_LOG and PIM_PRESENT_LOG, both on the steady clock).
# Goal: the first new frame within 150 ms.
#
#   bench/seek_latency.sh [BUILD_DIR]      (default: build/release; needs vunt, make_assets)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd) || exit 1
pim=$build/src/app/vunt
[ -x "$pim" ] || { echo "no $pim: build the vunt target first" >&2; exit 1; }
. "$root/tests/e2e/xvfb_lib.sh"  # start_xvfb, stop_xvfb
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb || exit 1
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME=$work/config
"$build/tools/assets/make_assets" "$work" >/dev/null || exit 1
# Detection: the card of the audio output (SDL's dummy device here).
printf '\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\104\254\0\0\0\0\0\0' >"$work/PIM.CFG"
cd "$work" || exit 1
PIM_SEEK_LOG=$work/seeks.log PIM_PRESENT_LOG=$work/presents.log "$pim" >/dev/null 2>"$work/stderr" &
pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^VUNT$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; cat "$work/stderr" >&2; exit 1; }
sleep 1
# Forwards and backwards across the band, the blocks, the glitch and back to the start.
for key in Right Right Next Left Next Prior Next Prior Left Home Next Next Right Prior Prior Home Next Right Right; do
  xdotool key --window "$window" "$key"
  sleep 0.4
done
xdotool key --window "$window" Escape
sleep 0.5
xdotool key --window "$window" Return 2>/dev/null  # the closing message waits for a key in a window
wait $pid 2>/dev/null
awk 'NR == FNR { present[++n] = $1; next }
     { first = ""; for (i = 1; i <= n; ++i) if (present[i] >= $2) { first = present[i]; break }
       run = ($2 - $1) / 1e6; shown = first == "" ? -1 : (first - $1) / 1e6
       printf "%6.2f s -> %6.2f s  %-9s re-run %6.1f ms  first new frame %6.1f ms\n", $3, $4,
              ($4 < $3 ? "backward" : "forward"), run, shown
       if (shown > worst) worst = shown; total += shown; ++count }
     END { if (count) printf "%d seeks: mean %.1f ms, worst %.1f ms to the first new frame\n", count, total / count, worst }' \
  "$work/presents.log" "$work/seeks.log"
