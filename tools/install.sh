#!/bin/sh
# Installs the intro and the gallery for the desktop, or takes them away again.
#
#   install.sh install PREFIX PIM GALLERY MAKE_ASSETS MAKE_GALLERY_ASSETS MAKE_ICONS
#   install.sh uninstall PREFIX
#
# Under PREFIX:
#   lib/vunt/        the programs, their music, picture and cursor, the list of files
#   bin/vunt, bin/vunt-gallery    launchers
#   share/applications/vunt.desktop, vunt-gallery.desktop
#   share/icons/hicolor/{48x48,128x128,256x256}/apps/vunt.png
# The launchers start the programs in ${XDG_DATA_HOME:-~/.local/share}/vunt, the
# user's own writable directory, where PIM.CFG and captures are kept; the music,
# picture and cursor are copied there on the first start (files the user put there
# are used as they are). Uninstalling leaves that directory alone: it holds the
# user's settings.
#
# Everything is made in a staging directory first; nothing is copied unless every
# target directory can be written. Every file is copied beside its final name before
# any is renamed into place, so a copy that fails (a full disk) leaves a previous
# install exactly as it was.
set -u
umask 022

fail() { echo "install: $*" >&2; exit 1; }

action=${1:-}
prefix=${2:-}
[ -n "$prefix" ] || fail "usage: install.sh install|uninstall PREFIX ..."
case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
manifest="$prefix/lib/vunt/installed-files"

uninstall() {
  [ -f "$manifest" ] || fail "nothing is installed in $prefix (no $manifest)"
  entries=$(cat "$manifest")
  # Files first, with what an interrupted install left beside them, and the list last,
  # so that an uninstall cut short can be run again; then the directories we made,
  # deepest first, if they are empty.
  printf '%s\n' "$entries" | grep -v '^f lib/vunt/installed-files$' | while IFS= read -r line; do
    case $line in f\ *) rm -f "$prefix/${line#f }" "$prefix/${line#f }.part" ;; esac
  done
  # The folders the launchers ran in, as they noted them (the desktop's
  # XDG_DATA_HOME may not be this shell's); else the one this shell would use.
  kept=""
  if [ -f "$prefix/lib/vunt/data-folders" ]; then
    while IFS= read -r dir; do
      [ -d "$dir" ] && kept="${kept:+$kept, }$dir"
    done <"$prefix/lib/vunt/data-folders"
    rm -f "$prefix/lib/vunt/data-folders"
  fi
  [ -n "$kept" ] || kept="${XDG_DATA_HOME:-$HOME/.local/share}/vunt"
  rm -f "$manifest"
  printf '%s\n' "$entries" | sed -n 's/^d //p' | sort -r | while IFS= read -r dir; do
    rmdir "$prefix/$dir" 2>/dev/null
  done
  echo "Removed VUNT from $prefix (your settings in $kept are kept)."
}

if [ "$action" = uninstall ]; then
  uninstall
  exit 0
fi
[ "$action" = install ] || fail "usage: install.sh install|uninstall PREFIX ..."
[ $# -eq 7 ] || fail "usage: install.sh install PREFIX PIM GALLERY MAKE_ASSETS MAKE_GALLERY_ASSETS MAKE_ICONS"
pim=$3 gallery=$4 make_assets=$5 make_gallery_assets=$6 make_icons=$7
for tool in "$pim" "$gallery" "$make_assets" "$make_gallery_assets" "$make_icons"; do
  [ -x "$tool" ] || fail "$tool is missing (build first)"
done

stage=$(mktemp -d) || fail "cannot make a staging directory"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/lib/vunt" "$stage/bin" "$stage/share/applications"
for size in 48 128 256; do mkdir -p "$stage/share/icons/hicolor/${size}x${size}/apps"; done

cp "$pim" "$stage/lib/vunt/vunt" && cp "$gallery" "$stage/lib/vunt/vunt-gallery" || fail "cannot copy the programs"
"$make_assets" "$stage/lib/vunt" >/dev/null || fail "cannot generate the music and picture"
"$make_gallery_assets" "$stage/lib/vunt" >/dev/null || fail "cannot generate the gallery's cursor"
"$make_icons" "$stage/lib/vunt/ZOK.PCX" "$stage" || fail "cannot draw the icons"
for size in 48 128 256; do
  mv "$stage/vunt-$size.png" "$stage/share/icons/hicolor/${size}x${size}/apps/vunt.png"
done

# An icon theme name works where the desktop looks for icons; anywhere else the
# entry names the file itself.
case "$prefix/share" in
  "$HOME/.local/share" | /usr/share | /usr/local/share) icon=vunt ;;
  *) icon="$prefix/share/icons/hicolor/256x256/apps/vunt.png" ;;
esac

launcher() {  # launcher NAME PROGRAM FILES...
  name=$1 program=$2
  shift 2
  cat >"$stage/bin/$name" <<SCRIPT
#!/bin/sh
# Starts $program in the user's own directory, where its settings and captures live.
data="\${XDG_DATA_HOME:-\$HOME/.local/share}/vunt"
mkdir -p "\$data" || { echo "$name: cannot create \$data" >&2; exit 1; }
# Noted for the uninstall, which names the folders really used (where the install
# can be written to).
used="$prefix/lib/vunt/data-folders"
grep -qxF "\$data" "\$used" 2>/dev/null || echo "\$data" >>"\$used" 2>/dev/null || :
for file in $*; do
  [ -e "\$data/\$file" ] || cp "$prefix/lib/vunt/\$file" "\$data/\$file" ||
    { echo "$name: cannot copy \$file to \$data" >&2; exit 1; }
done
cd "\$data" && exec "$prefix/lib/vunt/$program" "\$@"
SCRIPT
  chmod 755 "$stage/bin/$name"
}
launcher vunt vunt VUNT.XM ZOK.PCX
launcher vunt-gallery vunt-gallery ZOK.PCX CURSOR.PCX

# The intro is a show to watch, not a game: menus list it under Sound & Video.
cat >"$stage/share/applications/vunt.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.4
Name=VUNT
GenericName=Demo intro
Comment=A short audiovisual intro: music, a picture revealed in time with it, and streaks. Photosensitivity warning: it flashes
Exec="$prefix/bin/vunt"
Icon=$icon
Terminal=false
Categories=AudioVideo;Video;
Keywords=demo;intro;music;
ENTRY
cat >"$stage/share/applications/vunt-gallery.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.4
Name=VUNT Effects Gallery
GenericName=Effects gallery
Comment=The intro's effects library, every effect live, picked with the mouse
Exec="$prefix/bin/vunt-gallery"
Icon=$icon
Terminal=false
Categories=Graphics;Viewer;
Keywords=demo;effects;
ENTRY

# Every directory must be there or creatable, and writable, before anything is copied.
created=""
for dir in $(cd "$stage" && find . -type d | sed 's|^\./||; /^\.$/d' | sort); do
  target="$prefix/$dir"
  if [ ! -d "$target" ]; then
    mkdir -p "$target" 2>/dev/null || {
      for d in $(printf '%s\n' $created | sort -r); do rmdir "$prefix/$d" 2>/dev/null; done
      fail "cannot create $target: nothing was installed"
    }
    created="$created $dir"
  fi
  [ -w "$target" ] || {
    for d in $(printf '%s\n' $created | sort -r); do rmdir "$prefix/$d" 2>/dev/null; done
    fail "cannot write to $target: nothing was installed"
  }
done

# The new list names everything this install and every earlier one put here, so that
# uninstall can always take it all away. It travels with the files and is put in place
# first.
list="$stage/lib/vunt/installed-files"
: >"$list"
for d in $created; do echo "d $d" >>"$list"; done
[ -f "$manifest" ] && grep -E '^[df] ' "$manifest" >>"$list"
files=$(cd "$stage" && find . -type f ! -path ./lib/vunt/installed-files | sed 's|^\./||' | sort)
for file in $files; do echo "f $file" >>"$list"; done
sort -u -o "$list" "$list"
files="lib/vunt/installed-files $files"

# Copy everything beside its final name first: a full disk or an unwritable file then
# stops the install while the previous one is still whole. Only renames follow.
staged=""
take_back() {
  for file in $staged; do rm -f "$prefix/$file.part"; done
  for d in $(printf '%s\n' $created | sort -r); do rmdir "$prefix/$d" 2>/dev/null; done
}
trap 'take_back; exit 1' HUP INT TERM
for file in $files; do
  staged="$staged $file"
  cp -p "$stage/$file" "$prefix/$file.part" 2>/dev/null || {
    take_back
    fail "cannot install $prefix/$file: nothing was changed"
  }
done
trap - HUP INT TERM
for file in $files; do
  mv -f "$prefix/$file.part" "$prefix/$file" ||
    fail "cannot put $prefix/$file in place; 'install.sh uninstall $prefix' removes what is there"
done
echo "Installed VUNT in $prefix: start it from the desktop's menu or with $prefix/bin/vunt"
