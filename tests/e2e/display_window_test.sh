#!/usr/bin/env bash
# The display demo in a real SDL window under Xvfb:
#   - the five bank bands of FillBankPattern, pixel-exact through the 6-to-8-bit
#     conversion of the demo's colour ramp;
#   - Escape typed with xdotool reaches the program's key table through IRQ 1 and
#     ends it with exit code 0;
#   - the window's close button ends it too.
#   display_window_test.sh DISPLAY_DEMO WM_CLOSE
set -u
demo=$(realpath "$1")
wm_close=$(realpath "$2")
. "$(dirname "$0")/xvfb_lib.sh"
begin_window_test
# Text mode where it was before the window could show it: these tests are about the
# graphics window (text_window_test.sh covers text mode in the window).
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl PIM_TEXT=terminal

eight() { echo $(( ($1 << 2) | ($1 >> 4) )); }
colour() {  # the demo's ramp: entry i = (13i, 29i, 47i) mod 64
  local i=$1
  echo "$(eight $(( (i * 13) & 63 ))),$(eight $(( (i * 29) & 63 ))),$(eight $(( (i * 47) & 63 )))"
}

# The expected frame: bank k (65536 bytes from byte 65536k) in colour k+1.
draw=()
for k in 0 1 2 3 4; do
  start=$(( k * 65536 )); end=$(( k == 4 ? 307199 : (k + 1) * 65536 - 1 ))
  sy=$(( start / 640 )); sx=$(( start % 640 )); ey=$(( end / 640 )); ex=$(( end % 640 ))
  c="rgb($(colour $((k + 1))))"
  draw+=(-fill "$c" -draw "rectangle $sx,$sy 639,$sy")
  [ $((sy + 1)) -le $((ey - 1)) ] && draw+=(-fill "$c" -draw "rectangle 0,$((sy + 1)) 639,$((ey - 1))")
  draw+=(-fill "$c" -draw "rectangle 0,$ey $ex,$ey")
done
convert -size 640x480 xc:black "${draw[@]}" "$work/expected.png"

(cd "$work" && "$demo" >"$work/out1" 2>&1; echo $? >"$work/rc1") &
id=$(wait_for_window "VUNT display demo") || { echo "FAILED: no window"; cat "$work/out1"; exit 1; }
# The first frame comes some time after the window is mapped: take shots until it
# is there (or the time is up, and the last shot is judged).
shot_matches() {
  import -window "$id" "$work/shot.png" 2>/dev/null &&
    differing=$(compare -metric AE "$work/shot.png" "$work/expected.png" null: 2>&1) &&
    [ "$differing" = "0" ]
}
differing=unknown
wait_for 30 shot_matches
check "five bands, pixel-exact (differing pixels: $differing)" [ "$differing" = "0" ]
check "bank edge inside row 102" [ "$(pixel "$work/shot.png" 255 102)" = "$(colour 1)" ]
check "colour 2 from column 256 of row 102" [ "$(pixel "$work/shot.png" 256 102)" = "$(colour 2)" ]

press_escape "$id"
wait_for 30 [ -s "$work/rc1" ]
check "Escape ends the demo with exit code 0" [ "$(cat "$work/rc1" 2>/dev/null)" = "0" ]
wait_for 30 no_window "VUNT display demo"  # the server has let the first window go

(cd "$work" && "$demo" >"$work/out2" 2>&1; echo $? >"$work/rc2") &
id=$(wait_for_window "VUNT display demo") || { echo "FAILED: no second window"; cat "$work/out2"; exit 1; }
"$wm_close" "$id"
wait_for 30 [ -s "$work/rc2" ]
check "the close button ends the demo with exit code 0" [ "$(cat "$work/rc2" 2>/dev/null)" = "0" ]
finish
