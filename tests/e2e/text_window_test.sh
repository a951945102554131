#!/usr/bin/env bash
# The intro started with no terminal (as from a desktop menu) under Xvfb: the sound
# set-up screen is in the window, xdotool picks "No Sound", the intro plays, the
# closing message shows in the window until a key is pressed, and standard output
# holds exactly the closing message. Esc in the set-up screen: "User exit!" in the
# window, exit code 1, no PIM.CFG.
#   text_window_test.sh PIM MAKE_ASSETS
set -u
pim=$(realpath "$1")
make_assets=$(realpath "$2")
. "$(dirname "$0")/xvfb_lib.sh"
begin_window_test
export SDL_AUDIODRIVER=dummy
unset PIM_TEXT PIM_HOST

# start DIR: the program with no terminal at all, its own session, output to files.
start() {
  (cd "$1" && setsid "$pim" </dev/null >"$1/out" 2>"$1/err"; echo $? >"$1/rc") &
}
shoot() { timeout 10 import -window "$1" "$work/shot.png" 2>/dev/null; }
# Pixels of a colour inside a region of the last shot.
count_colour() {  # count_colour GEOMETRY R,G,B
  convert "$work/shot.png" -crop "$1" +repage -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# --- "No Sound", the intro, the closing message ---
dir="$work/run"
mkdir -p "$dir"
"$make_assets" "$dir" >/dev/null || exit 1
start "$dir"
id=$(settled_window VUNT) || { echo "FAILED: no window"; cat "$dir/err"; exit 1; }
check "the window opens in text mode at 720x540" wait_for 10 window_size_is "$id" 720x540
sleep 1
shoot "$id"
check "the set-up screen is drawn (blue title area)" [ "$(pixel "$work/shot.png" 4 4)" = "0,0,170" ]
check "the title's letters are there (on the first row)" [ "$(count_colour 720x16+0+0 0,0,170)" -lt 11000 ]
focus_window "$id"
for _ in $(seq 12); do xdotool key Down; sleep 0.05; done
xdotool key Return
printf '\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$work/nosound.cfg"
check "PIM.CFG holds No Sound" wait_for 10 cmp -s "$dir/PIM.CFG" "$work/nosound.cfg"
check "the intro plays at 640x480" wait_for 15 window_size_is "$id" 640x480
sleep 3
focus_window "$id"
xdotool key Escape
check "back in text mode at 720x540" wait_for 10 window_size_is "$id" 720x540
sleep 0.5
shoot "$id"
check "the closing message is on the window's top rows" [ "$(count_colour 720x48+0+0 170,170,170)" -gt 300 ]
check "and nothing below it" [ "$(count_colour 720x448+0+88 170,170,170)" = 0 ]
check "the window waits to be read" [ ! -s "$dir/rc" ]
check "its title says that a key closes it" bash -c "xdotool getwindowname '$id' | grep -qx 'VUNT - press a key to close'"
focus_window "$id"
xdotool key space
check "a key ends the program" wait_for 10 test -s "$dir/rc"
check "exit code 0" [ "$(cat "$dir/rc" 2>/dev/null)" = 0 ]
[ "$(cat "$dir/rc" 2>/dev/null)" = 0 ] || echo "  exit code: $(cat "$dir/rc" 2>/dev/null)"
printf 'Om 5 Minuter Kommer Str\xf6mmen Tillbaka...\n[L\xe4s 5 timmar]...\nDAVEVAR - [Blorvak]\n' >"$work/expected"
check "standard output holds exactly the closing message" cmp -s "$dir/out" "$work/expected"
[ -s "$dir/err" ] && sed 's/^/  stderr| /' "$dir/err"

# --- Esc in the set-up screen ---
# With ALSA and no sound card, whose complaints on standard error must not land on
# the set-up screen nor beside "User exit!".
dir="$work/esc"
mkdir -p "$dir"
"$make_assets" "$dir" >/dev/null || exit 1
SDL_AUDIODRIVER=alsa start "$dir"
id=$(settled_window VUNT) || { echo "FAILED: no window (Esc)"; exit 1; }
sleep 1.5
focus_window "$id"
xdotool key Escape
sleep 1
shoot "$id"
# The window shows the 400 rows of text mode 4:3 on 540: a character row is 21.6
# pixels high, and the blinking cursor's underline ends row 1 (y 22 to 43).
check "Esc: \"User exit!\" on the first row" [ "$(count_colour 720x22+0+0 170,170,170)" -gt 50 ]
check "Esc: below it at most the cursor's underline" [ "$(count_colour 720x22+0+22 170,170,170)" -le 27 ]
check "Esc: the rest of the screen is empty" [ "$(count_colour 720x496+0+44 170,170,170)" = 0 ]
check "Esc: the window waits" [ ! -s "$dir/rc" ]
xdotool click --window "$id" 1
check "Esc: a click closes it" wait_for 10 test -s "$dir/rc"
check "Esc: exit code 1" [ "$(cat "$dir/rc" 2>/dev/null)" = 1 ]
check "Esc: no PIM.CFG" [ ! -e "$dir/PIM.CFG" ]
check "Esc: standard output is \"User exit!\"" [ "$(cat "$dir/out")" = "User exit!" ]


# A damaged PIM.CFG: the kit's own error line (standard error) stays readable in the
# window, as DOS showed it, and still reaches standard error.
dir="$work/badcfg"
mkdir -p "$dir"
"$make_assets" "$dir" >/dev/null || exit 1
printf '\x05\0\0' >"$dir/PIM.CFG"
start "$dir"
id=$(settled_window 'VUNT - press a key to close') || { echo "FAILED: no window (bad PIM.CFG)"; exit 1; }
sleep 1.5
shoot "$id"
check "bad PIM.CFG: the error is on the window's first row" [ "$(count_colour 720x16+0+0 170,170,170)" -gt 100 ]
check "bad PIM.CFG: the window waits" [ ! -s "$dir/rc" ]
focus_window "$id"
xdotool key space
check "bad PIM.CFG: a key ends it with exit code 255" wait_for 10 bash -c "[ \"\$(cat '$dir/rc' 2>/dev/null)\" = 255 ]"
check "bad PIM.CFG: the error on standard error" grep -q "^MIDAS Error: " "$dir/err"

# A chosen font that cannot be used and no terminal: a message naming the file, and
# nothing after it that speaks of a terminal or a sound device; never a blank window.
# A FIFO given as the font is refused at once.
mkfifo "$work/fifo"
for font in /nonexistent/font.psf.gz "$work/fifo"; do
  dir="$work/nofont"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$make_assets" "$dir" >/dev/null || exit 1
  (cd "$dir" && PIM_FONT=$font setsid "$pim" </dev/null >"$dir/out" 2>"$dir/err"; echo $? >"$dir/rc") &
  check "font $font: the program ends" wait_for 20 test -s "$dir/rc"
  check "font $font: exit code 3" [ "$(cat "$dir/rc" 2>/dev/null)" = 3 ]
  check "font $font: the message names the file" grep -q "cannot use the text-mode font $font" "$dir/err"
  check "font $font: nothing misleading follows" bash -c "! grep -qE 'not a terminal|Device is not available' '$dir/err'"
  check "font $font: no window was shown" [ -z "$(xdotool search --onlyvisible --name '^VUNT$' 2>/dev/null)" ]
done
finish
