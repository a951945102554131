#!/usr/bin/env bash
# The intro in a real SDL window under Xvfb, with a sound card chosen in PIM.CFG
# (played through SDL's dummy audio driver): the band and then the first block of
# the picture appear in the window, and Escape ends the program with exit code 0 and
# the closing message.
#   intro_window_test.sh PIM MAKE_ASSETS WM_CLOSE
set -u
pim=$(realpath "$1")
make_assets=$(realpath "$2")
. "$(dirname "$0")/xvfb_lib.sh"
begin_window_test
# Text mode where it was before the window could show it: these tests are about the
# graphics window (text_window_test.sh covers text mode in the window).
export SDL_AUDIODRIVER=dummy PIM_HOST=sdl PIM_TEXT=terminal

"$make_assets" "$work" >/dev/null || exit 1
# Sound Blaster 16 at 220h, IRQ 5, DMA 1, 44100 Hz, 16-bit stereo.
printf '\x04\0\0\0\x05\0\0\0\x20\x02\0\0\x05\0\0\0\x01\0\0\0\x44\xac\0\0\x0a\0\0\0' >"$work/PIM.CFG"
convert "$work/ZOK.PCX" "$work/picture.png"

region_matches() {  # region_matches SHOT GEOMETRY: the picture shows in that part
  local ae
  convert "$1" -crop "$2" +repage "$work/a.png" && convert "$work/picture.png" -crop "$2" +repage "$work/b.png" || return 1
  ae=$(compare -fuzz 2% -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
  [ "$ae" = "0" ]
}

# No display at all: the program's own one-line message, and no library's noise
# before it (libwayland complains when it has no XDG_RUNTIME_DIR to look in).
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$pim" >/dev/null 2>"$work/err"; echo $? >"$work/rc")
check "no display: exit code 3" [ "$(cat "$work/rc")" = 3 ]
check "no display: only the program's message" [ "$(cat "$work/err")" = \
  "VUNT: no display found (set DISPLAY or WAYLAND_DISPLAY, or run with PIM_HOST=headless)" ]
rm -f "$work/rc" "$work/err"

(cd "$work" && "$pim" >"$work/out" 2>"$work/err"; echo $? >"$work/rc") &
id=$(wait_for_window VUNT) || { echo "FAILED: no window"; cat "$work/err"; exit 1; }

band=no
block=no
for _ in $(seq 60); do
  sleep 1
  [ -s "$work/rc" ] && break  # ended already
  timeout 10 import -window "$id" "$work/shot.png" 2>/dev/null || continue
  [ $band = no ] && region_matches "$work/shot.png" 640x96+0+88 && band=yes
  if [ $band = yes ] && region_matches "$work/shot.png" 112x118+0+184; then block=yes; break; fi
done
check "the title band appears" [ $band = yes ]
check "the first block appears in stage 2" [ $block = yes ]
check "the rest of the screen stays colour 0" \
  [ "$(convert "$work/shot.png" -crop 239x118+401+184 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = "0" ]

press_escape "$id"
wait_for 30 [ -s "$work/rc" ]
check "Escape ends the intro with exit code 0" [ "$(cat "$work/rc" 2>/dev/null)" = "0" ]
printf 'Om 5 Minuter Kommer Str\xf6mmen Tillbaka...\n[L\xe4s 5 timmar]...\nDAVEVAR - [Blorvak]\n' >"$work/expected"
check "the closing message, byte for byte" cmp -s "$work/out" "$work/expected"
[ -s "$work/err" ] && sed 's/^/  stderr| /' "$work/err"

# The close button and Ctrl+C end the intro in order too: music stopped, text mode,
# the closing message; exit code 0 for the close button, 128 + SIGINT for Ctrl+C.
# (A script starts background commands with SIGINT ignored, which the intro would
# respect: the subshell gives it back its default.)
wm_close=$(realpath "$3")
for how in close interrupt; do
  rm -f "$work/rc" "$work/out"
  wait_for 30 no_window VUNT  # the server has let the last window go
  (trap - INT; cd "$work" && exec "$pim" >"$work/out" 2>"$work/err") &
  pid=$!
  id=$(wait_for_window VUNT) || { echo "FAILED: no window ($how)"; failed=$((failed + 1)); continue; }
  sleep 1  # into the frame loop, past the start-up
  if [ $how = close ]; then "$wm_close" "$id"; else kill -INT "$pid"; fi
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null"
  wait "$pid"
  rc=$?
  if [ $how = close ]; then
    check "close: exit code 0" [ $rc = 0 ]
  else
    check "interrupt: exit code 130" [ $rc = 130 ]
  fi
  check "$how: the closing message" cmp -s "$work/out" "$work/expected"
done

# The display goes away while the intro plays: a message and the code of a start
# without a display, not 1 (the set-up left with Esc, a normal end).
wait_for 30 no_window VUNT
(cd "$work" && exec "$pim" >"$work/out" 2>"$work/err") &
pid=$!
if wait_for_window VUNT >/dev/null; then
  sleep 1
  stop_xvfb
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null"
  wait "$pid"
  rc=$?
  check "display lost: exit code 3" [ $rc = 3 ]
  check "display lost: says so" grep -q "display went away" "$work/err"
else
  check "display lost: a window" false
fi
finish
