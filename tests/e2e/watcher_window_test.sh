#!/usr/bin/env bash
# The watcher's keys on the intro in a real SDL window under Xvfb: Space freezes the
# picture and shows the pause notice over it, F12 saves the display without the
# notice, Space again plays on, Right and Home seek (with the music on a sound
# card), and Esc still ends the run.
#   watcher_window_test.sh PIM MAKE_ASSETS
set -u
pim=$(realpath "$1")
make_assets=$(realpath "$2")
. "$(dirname "$0")/xvfb_lib.sh"
begin_window_test
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl PIM_TEXT=terminal

"$make_assets" "$work" >/dev/null || exit 1
# Sound Blaster 16 at 220h, IRQ 5, DMA 1, 44100 Hz, 16-bit stereo.
printf '\x04\0\0\0\x05\0\0\0\x20\x02\0\0\x05\0\0\0\x01\0\0\0\x44\xac\0\0\x0a\0\0\0' >"$work/PIM.CFG"

(cd "$work" && PIM_FRAME_LOG="$work/frames.log" "$pim" >"$work/out" 2>"$work/err"; echo $? >"$work/rc") &
id=$(settled_window VUNT) || { echo "FAILED: no window"; cat "$work/err"; exit 1; }
sleep 4  # the band is up
focus_window "$id"
xdotool key space
sleep 1.5
import -window "$id" "$work/paused1.png"
sleep 1.5
import -window "$id" "$work/paused2.png"
xdotool key F12
wait_for 20 [ -s "$work/VUNT-0001.png" ]
check "F12 saved VUNT-0001.png" [ -s "$work/VUNT-0001.png" ]
check "and said where" grep -q "Screenshot saved: ./VUNT-0001.png" "$work/err"

differs() {  # differs A B GEOMETRY: pixels that differ in that part
  convert "$1" -crop "$3" +repage "$work/a.png" && convert "$2" -crop "$3" +repage "$work/b.png" || return 1
  compare -fuzz 2% -metric AE "$work/a.png" "$work/b.png" null: 2>&1
}
# The window is 640x480 here (the picture at its own size).
# (below the notices, which change as the first one fades)
check "paused: the picture stands still" [ "$(differs "$work/paused1.png" "$work/paused2.png" 640x400+0+80)" = 0 ]
check "the screenshot is the window's picture" [ "$(differs "$work/paused1.png" "$work/VUNT-0001.png" 640x400+0+80)" = 0 ]
notice=$(differs "$work/paused1.png" "$work/VUNT-0001.png" 300x60+0+0)
check "the notice is over the window but not in the screenshot ($notice pixels)" [ "${notice:-0}" -gt 50 ]

xdotool key space
moved() {
  import -window "$id" "$work/playing.png" && [ "$(differs "$work/paused2.png" "$work/playing.png" 640x400+0+80)" != 0 ]
}
check "Space again: the picture moves on (the next stage comes)" wait_for 20 moved
# Seeks: the frame numbers jump, the frame tick by a second's worth (70), then to 0.
jumps() { awk 'NR > 1 && $1 != last + 1 { print $2 - tick, $1 } { last = $1; tick = $2 }' "$work/frames.log"; }
xdotool key Right
sleep 1
xdotool key Home
check "Right: one second on" wait_for 10 sh -c "$(declare -f jumps); work=$work; jumps | awk '\$1 >= 60 && \$1 <= 80' | grep -q ."
check "Home: back to the first frame" wait_for 10 sh -c "$(declare -f jumps); work=$work; jumps | awk '\$2 == 0' | grep -q ."
press_escape "$id"
wait_for 30 [ -s "$work/rc" ]
check "Esc ends the run, exit code 0" [ "$(cat "$work/rc" 2>/dev/null)" = 0 ]
finish
