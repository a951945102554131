#!/usr/bin/env bash
# make install's script on a disk with room for one install: a second install fails
# with a clear message and leaves the first exactly as it was; uninstall then takes
# everything away. Reinstalling where there is room, then uninstalling, leaves nothing.
# The small disk is a tmpfs mounted in a private mount namespace (unshare).
#   install_full_disk_test.sh INSTALL_SH PIM GALLERY MAKE_ASSETS MAKE_GALLERY_ASSETS MAKE_ICONS
set -u
if [ -z "${INSTALL_TEST_IN_NAMESPACE:-}" ]; then
  unshare -rm true 2>/dev/null || { echo "no private mount namespace here: skipped"; exit 77; }
  exec unshare -rm env INSTALL_TEST_IN_NAMESPACE=1 bash "$0" "$@"
fi
install_sh=$(realpath "$1")
shift
tools=()
for t in "$@"; do tools+=("$(realpath "$t")"); done
. "$(dirname "$0")/check_lib.sh"
work=$(mktemp -d)
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data"

snapshot() { (cd "$1" && find . -type f -exec md5sum {} + | sort -k2); }

# Room to spare: installing twice works, uninstalling leaves nothing.
check "install" sh "$install_sh" install "$work/roomy" "${tools[@]}"
check "install again" sh "$install_sh" install "$work/roomy" "${tools[@]}"
check "uninstall" sh "$install_sh" uninstall "$work/roomy"
check "nothing is left" [ -z "$(find "$work/roomy" -mindepth 1)" ]

# A disk with room for one install and half the music: a second install runs out of
# room at the latest when it copies the music.
sh "$install_sh" install "$work/measure" "${tools[@]}" >/dev/null
size=$(($(du -sk "$work/measure" | cut -f1) + $(du -sk "$work/measure/lib/vunt/VUNT.XM" | cut -f1) / 2))
mkdir "$work/disk"
mount -t tmpfs -o "size=${size}k" tmpfs "$work/disk" || { echo "cannot mount a tmpfs: skipped"; exit 77; }
prefix="$work/disk/p"
check "install on the small disk" sh "$install_sh" install "$prefix" "${tools[@]}"
before=$(snapshot "$prefix")
sh "$install_sh" install "$prefix" "${tools[@]}" >"$work/out" 2>"$work/err"
rc=$?
check "second install: failure" [ "$rc" -ne 0 ]
check "second install: says nothing was changed" grep -q "nothing was changed" "$work/err"
check "second install: the first install is as it was" [ "$(snapshot "$prefix")" = "$before" ]
check "uninstall after the failure" sh "$install_sh" uninstall "$prefix"
check "nothing is left on the small disk" [ -z "$(find "$prefix" -mindepth 1)" ]
finish
