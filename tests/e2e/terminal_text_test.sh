#!/usr/bin/env bash
# Console output in a real terminal (tmux on its own server socket, UTF-8 locale):
# the closing message shows the code page 437 glyphs the PC drew for its bytes F6h
# and E4h; through a pipe the bytes stay as they are. With an audio library that
# complains on standard error (ALSA without a sound card), the set-up screen's title
# row stays intact and the complaints appear once the terminal is given back. The
# recorder's progress bar ends before the closing message, which it shows as the
# intro does.
#   terminal_text_test.sh PIM MAKE_ASSETS RECORD
set -u
pim=$(realpath "$1")
make_assets=$(realpath "$2")
record=$(realpath "$3")
. "$(dirname "$0")/xvfb_lib.sh"
socket="pim_text_$$"
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT
"$make_assets" "$work" >/dev/null || exit 1
printf '\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$work/PIM.CFG"

pane() { tmux -L "$socket" capture-pane -p -t pim; }
in_terminal() {  # in_terminal COMMAND [COLUMNS ROWS]: runs it in a fresh tmux pane (100x30)
  tmux -L "$socket" kill-server 2>/dev/null
  wait_for 5 bash -c "! tmux -L '$socket' has-session 2>/dev/null"
  rm -f "$work/rc"
  tmux -L "$socket" new-session -d -s pim -x "${2:-100}" -y "${3:-30}" \
    "cd '$work' && export LANG=C.UTF-8 LC_ALL=C.UTF-8; $1; echo \$? >'$work/rc'; sleep 60"
  wait_for 5 tmux -L "$socket" has-session -t pim
}

# The whole intro on virtual time, its closing message in the terminal.
in_terminal "PIM_HOST=headless PIM_VIRTUAL_TIME=1 '$pim'"
check "the intro ends" wait_for 60 test -s "$work/rc"
check "exit code 0" [ "$(cat "$work/rc" 2>/dev/null)" = 0 ]
check "F6h shows as the division sign" bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -qx 'Om 5 Minuter Kommer Str÷mmen Tillbaka...'"
check "E4h shows as capital sigma" bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -qx '\[LΣs 5 timmar\]...'"

# Through a pipe: the bytes as written.
(cd "$work" && LANG=C.UTF-8 PIM_HOST=headless PIM_VIRTUAL_TIME=1 "$pim" | cat >"$work/piped")
printf 'Om 5 Minuter Kommer Str\xf6mmen Tillbaka...\n[L\xe4s 5 timmar]...\nDAVEVAR - [Blorvak]\n' >"$work/expected"
check "piped, the closing message byte for byte" cmp -s "$work/piped" "$work/expected"

# The recorder in a terminal: the bar's last state on a line of its own, then the
# closing message converted as the intro's own run shows it.
in_terminal "'$record' --lossless --size 160x120 out.mkv"
check "the recording ends" wait_for 240 test -s "$work/rc"
check "recorder: exit code 0" [ "$(cat "$work/rc" 2>/dev/null)" = 0 ]
check "recorder: the finished bar on its own line" bash -c \
  "tmux -L '$socket' capture-pane -p -t pim | grep -Eq '^\[#{30}\] ([0-9]+)/\1 frames .* left\$'"
check "recorder: the closing message on its own lines, F6h as the division sign" bash -c \
  "tmux -L '$socket' capture-pane -p -t pim | grep -qx 'Om 5 Minuter Kommer Str÷mmen Tillbaka...'"
check "recorder: E4h as capital sigma" bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -qx '\[LΣs 5 timmar\]...'"

# The set-up screen with ALSA and no sound card: its complaints must not paint over it.
start_xvfb || exit 1
rm -f "$work/PIM.CFG"
in_terminal "DISPLAY=$DISPLAY SDL_AUDIODRIVER=alsa PIM_HOST=sdl '$pim'"
title="                   MIDAS Sound System v0.7.b1 configuration"
check "the set-up screen appears" wait_for 20 bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -q 'No Sound'"
sleep 2
check "the title row is intact" [ "$(pane | sed -n 1p)" = "$title" ]
check "nothing else on the title's rows" [ -z "$(pane | sed -n '3,4p' | tr -d ' ')" ]
tmux -L "$socket" send-keys -t pim Escape
check "Esc ends the set-up" wait_for 10 test -s "$work/rc"
check "\"User exit!\" in the terminal" bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -qx 'User exit!'"

# No font for the window: text mode stays in the terminal, after a message naming
# the file and its package.
rm -f "$work/PIM.CFG"
in_terminal "DISPLAY=$DISPLAY SDL_AUDIODRIVER=dummy PIM_HOST=sdl PIM_TEXT=window PIM_FONT=/nonexistent/font.psf.gz '$pim' 2>'$work/err'"
check "no font: the set-up screen is in the terminal" wait_for 20 bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -q 'No Sound'"
check "no font: the message names the file" grep -q "/nonexistent/font.psf.gz" "$work/err"
check "no font: no window" [ -z "$(xdotool search --onlyvisible --name '^VUNT$' 2>/dev/null)" ]
tmux -L "$socket" send-keys -t pim Escape
wait_for 10 test -s "$work/rc"

# A terminal smaller than 80x25: the window shows text mode, with a note.
in_terminal "DISPLAY=$DISPLAY SDL_AUDIODRIVER=dummy PIM_HOST=sdl '$pim'" 60 20
check "small terminal: a one-line note" wait_for 10 bash -c "tmux -L '$socket' capture-pane -p -t pim | grep -q '60x20 characters (80x25 are needed)'"
check "small terminal: the window shows text mode" wait_for 10 bash -c \
  "xdotool search --onlyvisible --name '^VUNT\$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: 720x540'"
tmux -L "$socket" kill-server 2>/dev/null
finish
