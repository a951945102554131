#!/usr/bin/env bash
# Console output in a real terminal (tmux on its own server socket, UTF-8 locale):
# the closing message shows the code page 437 glyphs the PC drew for its bytes F6h
# and E4h; through a pipe the bytes stay as they are. With an audio library that
# complains on standard error (ALSA without a sound card), the set-up screen's title
# row stays intact and the complaints appear once the terminal is given back.
#   terminal_text_test.sh PIM MAKE_ASSETS
set -u
pim=$(realpath "$1")
make_assets=$(realpath "$2")
. "$(dirname "$0")/xvfb_lib.sh"
socket="pim_text_$$"
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT
"$make_assets" "$work" >/dev/null || exit 1
printf '\x05\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$work/PIM.CFG"

wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.2
  done
}
pane() { tmux -L "$socket" capture-pane -p -t pim; }
in_terminal() {  # in_terminal COMMAND: runs it in a fresh 100x30 tmux pane
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "$work/rc"
  tmux -L "$socket" new-session -d -s pim -x 100 -y 30 \
    "cd '$work' && export LANG=C.UTF-8 LC_ALL=C.UTF-8; $1; echo \$? >'$work/rc'; sleep 60"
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
finish
