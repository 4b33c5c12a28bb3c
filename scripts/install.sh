#!/bin/sh
# Installs the built program for the user, or removes it again (make install / make uninstall).
#
#   install.sh install PREFIX BUILD_DIR    the program and its bundle in PREFIX/lib/trevanolix, a link
#                                          PREFIX/bin/trevanolix, the desktop entry (which also takes the
#                                          social network's login return, its URL scheme) and the icon
#   install.sh uninstall PREFIX            removes what install put there
#
# The desktop database is refreshed when update-desktop-database exists.
set -eu
action=$1
prefix=$2
here=$(cd "$(dirname "$0")/.." && pwd)

lib="$prefix/lib/trevanolix"
bin="$prefix/bin/trevanolix"
entry="$prefix/share/applications/trevanolix.desktop"
icon="$prefix/share/icons/hicolor/256x256/apps/trevanolix.png"

refresh() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$prefix/share/applications" || true
  fi
}

case "$action" in
install)
  build=$3
  if [ ! -x "$build/trevanolix" ] || [ ! -d "$build/resources" ]; then
    echo "install: no built program in $build (make build first)" >&2
    exit 1
  fi
  # The network's application id names the URL scheme of the login's return ("sn<id>").
  app_id=$(sed -n '/<key>SocialNetworkAppID<\/key>/{n;s/.*<string>\([0-9]*\)<\/string>.*/\1/p;}' "$here/resources/Info.plist")
  if [ -z "$app_id" ]; then
    echo "install: resources/Info.plist names no SocialNetworkAppID" >&2
    exit 1
  fi
  mkdir -p "$lib" "$prefix/bin" "$(dirname "$entry")" "$(dirname "$icon")"
  rm -rf "$lib/resources"
  cp "$build/trevanolix" "$lib/trevanolix"
  cp -R "$build/resources" "$lib/resources"
  ln -sf "$lib/trevanolix" "$bin"
  cp "$here/resources/AppIcon.png" "$icon"
  cat > "$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=Trevanolix
Comment=Bodyweight training coach
Exec="$bin" %u
Icon=$icon
Terminal=false
Categories=Utility;
MimeType=x-scheme-handler/sn$app_id;
ENTRY
  refresh
  echo "installed: $bin (desktop entry $entry)"
  ;;
uninstall)
  rm -rf "$lib"
  rm -f "$bin" "$entry" "$icon"
  refresh
  echo "removed Trevanolix from $prefix"
  ;;
*)
  echo "usage: install.sh install PREFIX BUILD_DIR | uninstall PREFIX" >&2
  exit 2
  ;;
esac
