#!/bin/sh
# A training database of 400 days (one trained through the program, 399 more written with the sqlite3
# shell as a year of the five exercises leaves them) with one page of garbage amid the records. The
# start opens it without a word (only the schema is read); the statistics, the first to reach the page,
# salvage it: the alert says how many days came back, as many as SQLite reads one ID at a time, and
# where the damaged file lies; the list then shows the days. On disk: the damaged file kept byte for
# byte, a fresh database that reads whole with those days; the next start says nothing more.
#
#   damaged-database.sh PROGRAM WORKFOLDER
set -eu
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/data"
export TZ=Europe/Berlin LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES 2>/dev/null || true
data=$work/data
database=$data/Documents/trevanolix.db

run() {
  printf '%s\n' "$@" | (cd "$work" && TREVANOLIX_DATA_DIR="$data" "$program" --headless --now "2014-03-03 10:00" 2>>"$work/log.txt")
}

run "tap Push-ups" "tap Start" "swipe left" "swipe left" "swipe left" "swipe left" "tap Begin" "type 45" "tap Done" "tap No" \
  "tap Start" "tap-at 160 384" "tap Done" "tap Stop" "tap-at 160 384" "tap Done" "tap Stop" "tap-at 160 384" "tap Done" \
  "tap Stop" "tap-at 160 384" "tap Done" "tap Stop" "tap-at 160 384" "tap Done" "expect Well done!" >/dev/null
sqlite3 "$database" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 399)
  INSERT INTO STATISTICS (TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS)
  SELECT i % 5, strftime('%Y-%m-%d %H:%M:%S +0000', 1393840800 + i * 86400, 'unixepoch'), i % 18,
         (10 + i % 7) || ', ' || (12 + i % 5) || ', 8, 8, ' || (15 + i % 3) FROM n"
page=$(sqlite3 "$database" "SELECT pageno FROM dbstat WHERE name = 'STATISTICS' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 2")
size=$(sqlite3 "$database" "PRAGMA page_size")
yes 'garbage!' | head -c "$size" | dd of="$database" bs="$size" seek=$((page - 1)) conv=notrunc 2>/dev/null
cp "$database" "$work/damaged.db"

# What SQLite reads of it, one ID at a time (the shell goes on after a statement that fails).
readable=$( (echo ".bail off"; i=1; while [ $i -le 400 ]; do echo "SELECT ID FROM STATISTICS WHERE ID = $i;"; i=$((i + 1)); done) |
  sqlite3 -readonly "$work/damaged.db" 2>/dev/null | grep -c .)
[ "$readable" -gt 0 ] && [ "$readable" -lt 400 ] || { echo "the damage left $readable rows of 400 readable"; exit 1; }

if ! run "wait 1" "expect-not Training database damaged" "tap Push-ups" "tap Statistics" "wait 1" \
    "expect Training database damaged" "expect $readable training days were recovered into a new database." \
    "expect The damaged file is kept at $database.corrupt." "shot told.png" "tap OK" "expect Sets:" >/dev/null; then
  echo "the statistics do not tell of the salvage and show the days"
  exit 1
fi
cmp "$database.corrupt" "$work/damaged.db" || { echo "the damaged file is not kept whole"; exit 1; }
[ "$(sqlite3 "$database" "PRAGMA integrity_check")" = ok ] || { echo "the fresh database does not read whole"; exit 1; }
kept=$(sqlite3 "$database" "SELECT COUNT(*) FROM STATISTICS")
[ "$kept" -eq "$readable" ] || { echo "the fresh database holds $kept days, not $readable"; exit 1; }

if ! run "tap Push-ups" "tap Statistics" "wait 1" "expect-not Training database damaged" "expect Sets:" >/dev/null; then
  echo "the next start does not open the fresh database as it is"
  exit 1
fi
[ ! -e "$database.corrupt.1" ] || { echo "the fresh database was taken for damaged"; exit 1; }
