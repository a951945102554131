#!/usr/bin/env bash
# The sound set-up dialogue of a built program, in a real terminal (tmux).
#
#   setup_dialogue_test.sh BINARY [ASSET_DIR]
#
# BINARY runs in a fresh directory with no PIM.CFG (the files of ASSET_DIR, if
# given, are copied there first), so it opens the set-up screen. Checked: the title
# on row 1, Esc ends with "User exit!", exit code 1, no PIM.CFG and the terminal
# back in its normal mode (also after Ctrl+C, which acts as Esc, after SIGINT,
# SIGTERM and SIGHUP, which do too, after two signals at once, and the program ends
# when its terminal is closed);
# choosing "No Sound" writes 5,1,-1,-1,-1,44100,0.
# The environment is passed on (set the host choice there if the program needs it).
set -u

binary=$(realpath "${1:?usage: $0 BINARY [ASSET_DIR]}")
assets=${2:-}
. "$(dirname "$0")/check_lib.sh"
session=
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

# Starts the program in its own directory in an 100x30 terminal, in a session of
# its own: the earlier ones stay until the end, so that the server never quits
# between two cases (a new session could go to a server that is just quitting).
start() {  # start DIR
  local dir=$1
  mkdir -p "$dir"
  [[ -n "$assets" ]] && cp "$assets"/* "$dir"/ 2>/dev/null
  session="pim_setup_$$_$(basename "$dir")"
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

program_pid() {  # the program started in the session's shell
  local shell
  shell=$(tmux display -p -t "$session" '#{pane_pid}')
  pgrep -P "$shell" | head -1
}
terminal_restored() {  # terminal_restored DIR: the shell's line mode is back
  grep -qw icanon "$1/stty.txt" && grep -q ' echo ' "$1/stty.txt"
}

# Stopped from outside (kill -INT, SIGTERM, SIGHUP): the set-up ends as Esc ends
# it, and the terminal is given back.
for signal in INT TERM HUP; do
  dir="$work/sig$signal"
  start "$dir"
  check "dialogue appears for SIG$signal" wait_for 10 title_shown
  program=$(program_pid)
  [[ -n "$program" ]] && kill -"$signal" "$program"
  check "SIG$signal: program ends" wait_for 10 test -s "$dir/stty.txt"
  check "SIG$signal: exit code 1" test "$(cat "$dir/exit.txt" 2>/dev/null)" = 1
  check "SIG$signal: prints User exit!" bash -c "tmux capture-pane -p -t '$session' | grep -qx 'User exit!'"
  check "SIG$signal: terminal restored" terminal_restored "$dir"
  check "SIG$signal: no PIM.CFG written" test ! -e "$dir/PIM.CFG"
done

# A second signal before the first is through ends the program at once; the
# terminal is still given back.
dir="$work/twice"
start "$dir"
check "dialogue appears for two signals" wait_for 10 title_shown
program=$(program_pid)
# Both wait while the program is stopped, so the second comes as soon as the first
# is handled (two of the same kind would merge into one).
[[ -n "$program" ]] && kill -STOP "$program" && kill -TERM "$program" && kill -INT "$program" &&
  kill -CONT "$program"
check "two signals: program ends" wait_for 10 test -s "$dir/stty.txt"
check "two signals: ended at once by the signal" \
  bash -c "grep -qxE '(130|143)' '$dir/exit.txt'"
check "two signals: terminal restored" terminal_restored "$dir"
check "two signals: no PIM.CFG written" test ! -e "$dir/PIM.CFG"

# The terminal closed under it: the program ends rather than waiting for keys
# that cannot come.
dir="$work/closed"
start "$dir"
check "dialogue appears before the terminal closes" wait_for 10 title_shown
program=$(program_pid)
tmux kill-session -t "$session"
check "terminal closed: program ends" wait_for 10 bash -c "! kill -0 '${program:-0}' 2>/dev/null"
check "terminal closed: no PIM.CFG written" test ! -e "$dir/PIM.CFG"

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
