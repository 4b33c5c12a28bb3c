#!/bin/sh
# Installs the built program for the user, or removes it again (make install / make uninstall).
#
#   install.sh install PREFIX BUILD_DIR    the program, stripped, and its bundle in PREFIX/lib/trevanolix,
#                                          a link PREFIX/bin/trevanolix, its debug information in
#                                          PREFIX/lib/debug/.build-id/ (scripts/split-debug.sh), the
#                                          desktop entry (which also takes the social network's login
#                                          return, its URL scheme) and the icons
#   install.sh uninstall PREFIX            removes what install put there, and the folders it made when
#                                          nothing else is in them
#
# The desktop entry's names, comments and keywords come from the bundle's texts (the desktop_* keys of
# resources/<language>.lproj/Localizable.strings). The desktop database is refreshed when
# update-desktop-database exists; a database left with no entry at all is removed.
set -eu
action=$1
prefix=$2
here=$(cd "$(dirname "$0")/.." && pwd)

lib="$prefix/lib/trevanolix"
bin="$prefix/bin/trevanolix"
debug="$prefix/lib/debug"
applications="$prefix/share/applications"
entry="$applications/trevanolix.desktop"
icons="$prefix/share/icons/hicolor"
# The icons: resources/desktop/<file> goes to $icons/<folder>/apps/<name>.
icon_files="trevanolix-48.png:48x48:trevanolix.png trevanolix-128.png:128x128:trevanolix.png
trevanolix-256.png:256x256:trevanolix.png trevanolix.svg:scalable:trevanolix.svg"

refresh() {
  if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$applications" ]; then
    update-desktop-database -q "$applications" || true
  fi
  # A cache that lists no program is what the refresh leaves after the last entry went.
  cache="$applications/mimeinfo.cache"
  if [ -f "$cache" ] && ! grep -qv -e '^\[MIME Cache\]$' -e '^$' "$cache"; then
    rm -f "$cache"
  fi
}

# The value of KEY in the texts of language folder LPROJ; empty when it has none.
text() {
  sed -n "s/^\"$2\" = \"\\(.*\\)\";\$/\\1/p" "$here/resources/$1/Localizable.strings" | head -n 1
}

# Lines KEY=value and KEY[language]=value of the desktop_* text NAME, for every language that has it.
localized() {
  echo "$1=$(text en.lproj "$2")"
  for folder in "$here"/resources/*.lproj; do
    language=$(basename "$folder" .lproj)
    [ "$language" = en ] && continue
    value=$(text "$language.lproj" "$2")
    [ -n "$value" ] && echo "$1[$language]=$value"
  done
}

# Removes FOLDER and its parents up to the prefix, as long as they are empty.
prune() {
  folder=$1
  while [ "$folder" != "$prefix" ] && [ "${folder#"$prefix"/}" != "$folder" ] && rmdir "$folder" 2>/dev/null; do
    folder=$(dirname "$folder")
  done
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
  mkdir -p "$lib" "$prefix/bin" "$applications"
  rm -rf "$lib/resources"
  sh "$here/scripts/split-debug.sh" "$build/trevanolix" "$lib/trevanolix" "$debug" >/dev/null
  cp -R "$build/resources" "$lib/resources"
  ln -sf "$lib/trevanolix" "$bin"
  for icon in $icon_files; do
    source=${icon%%:*}
    rest=${icon#*:}
    mkdir -p "$icons/${rest%%:*}/apps"
    cp "$here/resources/desktop/$source" "$icons/${rest%%:*}/apps/${rest#*:}"
  done
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    localized Name desktop_name
    localized Comment desktop_comment
    localized Keywords desktop_keywords
    echo "Exec=\"$bin\" %u"
    echo "Icon=trevanolix"
    echo "Terminal=false"
    echo "Categories=Utility;"
    echo "MimeType=x-scheme-handler/sn$app_id;"
  } > "$entry"
  refresh
  echo "installed: $bin (desktop entry $entry)"
  ;;
uninstall)
  # The debug file is named by the installed program's build id.
  if [ -f "$lib/trevanolix" ]; then
    id=$(readelf --notes "$lib/trevanolix" | sed -n 's/^[[:space:]]*Build ID: \([0-9a-f]*\)$/\1/p' | head -n 1)
    if [ -n "$id" ]; then
      rm -f "$debug/.build-id/$(printf '%s' "$id" | cut -c1-2)/$(printf '%s' "$id" | cut -c3-).debug"
      prune "$debug/.build-id/$(printf '%s' "$id" | cut -c1-2)"
    fi
  fi
  rm -rf "$lib"
  rm -f "$bin" "$entry"
  for icon in $icon_files; do
    rest=${icon#*:}
    rm -f "$icons/${rest%%:*}/apps/${rest#*:}"
    prune "$icons/${rest%%:*}/apps"
  done
  refresh
  prune "$applications"
  prune "$prefix/bin"
  prune "$prefix/lib"
  echo "removed Trevanolix from $prefix"
  ;;
*)
  echo "usage: install.sh install PREFIX BUILD_DIR | uninstall PREFIX" >&2
  exit 2
  ;;
esac
