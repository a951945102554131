#!/usr/bin/env bash
# The headless host under Wine against the native one, in virtual time: the same
# standard output, frame log and dumped frames, byte for byte; also when Esc ends
# the run early (scripted input); and a run with no standard output or error at all.
#   headless_wine_test.sh VUNT.EXE NATIVE_BUILD
set -u
exe=$(realpath "$1")
native=$(realpath "$2")
. "$(dirname "$0")/wine_lib.sh"
work=$(mktemp -d)
trap 'end_wine; rm -rf "$work"' EXIT

run_both() {  # run_both NAME ENV...: the same run natively and under Wine
  local name=$1
  shift
  for side in native wine; do
    local dir="$work/$name/$side"
    mkdir -p "$dir"
    "$native/tools/assets/make_assets" "$dir" >/dev/null
    printf "$NOSOUND_CFG" >"$dir/PIM.CFG"
    if [ $side = native ]; then
      (cd "$dir" && env PIM_HOST=headless PIM_VIRTUAL_TIME=1 "$@" "$native/src/app/vunt" >out 2>err; echo $? >rc)
    else
      (cd "$dir" && env PIM_HOST=headless PIM_VIRTUAL_TIME=1 "$@" "$PIM_WINE64" "$exe" >out 2>err; echo $? >rc)
    fi
  done
}
same() {  # same NAME FILE
  [ -s "$work/$1/native/$2" ] && cmp "$work/$1/native/$2" "$work/$1/wine/$2"
}

run_both whole PIM_FRAME_LOG=frames.log PIM_DUMP_FRAMES=1,250,600,900,1150 PIM_DUMP_DIR=.
check "whole run: exit code 0 on both" [ "$(cat "$work/whole/native/rc") $(cat "$work/whole/wine/rc")" = "0 0" ]
check "whole run: the same standard output" same whole out
check "whole run: the same frame log" same whole frames.log
check "whole run: more than 1000 frames logged" [ "$(wc -l <"$work/whole/wine/frames.log")" -gt 1000 ]
for frame in 1 250 600 900 1150; do
  check "whole run: frame $frame the same picture" same whole "frame-$frame.png"
done

run_both esc PIM_FRAME_LOG=frames.log PIM_INPUT=3000:key=esc
check "Esc: the same exit code on both" [ "$(cat "$work/esc/native/rc")" = "$(cat "$work/esc/wine/rc")" ]
check "Esc: the same standard output" cmp "$work/esc/native/out" "$work/esc/wine/out"
check "Esc: the same frame log" same esc frames.log

# Started with no standard output or error at all, as Explorer starts it: nothing
# to write to is no failure.
dir="$work/nohandles"
mkdir -p "$dir"
"$native/tools/assets/make_assets" "$dir" >/dev/null
printf "$NOSOUND_CFG" >"$dir/PIM.CFG"
(cd "$dir" && PIM_HOST=headless PIM_VIRTUAL_TIME=1 PIM_FRAME_LOG=frames.log "$PIM_WINE64" "$exe" >&- 2>&-)
check "no standard output or error: exit code 0" [ $? = 0 ]
check "no standard output or error: the whole run" cmp "$dir/frames.log" "$work/whole/native/frames.log"

# No PIM.CFG and nothing to show the set-up screen on (no window, no terminal host):
# it says so and ends, as the native one does without a terminal.
dir="$work/nocfg"
mkdir -p "$dir"
"$native/tools/assets/make_assets" "$dir" >/dev/null
(cd "$dir" && PIM_HOST=headless timeout 60 "$PIM_WINE64" "$exe" </dev/null >out 2>err; echo $? >rc)
check "no PIM.CFG, headless: exit code 255" [ "$(cat "$dir/rc")" = 255 ]
check "no PIM.CFG, headless: the reason on standard error" grep -q "set-up screen cannot be shown" "$dir/err"
finish
