#!/usr/bin/env bash
# The window's own keys and the settings file that remembers them, with the display
# demo under Xvfb:
#   - Alt+2 makes the window 1280x960 and F10 picks the next scaling mode (whole);
#     the program ends normally and the choices are in its settings file;
#   - the next run opens at 1280x960 and shows the bands at exactly 2x;
#   - a damaged settings file is ignored with one note; the window opens at 640x480,
#     and a choice made then (F10) is not written over it.
#   view_settings_test.sh DISPLAY_DEMO
set -u
demo=$(realpath "$1")
. "$(dirname "$0")/xvfb_lib.sh"
XVFB_SCREEN=1600x1200x24 begin_window_test
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl PIM_TEXT=terminal PIM_PRESENT=surface
unset PIM_SCALE PIM_CRT PIM_TEXT_PIXELS
conf="$XDG_CONFIG_HOME/vunt/display_demo.conf"
eight() { echo $(( ($1 << 2) | ($1 >> 4) )); }
colour() {  # the demo's ramp: entry i = (13i, 29i, 47i) mod 64
  echo "$(eight $(( ($1 * 13) & 63 ))),$(eight $(( ($1 * 29) & 63 ))),$(eight $(( ($1 * 47) & 63 )))"
}
title="VUNT display demo"

(cd "$work" && "$demo" >"$work/out1" 2>&1; echo $? >"$work/rc1") &
id=$(wait_for_window "$title") || { echo "FAILED: no window"; cat "$work/out1"; exit 1; }
check "the first run opens at 640x480" wait_for 10 window_size_is "$id" 640x480
focus_window "$id"
xdotool key alt+2
check "Alt+2 makes the window 1280x960" wait_for 10 window_size_is "$id" 1280x960
xdotool key F10
sleep 0.5
press_escape "$id"
wait_for 30 [ -s "$work/rc1" ]
check "the program saw none of it and ends with exit code 0" [ "$(cat "$work/rc1" 2>/dev/null)" = "0" ]
check "the settings file holds the size" grep -qx 'window = 1280x960' "$conf"
check "and the scaling mode" grep -qx 'scale = whole' "$conf"
wait_for 30 no_window "$title"

(cd "$work" && "$demo" >"$work/out2" 2>&1; echo $? >"$work/rc2") &
id=$(wait_for_window "$title") || { echo "FAILED: no second window"; cat "$work/out2"; exit 1; }
check "the next run opens at 1280x960" wait_for 10 window_size_is "$id" 1280x960
# Row 102 of the screen is rows 204-205 of the window; its bank edge between
# columns 255 and 256 falls between window columns 511 and 512.
edge_at_2x() {
  import -window "$id" "$work/shot.png" 2>/dev/null &&
    [ "$(pixel "$work/shot.png" 511 205)" = "$(colour 1)" ] && [ "$(pixel "$work/shot.png" 512 204)" = "$(colour 2)" ]
}
check "the bands are drawn at exactly 2x" wait_for 30 edge_at_2x
press_escape "$id"
wait_for 30 [ -s "$work/rc2" ]
wait_for 30 no_window "$title"

printf 'scale = fill\nwindow = huge\n' >"$conf"
(cd "$work" && "$demo" >"$work/out3" 2>"$work/err3"; echo $? >"$work/rc3") &
id=$(wait_for_window "$title") || { echo "FAILED: no third window"; cat "$work/err3"; exit 1; }
check "a damaged file: the window opens at 640x480" wait_for 10 window_size_is "$id" 640x480
focus_window "$id"
xdotool key F10
sleep 0.5
press_escape "$id"
wait_for 30 [ -s "$work/rc3" ]
check "a damaged file: exit code 0" [ "$(cat "$work/rc3" 2>/dev/null)" = "0" ]
check "a damaged file: one note naming it" \
  [ "$(cat "$work/err3")" = "display_demo: ignoring the settings file $conf: line 2 is damaged; this run's choices are not saved" ]
check "a damaged file: kept as it was after a choice" [ "$(cat "$conf")" = "$(printf 'scale = fill\nwindow = huge')" ]
finish
