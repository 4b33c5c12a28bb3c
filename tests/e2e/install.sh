#!/bin/sh
# make install's script into a fresh prefix, once with update-desktop-database on the PATH (the path most
# desktops take) and once without it:
#  - the program runs from there and carries no debug information; that lies in
#    lib/debug/.build-id/<byte>/<bytes>.debug, found by the program's build id;
#  - the desktop entry takes the login's URL scheme, names the program in every language of the bundle
#    and passes desktop-file-validate; each icon has the size of its folder;
#  - a crash of the installed program leaves a crash record whose frames the crash-reporting kit names
#    from the debug file, the program's local functions among them (with the debug file moved away, it
#    cannot name those);
#  - uninstall leaves the prefix as it found it: empty (no desktop database either).
#
#   install.sh BUILD_DIR WORKFOLDER CRASH_RECORD_NAMES
set -eu
build=$1
work=$2
names=$3
here=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
mkdir -p "$work"
fail() { echo "$1"; exit 1; }

# "W H" of a PNG picture, from its IHDR chunk.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# A PATH without update-desktop-database: every other program of the PATH linked into one folder.
without_database_tool() {
  mkdir -p "$work/no-database"
  for folder in $(printf '%s' "$PATH" | tr ':' ' '); do
    for tool in "$folder"/*; do
      name=$(basename "$tool")
      [ "$name" = update-desktop-database ] && continue
      [ -x "$tool" ] && [ ! -e "$work/no-database/$name" ] && ln -s "$tool" "$work/no-database/$name"
    done
  done
  echo "$work/no-database"
}

# Installs into WORKFOLDER/PREFIX-NAME with the PATH given and checks what lies there.
install_and_check() {
  prefix="$work/$1"
  path=$2
  PATH="$path" sh "$here/scripts/install.sh" install "$prefix" "$build" >/dev/null
  program="$prefix/lib/trevanolix/trevanolix"

  # The installed program: no debug information, no symbol table; its build id names its debug file.
  sections=$(readelf -SW "$program" 2>/dev/null)
  if printf '%s\n' "$sections" | grep -qE '\.(debug_[a-z]+|symtab) '; then fail "$1: the installed program carries debug information"; fi
  id=$(readelf --notes "$program" | sed -n 's/^[[:space:]]*Build ID: \([0-9a-f]*\)$/\1/p' | head -n 1)
  debug_file="$prefix/lib/debug/.build-id/$(printf '%s' "$id" | cut -c1-2)/$(printf '%s' "$id" | cut -c3-).debug"
  [ -s "$debug_file" ] || fail "$1: no debug file $debug_file"
  readelf -SW "$debug_file" 2>/dev/null | grep -q '\.symtab ' || fail "$1: the debug file holds no symbol table"
  "$prefix/bin/trevanolix" --help | grep -q 'Usage:' || fail "$1: the installed program does not run"
  [ -f "$prefix/lib/trevanolix/resources/Info.plist" ] || fail "$1: no bundle"
  [ ! -e "$prefix/lib/trevanolix/resources/desktop" ] || fail "$1: the desktop's icons are in the bundle"

  entry="$prefix/share/applications/trevanolix.desktop"
  for line in 'MimeType=x-scheme-handler/sn4871203;' "Exec=\"$prefix/bin/trevanolix\" %u" 'Icon=trevanolix' \
      'Name=Trevanolix' 'Name[de]=Trevanolix' 'Name[ru]=Trevanolix' 'Comment=Bodyweight training coach' \
      'Comment[de]=Trainer für Übungen mit dem eigenen Körpergewicht' 'Comment[ru]=Тренер для упражнений с собственным весом'; do
    grep -qxF "$line" "$entry" || fail "$1: the entry lacks $line: $(cat "$entry")"
  done
  for key in 'Keywords' 'Keywords\[de\]' 'Keywords\[ru\]'; do
    grep -q "^$key=.*;\$" "$entry" || fail "$1: the entry has no $key: $(cat "$entry")"
  done
  if command -v desktop-file-validate >/dev/null 2>&1; then
    said=$(desktop-file-validate "$entry" 2>&1) || fail "$1: desktop-file-validate refused the entry: $said"
    [ -z "$said" ] || fail "$1: desktop-file-validate said: $said"
  fi
  for size in 48 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/trevanolix.png"
    [ "$(png_size "$icon")" = "$size $size" ] || fail "$1: $icon is $(png_size "$icon"), not $size x $size"
  done
  grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/trevanolix.svg" || fail "$1: no scalable icon"
}

uninstall_and_check() {
  prefix="$work/$1"
  PATH="$2" sh "$here/scripts/install.sh" uninstall "$prefix" >/dev/null
  left=$(find "$prefix" -mindepth 1)
  [ -z "$left" ] || fail "$1: uninstall left: $left"
}

# --- 1. With the desktop database refreshed, when the tool is there
if command -v update-desktop-database >/dev/null 2>&1; then
  install_and_check with-database "$PATH"
  grep -q 'x-scheme-handler/sn4871203=trevanolix.desktop' "$prefix/share/applications/mimeinfo.cache" \
    || fail "the desktop database does not know the login's scheme"
  database="with the desktop database"
else
  install_and_check with-database "$PATH"
  database="update-desktop-database is missing (install desktop-file-utils, see scripts/install-deps.sh)"
fi

# --- 2. A crash of the installed program, named from the debug file
data="$work/crash-data"
mkdir -p "$data"
mkfifo "$work/lines"
ASAN_OPTIONS="handle_segv=0:handle_sigbus=0:handle_abort=0:allow_user_segv_handler=1:detect_leaks=0" \
UBSAN_OPTIONS="handle_segv=0:handle_sigbus=0:handle_abort=0:halt_on_error=1" \
TSAN_OPTIONS="${TSAN_OPTIONS:-}${TSAN_OPTIONS:+:}handle_segv=0:handle_sigbus=0:handle_abort=0:allow_user_segv_handler=1" \
TREVANOLIX_DATA_DIR="$data" "$prefix/bin/trevanolix" --headless --now "2014-03-03 10:00" --script "$work/lines" \
  > "$work/crash.out" 2> "$work/crash.err" &
crashing=$!
exec 4> "$work/lines"
echo dump >&4
# Once the launch is over (its screen dumped), the kit's crash handlers are in place.
for i in $(seq 1200); do
  grep -q UIWindow "$work/crash.out" && break
  sleep 0.1
done
grep -q UIWindow "$work/crash.out" || fail "the installed program did not start: $(cat "$work/crash.err")"
kill -SEGV "$crashing"
status=0
wait "$crashing" || status=$?
exec 4>&-
[ "$status" -eq $((128 + 11)) ] || fail "the installed program did not end by its crash (status $status): $(cat "$work/crash.err")"
record=$(find "$data" -name '*.bbxrecord' | head -n 1)
[ -n "$record" ] || fail "the crash left no crash record"
"$names" "$record" > "$work/names.txt" || fail "the crash record cannot be read"
# runHeadless and runFrontend are local to the front end: only the program's symbol table names them (an
# optimised build may fold the one into the other).
grep -qE 'runHeadless|runFrontend' "$work/names.txt" || fail "the debug file named no local function of the program: $(cat "$work/names.txt")"
grep -q 'ScriptDriver' "$work/names.txt" || fail "the program's functions are not named: $(cat "$work/names.txt")"
mv "$prefix/lib/debug" "$work/debug-away"
"$names" "$record" > "$work/names-without.txt"
mv "$work/debug-away" "$prefix/lib/debug"
if grep -qE 'runHeadless|runFrontend' "$work/names-without.txt"; then fail "without the debug file the local function was named all the same"; fi
uninstall_and_check with-database "$PATH"

# --- 3. Without update-desktop-database
tools=$(without_database_tool)
install_and_check without-database "$tools"
[ ! -e "$prefix/share/applications/mimeinfo.cache" ] || fail "a desktop database was made without the tool"
uninstall_and_check without-database "$tools"

echo "installed, crashed, named and removed; $database and without it"
