#!/usr/bin/env bash
# The floor under bench/window_intro_cpu.sh's figure on this machine: the CPU share
# of a program that only keeps a 640x480 SDL window open and wakes 70 times a
# second (the intro's frame rate), alone and with the intro's module mixed into an
# SDL audio device of the intro's period, under the same private Xvfb and SDL's
# dummy audio driver. Each line: CPU time / wall time and wake-ups a second.
#
#   bench/window_floor.sh [SECONDS] [AUDIO_FRAMES]   (defaults 16 and 2048)
#     needs build/bench (make bench, or cmake --preset bench and the
#     window_floor target) and make_assets from build/release or build/bench
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-16}
frames=${2:-2048}
floor=$root/build/bench/bench/window_floor
make_assets=$root/build/release/tools/assets/make_assets
[ -x "$make_assets" ] || make_assets=$root/build/bench/tools/assets/make_assets
[ -x "$floor" ] && [ -x "$make_assets" ] || { echo "build window_floor (bench preset) and make_assets first" >&2; exit 1; }
. "$root/tests/e2e/xvfb_lib.sh"  # start_xvfb, stop_xvfb
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb || exit 1
export SDL_AUDIODRIVER=dummy
"$make_assets" "$work" >/dev/null || exit 1
run() {
  /usr/bin/time -f "%e %U %S %w %c" -o "$work/time" "$floor" "$work/VUNT.XM" "$seconds" "$@" || exit 1
  read -r wall user sys voluntary involuntary <"$work/time"
  awk -v w="$wall" -v u="$user" -v s="$sys" -v v="$voluntary" -v i="$involuntary" -v what="$*" \
    -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "floor (%s): %.2f%% of one core, %.0f wake-ups/s; load average %s\n",
      what, 100 * (u + s) / w, (v + i) / w, l }'
}
run sleep
run sleep "$frames"
run sdl
run sdl "$frames"
run fd
run fd "$frames"
