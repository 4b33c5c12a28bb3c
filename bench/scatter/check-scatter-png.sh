#!/bin/sh
# Runs scatter-png on a small file (its picture compared with tests/data/bench/scatter-small.png) and on a
# malformed one, which must fail with a message naming the line. On its way to the picture it maps no
# library that only other facilities use (JPEG, URL loading, the window, sound): the dynamic loader lists
# every library it maps (LD_DEBUG=files).
#
#   check-scatter-png.sh SCATTER-PNG COMPARE-PNG WORKFOLDER
set -eu
program=$1
compare=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

printf '1 10\n2 14\n3 12\n\n4 18\n5 17\n6 21\n7 25\n8 22\n' >"$work/small.txt"
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" "$program" "$work/small.txt" "$work/small.png"
"$compare" "$work/small.png" bench/scatter-small.png
if ! cat "$work"/loader.* | grep -q 'file=libcairo'; then
  echo "the dynamic loader listed no libraries (LD_DEBUG=files unsupported?)"; exit 1
fi
unused=$(cat "$work"/loader.* | grep -oE 'file=lib(jpeg|curl|SDL2|sndfile)[^ ]*' | sort -u || true)
if [ -n "$unused" ]; then echo "libraries the picture does not use were mapped:"; echo "$unused"; exit 1; fi

printf '1 10\n2 fourteen\n' >"$work/malformed.txt"
status=0
"$program" "$work/malformed.txt" "$work/malformed.png" 2>"$work/message" || status=$?
if [ "$status" -eq 0 ]; then echo "a malformed file was accepted"; exit 1; fi
if ! grep -q 'malformed.txt:2: expected two numbers "x y"' "$work/message"; then
  echo "unclear message:"; cat "$work/message"; exit 1
fi
if [ -e "$work/malformed.png" ]; then echo "a picture was written for a malformed file"; exit 1; fi
echo "ok"
