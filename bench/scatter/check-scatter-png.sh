#!/bin/sh
# Runs scatter-png on a small file (its picture compared with tests/data/bench/scatter-small.png) and on a
# malformed one, which must fail with a message naming the line.
#
#   check-scatter-png.sh SCATTER-PNG COMPARE-PNG WORKFOLDER
set -eu
program=$1
compare=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

printf '1 10\n2 14\n3 12\n\n4 18\n5 17\n6 21\n7 25\n8 22\n' >"$work/small.txt"
"$program" "$work/small.txt" "$work/small.png"
"$compare" "$work/small.png" bench/scatter-small.png

printf '1 10\n2 fourteen\n' >"$work/malformed.txt"
status=0
"$program" "$work/malformed.txt" "$work/malformed.png" 2>"$work/message" || status=$?
if [ "$status" -eq 0 ]; then echo "a malformed file was accepted"; exit 1; fi
if ! grep -q 'malformed.txt:2: expected two numbers "x y"' "$work/message"; then
  echo "unclear message:"; cat "$work/message"; exit 1
fi
if [ -e "$work/malformed.png" ]; then echo "a picture was written for a malformed file"; exit 1; fi
echo "ok"
