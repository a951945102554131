#!/usr/bin/env bash
# The intro under Wine on a private X server, started with no PIM.CFG: the set-up
# screen is in the window, "No Sound" chosen by keys stores its 28 bytes, the intro
# plays to its closing text, which stays until a key; standard output holds exactly
# what the native intro prints. Esc on the set-up screen: "User exit!" in the window
# and on standard output, exit code 1 after a key, no PIM.CFG.
#   intro_wine_test.sh VUNT.EXE NATIVE_BUILD
set -u
exe=$(realpath "$1")
native=$(realpath "$2")
. "$(dirname "$0")/wine_lib.sh"
begin_window_test
trap 'end_wine; stop_xvfb; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
unset PIM_TEXT PIM_HOST
shoot() { timeout 10 import -window "$1" "$work/shot.png" 2>/dev/null; }
printf "$NOSOUND_CFG" >"$work/nosound.cfg"
native_closing "$native" "$work/native"

# --- "No Sound", the intro, the closing text ---
dir="$work/run"
mkdir -p "$dir"
"$native/tools/assets/make_assets" "$dir" >/dev/null
wine_start "$dir" "$exe"
id=$(settled_window VUNT) || { echo "FAILED: no window"; cat "$dir/err"; exit 1; }
check "the window opens in text mode at 720x540" wait_for 20 window_size_is "$id" 720x540
sleep 1
shoot "$id"
check "the set-up screen is drawn (blue title area)" [ "$(pixel "$work/shot.png" 4 4)" = "0,0,170" ]
focus_window "$id"
for _ in $(seq 12); do xdotool key Down; sleep 0.05; done
xdotool key Return
check "PIM.CFG holds No Sound (28 bytes)" wait_for 10 cmp -s "$dir/PIM.CFG" "$work/nosound.cfg"
check "the intro plays at 640x480" wait_for 20 window_size_is "$id" 640x480
closing() { xdotool getwindowname "$id" 2>/dev/null | grep -qx 'VUNT - press a key to close'; }
check "the intro plays to its closing text" wait_for 120 closing
shoot "$id"
check "the closing text is in the window (grey letters)" \
  [ "$(convert "$work/shot.png" -fill black +opaque 'rgb(170,170,170)' -format '%[fx:mean>0]' info:)" = 1 ]
focus_window "$id"
xdotool key space
check "a key ends it with exit code 0" wait_for 15 bash -c "[ \"\$(cat '$dir/rc' 2>/dev/null)\" = 0 ]"
check "standard output is byte for byte the native intro's" cmp "$dir/out" "$work/native/out"

# --- Esc on the set-up screen ---
dir="$work/esc"
mkdir -p "$dir"
"$native/tools/assets/make_assets" "$dir" >/dev/null
wine_start "$dir" "$exe"
id=$(settled_window VUNT) || { echo "FAILED: no window (Esc)"; cat "$dir/err"; exit 1; }
sleep 1
press_escape "$id"
sleep 1
shoot "$id"
check "Esc: \"User exit!\" in the window" \
  [ "$(convert "$work/shot.png" -crop 720x16+0+0 +repage -fill black +opaque 'rgb(170,170,170)' -format '%[fx:mean>0]' info:)" = 1 ]
check "Esc: the window waits for a key" [ ! -s "$dir/rc" ]
xdotool key space
check "Esc: a key ends it with exit code 1" wait_for 15 bash -c "[ \"\$(cat '$dir/rc' 2>/dev/null)\" = 1 ]"
check "Esc: standard output is \"User exit!\"" [ "$(cat "$dir/out")" = "User exit!" ]
check "Esc: no PIM.CFG written" test ! -e "$dir/PIM.CFG"
finish
