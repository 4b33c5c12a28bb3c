#!/bin/sh
# make install's script into a fresh prefix: the program runs from there, the desktop entry takes the
# login's URL scheme; uninstall leaves nothing of it.
#
#   install.sh BUILD_DIR WORKFOLDER
set -eu
build=$1
work=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
prefix="$work/prefix"
sh "$here/scripts/install.sh" install "$prefix" "$build"

entry="$prefix/share/applications/trevanolix.desktop"
grep -qx 'MimeType=x-scheme-handler/sn4871203;' "$entry" || { echo "the entry takes no login scheme:"; cat "$entry"; exit 1; }
grep -qx "Exec=\"$prefix/bin/trevanolix\" %u" "$entry" || { echo "the entry starts no program:"; cat "$entry"; exit 1; }
[ -s "$prefix/share/icons/hicolor/256x256/apps/trevanolix.png" ] || { echo "no icon"; exit 1; }
# The installed program finds its bundle beside itself.
"$prefix/bin/trevanolix" --help | grep -q 'Usage:' || { echo "the installed program does not run"; exit 1; }
[ -f "$prefix/lib/trevanolix/resources/Info.plist" ] || { echo "no bundle"; exit 1; }

sh "$here/scripts/install.sh" uninstall "$prefix"
left=$(find "$prefix" -type f -o -type l)
if [ -n "$left" ]; then
  echo "uninstall left: $left"
  exit 1
fi
echo "installed and removed"
