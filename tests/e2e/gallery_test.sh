#!/usr/bin/env bash
# The effects gallery as a user meets it.
#
#   gallery_test.sh GALLERY MAKE_GALLERY_ASSETS
#
# 1. Headless with virtual time and an input script: a click on a menu box selects
#    it, F12 and a click on SAVE each save a capture whose menu pixels and palette
#    are the gallery's own, Esc ends with exit code 0 and the frame-rate report.
# 2. In a real window on its own Xvfb: the pointer moved and clicked with xdotool
#    selects an effect (the screenshot changes in the boxes and in the view), a box
#    under the pointer lights up, and after Space (pause) and S the capture files
#    are 307,200 and 768 bytes and, turned into colours through the palette, equal
#    the screenshot of the window pixel for pixel.
# Every process started here is ended on exit.
set -u

gallery=$(realpath "${1:?usage: $0 GALLERY MAKE_GALLERY_ASSETS}")
assets=$(realpath "${2:?usage: $0 GALLERY MAKE_GALLERY_ASSETS}")
work=$(mktemp -d)
asan_options=${ASAN_OPTIONS-}
. "$(dirname "$0")/xvfb_lib.sh"
export ASAN_OPTIONS=$asan_options  # the headless run below keeps its leak checks
pids=()
cleanup() {
  # Our background jobs and their children (timeout passes the signal on).
  for pid in "${pids[@]}"; do pkill -TERM -P "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Menu geometry: boxes of 120 x 32 in two rows of five from (8, 406), 6 apart.
box_left() { echo $((8 + ($1 % 5) * 126)); }
box_top() { echo $((406 + ($1 / 5) * 38)); }
# A fill pixel of box i, clear of its frame, its label and the cursor.
probe_x() { echo $(($(box_left "$1") + 4)); }
probe_y() { echo $(($(box_top "$1") + 4)); }
# The gallery's fills (colour entry and 6-bit colour).
box_fill=241 hover_fill=243 selected_fill=245
hex6() { printf '#%02X%02X%02X' $(( ($1 << 2) | ($1 >> 4) )) $(( ($2 << 2) | ($2 >> 4) )) $(( ($3 << 2) | ($3 >> 4) )); }
normal_rgb=$(hex6 8 10 20)
hover_rgb=$(hex6 14 18 34)
selected_rgb=$(hex6 36 10 30)

byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
size_of() { stat -c %s "$1" 2>/dev/null; }

# ---------------------------------------------------------------- headless
dir="$work/headless"
mkdir -p "$dir"
"$assets" "$dir" || exit 1
# Box 3 (BLEND): pointer onto it, left button down and up; F12; the same click on
# SAVE (box 9); Esc.
click() {  # click MS BOX: script events for a click on a box's centre
  local x=$(($(box_left "$2") + 60)) y=$(($(box_top "$2") + 16))
  echo "$1:mouse=$x,$y,0;$(($1 + 100)):mouse=$x,$y,1;$(($1 + 200)):mouse=$x,$y,0"
}
(cd "$dir" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 \
  PIM_INPUT="$(click 300 3);900:key=f12;$(click 1100 9);1600:key=esc" \
  timeout 60 "$gallery" >"$dir/out.txt" 2>"$dir/err.txt")
code=$?
check "headless: exit code 0" test "$code" = 0
check "headless: two captures' messages and the frame-rate report" \
  grep -Pzq '^(Saving Picture\nSaving palette\n){2}Average Frames Per Second=[0-9]+\n$' "$dir/out.txt"
check "headless: capture sizes 307200 and 768" \
  test "$(size_of "$dir/GALLERY.RAW"):$(size_of "$dir/GALLERY.PAL")" = "307200:768"
offset() { echo $(( $(probe_y "$1") * 640 + $(probe_x "$1") )); }
check "headless: clicked box is selected in the capture" \
  test "$(byte_at "$dir/GALLERY.RAW" "$(offset 3)")" = "$selected_fill"
check "headless: first box no longer selected" \
  test "$(byte_at "$dir/GALLERY.RAW" "$(offset 0)")" = "$box_fill"
check "headless: SAVE box under the pointer lit" \
  test "$(byte_at "$dir/GALLERY.RAW" "$(offset 9)")" = "$hover_fill"
check "headless: palette capture holds the selected fill colour" \
  test "$(od -An -tu1 -j $((3 * selected_fill)) -N3 "$dir/GALLERY.PAL" | xargs)" = "36 10 30"
[[ -s "$dir/err.txt" ]] && sed 's/^/  stderr | /' "$dir/err.txt"

# ---------------------------------------------------------------- real window
dir="$work/window"
mkdir -p "$dir"
"$assets" "$dir" || exit 1
start_xvfb || { echo "FAILED: Xvfb did not start"; exit 1; }
pids+=("$XVFB_PID")
# SDL's system libraries (D-Bus, X11 modules unloaded before the leak report, so
# their stacks cannot be matched) keep a few allocations until exit. Leak checks
# of the gallery's own code are done by the headless run above.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Text mode stays out of the window: this test is about the graphics window.
(cd "$dir" && SDL_AUDIODRIVER=dummy PIM_TEXT=terminal timeout 120 "$gallery" >"$dir/out.txt" 2>"$dir/err.txt"; echo $? >"$dir/exit.txt") &
pids+=($!)

window_id() { xdotool search --name '^VUNT Effects Gallery$' 2>/dev/null | head -1; }
window_shown() { [[ -n "$(window_id)" ]]; }
check "window opens" wait_for 20 window_shown
win=$(window_id)
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y, WIDTH, HEIGHT
check "window is 640x480" test "${WIDTH}x${HEIGHT}" = "640x480"
xdotool windowfocus --sync "$win" 2>/dev/null

shot() {  # shot FILE: the window's 640 x 480 pixels
  import -window root "$work/root.png" && convert "$work/root.png" -crop "640x480+$X+$Y" +repage "$1"
}
pixel() {  # pixel FILE X Y -> #RRGGBB
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}
press() {  # keys held long enough to be seen by a frame
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}
differing() {  # differing A B GEOMETRY -> number of differing pixels in that region
  convert "$1" -crop "$3" +repage "$work/region_a.png"
  convert "$2" -crop "$3" +repage "$work/region_b.png"
  compare -metric AE "$work/region_a.png" "$work/region_b.png" null: 2>&1 | grep -o '^[0-9]*'
}

# Let a few frames pass with the pointer away from the menu.
xdotool mousemove --window "$win" 600 300
sleep 1.5
shot "$work/before.png"
check "first box starts selected" test "$(pixel "$work/before.png" "$(probe_x 0)" "$(probe_y 0)")" = "$selected_rgb"
check "second box starts plain" test "$(pixel "$work/before.png" "$(probe_x 1)" "$(probe_y 1)")" = "$normal_rgb"

# Click TUNNEL (box 1).
xdotool mousemove --window "$win" $(($(box_left 1) + 60)) $(($(box_top 1) + 16))
sleep 0.5
xdotool mousedown 1
sleep 0.3
xdotool mouseup 1
sleep 1.5
shot "$work/after.png"
check "clicked box is selected" test "$(pixel "$work/after.png" "$(probe_x 1)" "$(probe_y 1)")" = "$selected_rgb"
check "first box is plain again" test "$(pixel "$work/after.png" "$(probe_x 0)" "$(probe_y 0)")" = "$normal_rgb"
view_changed=$(differing "$work/before.png" "$work/after.png" 640x360+0+40)
check "the view shows another effect (${view_changed:-?} pixels differ)" test "${view_changed:-0}" -gt 100000

# Hover over ROTOZOOM (box 2) without clicking.
xdotool mousemove --window "$win" $(($(box_left 2) + 60)) $(($(box_top 2) + 16))
sleep 1
shot "$work/hover.png"
check "box under the pointer lights up" test "$(pixel "$work/hover.png" "$(probe_x 2)" "$(probe_y 2)")" = "$hover_rgb"
check "selection stays on the clicked box" test "$(pixel "$work/hover.png" "$(probe_x 1)" "$(probe_y 1)")" = "$selected_rgb"

# Pause, capture, compare the capture with what the window shows.
press space
sleep 0.5
press s
check "capture files written" wait_for 15 test "$(size_of "$dir/GALLERY.PAL")" = 768
sleep 0.5
shot "$work/paused.png"
check "picture capture is 307200 bytes" test "$(size_of "$dir/GALLERY.RAW")" = 307200
# Indexed capture through the palette (6-bit to 8-bit as the display does) as a PPM.
{
  od -An -v -tu1 "$dir/GALLERY.PAL"
  echo "---"
  od -An -v -tu1 "$dir/GALLERY.RAW"
} | awk 'BEGIN { print "P3"; print "640 480"; print "255" }
         $1 == "---" { raw = 1; next }
         { for (i = 1; i <= NF; ++i) {
             if (!raw) { pal[n++] = $i * 4 + int($i / 16) }
             else { printf "%d %d %d\n", pal[3 * $i], pal[3 * $i + 1], pal[3 * $i + 2] } } }' \
  >"$work/capture.ppm"
capture_diff=$(compare -metric AE "$work/paused.png" "$work/capture.ppm" null: 2>&1 | grep -o '^[0-9]*')
check "capture equals the screenshot (${capture_diff:-?} pixels differ)" test "${capture_diff:-1}" = 0

press Escape
check "program ends after Esc" wait_for 20 test -s "$dir/exit.txt"
check "exit code 0" test "$(cat "$dir/exit.txt" 2>/dev/null)" = 0
check "window output: capture messages and frame-rate report" \
  grep -Pzq '^Saving Picture\nSaving palette\nAverage Frames Per Second=[0-9]+\n$' "$dir/out.txt"
[[ -s "$dir/err.txt" ]] && sed 's/^/  stderr | /' "$dir/err.txt"

finish
