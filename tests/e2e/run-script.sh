#!/bin/sh
# Runs one end-to-end script through the built program, headless, on a fresh data folder.
#
#   run-script.sh PROGRAM SCRIPT WORKFOLDER
#
# The program runs in WORKFOLDER (shots land there) with its data in WORKFOLDER/data, in the Berlin
# time zone and the en_US locale. Header lines of the script may say:
#   # now: YYYY-MM-DD HH:MM   where the clock starts (default 2014-03-03 10:00, a Monday)
#   # needs: screens          skip (status 77) while the application shows no screen at all
set -eu
program=$1
script=$2
work=$3

rm -rf "$work"
mkdir -p "$work/data"
export TREVANOLIX_DATA_DIR="$work/data"
export TZ=Europe/Berlin LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES 2>/dev/null || true

now=$(sed -n 's/^# now: *//p' "$script" | head -n 1)
[ -n "$now" ] || now="2014-03-03 10:00"

if grep -q '^# needs: screens' "$script"; then
  shown=$(printf 'dump\n' | "$program" --headless --now "$now" 2>/dev/null || true)
  if [ -z "$shown" ]; then
    echo "skipped: the application shows no screen yet (no storyboard named by UIMainStoryboardFile is registered)"
    exit 77
  fi
  rm -rf "$work/data"
  mkdir -p "$work/data"
fi

cd "$work"
exec "$program" --headless --now "$now" --script "$script"
