#!/usr/bin/env bash
# make install's script into a temporary prefix: valid desktop entries, the icons at
# their sizes; the intro entry's command started as a desktop starts it (no
# terminal) under Xvfb shows the set-up screen in the window and plays in the
# user's own directory; uninstalling leaves nothing behind; a prefix that cannot be
# written gets a clear message and no files.
#   install_test.sh SOURCE_DIR BUILD_DIR INSTALL_SH PIM GALLERY MAKE_ASSETS MAKE_GALLERY_ASSETS MAKE_ICONS
set -u
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
install_sh=$(realpath "$3")
shift 3
tools=()
for t in "$@"; do tools+=("$(realpath "$t")"); done
. "$(dirname "$0")/xvfb_lib.sh"
begin_window_test
export HOME="$work/home" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy
unset PIM_TEXT PIM_HOST
mkdir -p "$HOME" "$work/prefix"
prefix="$work/prefix"


check "install succeeds" sh "$install_sh" install "$prefix" "${tools[@]}"
for entry in vunt vunt-gallery; do
  check "$entry.desktop is valid" desktop-file-validate "$prefix/share/applications/$entry.desktop"
done
for size in 48 128 256; do
  check "icon at ${size}x${size}" [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/vunt.png" 2>/dev/null)" = "${size}x${size}" ]
done

# The entry's command, started the way a desktop starts it.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/vunt.desktop" | tr -d '"')
(setsid sh -c "$exec_line" </dev/null >"$work/out" 2>"$work/err"; echo $? >"$work/rc") &
id=$(settled_window VUNT) || { echo "FAILED: no window"; cat "$work/err"; exit 1; }
check "the window opens in text mode" wait_for 10 window_size_is "$id" 720x540
sleep 1
timeout 10 import -window "$id" "$work/shot.png" 2>/dev/null
check "the set-up screen is in the window" [ "$(pixel "$work/shot.png" 4 4)" = "0,0,170" ]
check "the user's directory has the music and picture" test -f "$XDG_DATA_HOME/vunt/VUNT.XM" -a -f "$XDG_DATA_HOME/vunt/ZOK.PCX"
focus_window "$id"
for _ in $(seq 12); do xdotool key Down; sleep 0.05; done
xdotool key Return
check "PIM.CFG is written in the user's directory" wait_for 10 test -s "$XDG_DATA_HOME/vunt/PIM.CFG"
check "the intro plays" wait_for 15 window_size_is "$id" 640x480
sleep 1
xdotool key Escape
check "the closing message waits in the window" wait_for 10 window_size_is "$id" 720x540
# At once, as an impatient reader would: a key typed once text mode is back counts,
# also while the program is still on its way to its wait.
focus_window "$id"
xdotool key space
check "a key ends it, exit code 0" wait_for 10 bash -c "[ \"\$(cat '$work/rc' 2>/dev/null)\" = 0 ]"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || { echo "exit code: $(cat "$work/rc" 2>/dev/null || echo none)"; cat "$work/err"; }

# Uninstalled from a shell without the desktop's XDG_DATA_HOME: the message names
# the folder the launcher really used.
check "uninstall succeeds" bash -c "env -u XDG_DATA_HOME sh '$install_sh' uninstall '$prefix' >'$work/said'"
check "it names the folder the settings are kept in" grep -qF "your settings in $XDG_DATA_HOME/vunt are kept" "$work/said"
check "nothing is left in the prefix" [ -z "$(find "$prefix" -mindepth 1)" ]
check "the user's settings stay" test -s "$XDG_DATA_HOME/vunt/PIM.CFG"

# make install's two parts (the programs, then the library) and make uninstall: no
# file and no folder either of them made is left.
both="$work/both"
sh "$install_sh" install "$both" "${tools[@]}" >/dev/null &&
  cmake --install "$build_dir" --prefix "$both" --component library >/dev/null
check "make install's two parts" test -f "$both/lib/vunt/vunt" -a -d "$both/lib/cmake/vunt"
check "make uninstall takes both away" make -s -C "$source_dir" uninstall PREFIX="$both"
check "no folder is left in the prefix" [ -z "$(find "$both" -mindepth 1 2>/dev/null)" ]

# A prefix that cannot be made (a file is in the way).
touch "$work/file"
sh "$install_sh" install "$work/file/prefix" "${tools[@]}" 2>"$work/err"
rc=$?
check "unwritable prefix: failure" [ "$rc" -ne 0 ]
check "unwritable prefix: a clear message" grep -q "nothing was installed" "$work/err"
check "unwritable prefix: no files" [ ! -e "$work/file/prefix" ]
finish
