#!/bin/sh
# The settings file cut to half its length after a day of push-ups (the endurance test and five sets):
# the next start tells once, in an alert, what came back and where the damaged bytes are kept, and the
# list, the workout and the statistics show what still held it. Three data folders: the file's last good
# copy reads (everything comes back); the copy is cut as well (the progress comes back from the
# app-group container the watch application shares); the group's file is cut too (the progress starts
# again with the endurance test). The damaged file is kept byte for byte, and the start after that
# reads the restored file without a word.
#
#   damaged-settings.sh PROGRAM WORKFOLDER
set -eu
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export TZ=Europe/Berlin LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES 2>/dev/null || true

# run DATA LINE...: the program, headless, on that data folder, with the lines as its script.
run() {
  data=$1
  shift
  printf '%s\n' "$@" | (cd "$work" && TREVANOLIX_DATA_DIR="$data" "$program" --headless --now "2014-03-03 10:00" 2>>"$work/log.txt")
}
cut_in_half() { truncate -s $(( $(wc -c <"$1") / 2 )) "$1"; }

for case in copy group nothing; do
  data=$work/$case
  mkdir -p "$data"
  run "$data" "tap Push-ups" "tap Start" "swipe left" "swipe left" "swipe left" "swipe left" "tap Begin" "type 45" \
    "tap Done" "tap No" "tap Start" \
    "tap-at 160 384" "tap Done" "tap Stop" "tap-at 160 384" "tap Done" "tap Stop" "tap-at 160 384" "tap Done" "tap Stop" \
    "tap-at 160 384" "tap Done" "tap Stop" "tap-at 160 384" "tap Done" "expect Well done!" "tap-at 160 486" \
    "expect Week 1 · Day 2" >/dev/null

  settings=$data/Preferences/com.trevanolix.Trevanolix.plist
  group=$data/Groups/group.TrevanolixWatch/Library/Preferences/group.TrevanolixWatch.plist
  cut_in_half "$settings"
  cp "$settings" "$work/$case.damaged"
  case $case in
    copy)
      told="restored from its last good copy, $settings.last-good."
      day="Week 1 · Day 2"
      workout="expect-not Tips" ;;
    group)
      cut_in_half "$settings.last-good"
      told="restored from the copy shared with the watch app, $group;"
      day="Week 1 · Day 2"
      workout="expect-not Tips" ;;
    nothing)
      cut_in_half "$settings.last-good"
      cut_in_half "$group"
      told="Your progress starts again from the beginning."
      day="Week 1 · Day 1"
      workout="expect Tips" ;;
  esac

  if ! run "$data" "wait 1" "expect Settings file damaged" "expect $told" \
      "expect The damaged file is kept at $settings.corrupt." "shot $case-told.png" "tap OK" \
      "expect $day" "tap Push-ups" "tap Statistics" "expect Total: 76 reps" "tap Back" \
      "tap Push-ups" "tap Start" "$workout" >/dev/null; then
    echo "$case: the start after the damage does not show what it should"
    exit 1
  fi
  cmp "$settings.corrupt" "$work/$case.damaged" || { echo "$case: the damaged file is not kept whole"; exit 1; }
  if ! run "$data" "wait 1" "expect-not Settings file damaged" "expect $day" >/dev/null; then
    echo "$case: the start after that does not read the restored file as it is"
    exit 1
  fi
  [ ! -e "$settings.corrupt.1" ] || { echo "$case: the restored file was taken for damaged"; exit 1; }
done
