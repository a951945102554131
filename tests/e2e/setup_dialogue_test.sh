#!/usr/bin/env bash
# The sound set-up dialogue of a built program, in a real terminal (tmux).
#
#   setup_dialogue_test.sh BINARY [ASSET_DIR]
#
# BINARY runs in a fresh directory with no PIM.CFG (the files of ASSET_DIR, if
# given, are copied there first), so it opens the set-up screen. Checked: the title
# on row 1, Esc ends with "User exit!", exit code 1, no PIM.CFG and the terminal
# back in its normal mode (also after Ctrl+C, which acts as Esc, and after SIGTERM);
# choosing "No Sound" writes 5,1,-1,-1,-1,44100,0.
# The environment is passed on (set the host choice there if the program needs it).
set -u

binary=$(realpath "${1:?usage: $0 BINARY [ASSET_DIR]}")
assets=${2:-}
. "$(dirname "$0")/check_lib.sh"
session="pim_setup_$$"
work=$(mktemp -d)
# Every tmux call goes to a server of this test's own, on a socket in its own
# directory, with no configuration file: a tmux the user (or another test) runs
# is never joined, and the server takes its environment from this script.
socket="$work/tmux.socket"
unset TMUX TMUX_PANE
tmux() { command tmux -S "$socket" -f /dev/null "$@"; }
export socket
export -f tmux
trap 'tmux kill-server 2>/dev/null; rm -rf "$work"' EXIT

on_check_failed() { tmux capture-pane -p -t "$session" 2>/dev/null | sed 's/^/  | /'; }

# Starts the program in its own directory in an 100x30 terminal.
start() {  # start DIR
  local dir=$1
  mkdir -p "$dir"
  [[ -n "$assets" ]] && cp "$assets"/* "$dir"/ 2>/dev/null
  tmux kill-session -t "$session" 2>/dev/null
  tmux new-session -d -s "$session" -x 100 -y 30 \
    "cd '$dir' && '$binary'; echo \$? > '$dir/exit.txt'; stty -a > '$dir/stty.txt'; sleep 60"
}

row() { tmux capture-pane -p -t "$session" | sed -n "${1}p"; }
title_shown() { [[ "$(row 1)" == *"MIDAS Sound System v0.7.b1 configuration"* ]]; }
title_centred() { [[ "$(row 1)" == "                   MIDAS Sound System v0.7.b1 configuration"* ]]; }
list_shown() { [[ "$(row 5)" == *"Select Sound Card"* ]] && tmux capture-pane -p -t "$session" | grep -q "No Sound"; }

# Esc at the card list.
dir="$work/esc"
start "$dir"
check "dialogue appears" wait_for 10 title_shown
check "title centred on row 1" title_centred
check "card list shown" list_shown
tmux send-keys -t "$session" Escape
check "program ends after Esc" wait_for 10 test -s "$dir/exit.txt"
check "exit code 1" test "$(cat "$dir/exit.txt" 2>/dev/null)" = 1
check "prints User exit!" bash -c "tmux capture-pane -p -t '$session' | grep -qx 'User exit!'"
check "no PIM.CFG written" test ! -e "$dir/PIM.CFG"
check "terminal restored (icanon echo)" bash -c "grep -qw icanon '$dir/stty.txt' && grep -q ' echo ' '$dir/stty.txt'"

# Ctrl+C in the dialogue leaves as Esc does.
dir="$work/ctrlc"
start "$dir"
check "dialogue appears for Ctrl+C" wait_for 10 title_shown
tmux send-keys -t "$session" Down C-c
check "Ctrl+C: exit code 1" wait_for 10 bash -c "test \"\$(cat '$dir/exit.txt' 2>/dev/null)\" = 1"
check "Ctrl+C: no PIM.CFG written" test ! -e "$dir/PIM.CFG"

# Terminated from outside: the terminal is still given back.
dir="$work/term"
start "$dir"
check "dialogue appears for SIGTERM" wait_for 10 title_shown
shell=$(tmux display -p -t "$session" '#{pane_pid}')
program=$(pgrep -P "$shell" | head -1)
[[ -n "$program" ]] && kill -TERM "$program"
check "SIGTERM: program ends" wait_for 10 test -s "$dir/stty.txt"
check "SIGTERM: terminal restored" bash -c "grep -qw icanon '$dir/stty.txt' && grep -q ' echo ' '$dir/stty.txt'"

# "No Sound": the last entry, whatever the bar started on.
dir="$work/nosound"
start "$dir"
check "dialogue appears again" wait_for 10 title_shown
for _ in $(seq 12); do tmux send-keys -t "$session" Down; done
tmux send-keys -t "$session" Enter
check "PIM.CFG written" wait_for 10 bash -c "test \"\$(stat -c %s '$dir/PIM.CFG' 2>/dev/null)\" = 28"
check "PIM.CFG holds 5,1,-1,-1,-1,44100,0" \
  test "$(od -An -td4 -v "$dir/PIM.CFG" 2>/dev/null | xargs)" = "5 1 -1 -1 -1 44100 0"
tmux kill-session -t "$session" 2>/dev/null

finish
