#!/usr/bin/env bash
# The examples in a real SDL window under Xvfb: each shows a moving picture, Escape
# ends it with exit code 0 and a clean shutdown (text mode, window closed, nothing
# used after it was freed), and a click on the lines example's button saves the
# screen and palette.
#   examples_window_test.sh <in-tree example dir>
set -u
dir=$(realpath "$1")
. "$(dirname "$0")/../e2e/xvfb_lib.sh"
begin_window_test
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl

# A failed check shows what the example printed.
on_check_failed() { cat "$run/out" 2>/dev/null; }
colours() { convert "$1" -format %k info:; }  # distinct colours in a picture
differ() { ! cmp -s "$1" "$2"; }
clean() { ! grep -q Sanitizer "$1"; }

for example in plasma rotozoom lines; do
  run=$work/$example
  mkdir -p "$run"
  (cd "$run" && "$dir/example_$example" >"$run/out" 2>&1; echo $? >"$run/rc") &
  id=$(settled_window "$example") || { echo "FAILED: $example opened no window"; cat "$run/out"; exit 1; }
  echo "$example: window $id"
  xdotool mousemove --window "$id" 300 200
  sleep 0.5
  if [ $example = lines ]; then
    # The pointer's cross is centred 5 pixels right of and below the pointer.
    xdotool mousemove --window "$id" 30 20
    sleep 0.5
    # A press held as long as a hand holds it: the program reads the buttons once a
    # frame, so a press and release within one frame would not be seen.
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
  fi
  import -window "$id" "$run/a.png"
  sleep 0.3
  import -window "$id" "$run/b.png"
  # The lines are drawn in a few brightness levels only.
  least=8; [ $example = lines ] && least=2
  check "$example draws a picture ($(colours "$run/a.png") colours)" [ "$(colours "$run/a.png")" -gt $least ]
  if [ $example != lines ]; then  # the lines stand still while the pointer does
    check "$example moves" differ "$run/a.png" "$run/b.png"
  fi
  press_escape "$id"
  wait_for 20 test -s "$run/rc"
  check "Escape ends $example with exit code 0" [ "$(cat "$run/rc" 2>/dev/null)" = "0" ]
  check "$example shuts down cleanly" clean "$run/out"
done
check "the button saved the screen (307200 bytes)" [ "$(stat -c %s "$work/lines/LINES.RAW" 2>/dev/null)" = 307200 ]
check "the button saved the palette (768 bytes)" [ "$(stat -c %s "$work/lines/LINES.PAL" 2>/dev/null)" = 768 ]
finish
