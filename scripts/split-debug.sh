#!/bin/sh
# Splits a built program as Debian's debug packages do: its symbol table and debug information go to
# DEBUG_FOLDER/.build-id/<first byte>/<other bytes>.debug (lower-case hex of its build id, where
# debuggers and the crash engines look for them), and OUTPUT becomes the program stripped of both, with
# a debug link to that file. Prints the debug file's path.
#
#   split-debug.sh PROGRAM OUTPUT DEBUG_FOLDER
set -eu
program=$1
output=$2
folder=$3

id=$(readelf --notes "$program" | sed -n 's/^[[:space:]]*Build ID: \([0-9a-f]*\)$/\1/p' | head -n 1)
if [ "${#id}" -lt 4 ]; then
  echo "split-debug: $program has no build id" >&2
  exit 1
fi
dir="$folder/.build-id/$(printf '%s' "$id" | cut -c1-2)"
debug="$dir/$(printf '%s' "$id" | cut -c3-).debug"
mkdir -p "$dir"
objcopy --only-keep-debug --compress-debug-sections "$program" "$debug.new"
chmod 0644 "$debug.new"
mv "$debug.new" "$debug"
strip --strip-all -o "$output.new" "$program"
objcopy --add-gnu-debuglink="$debug" "$output.new"
mv "$output.new" "$output"
echo "$debug"
