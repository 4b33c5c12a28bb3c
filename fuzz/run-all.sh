#!/bin/sh
# Runs every fuzz target of a fuzz build side by side, each for SECONDS, at low priority, and prints
# what each did: executions, coverage (edges) and features, and whether it found anything.
#
#   run-all.sh BUILD_DIR SECONDS JOBS [NAME...]     (NAME: only those targets)
#
# Each target keeps its working corpus in BUILD_DIR/fuzz/runs/<name>/corpus (it grows from run to run)
# and its log in BUILD_DIR/fuzz/runs/<name>.log; a crashing input lands in .../<name>/artifacts/.
set -eu
build=$1
seconds=$2
jobs=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
list="$build/fuzz/targets.list"
runs="$build/fuzz/runs"
[ -f "$list" ] || { echo "run-all: no $list (build the fuzz targets first: make fuzz)" >&2; exit 2; }
mkdir -p "$runs"

selected=$(mktemp)
trap 'rm -f "$selected"' EXIT
while IFS='|' read -r name program seeds dictionary; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ]; then
    keep=0
    for wanted in "$@"; do [ "$wanted" = "$name" ] && keep=1; done
    [ $keep = 1 ] || continue
  fi
  printf '%s|%s|%s|%s\n' "$name" "$program" "$seeds" "$dictionary" >> "$selected"
done < "$list"

echo "run-all: $(wc -l < "$selected") targets, ${seconds}s each, $jobs at a time"
# One target a line, "name|program|seeds|dictionary", handed whole to a job (paths may hold blanks).
xargs -P "$jobs" -n 1 -d '\n' sh -c '
  here=$1 runs=$2 seconds=$3
  IFS="|"
  set -f
  set -- $4
  name=$1 program=$2 seeds=$3 dictionary=${4:-}
  if nice -n 10 sh "$here/run-target.sh" "$program" "$seeds" "$runs/$name" "$seconds" ${dictionary:+"$dictionary"} \
       > "$runs/$name.log" 2>&1; then
    echo "  done: $name"
  else
    echo "  FOUND SOMETHING: $name (see $runs/$name.log)"
  fi
' sh "$here" "$runs" "$seconds" < "$selected"

status=0
printf '\n%-28s %14s %10s %10s %8s  %s\n' target executions exec/s coverage features result
while IFS='|' read -r name program seeds dictionary; do
  log="$runs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+' "$log" | tail -n 1 || true)
  cov=$(printf '%s' "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s' "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  # A slow unit (an input past 10 s, on a busy machine too) is written out as well, but found nothing.
  if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |FUZZ CHECK FAILED|deadly signal' "$log" ||
     grep 'Test unit written' "$log" | grep -qv '/slow-unit-'; then
    result="FOUND"; status=1
  else
    result="clean"
  fi
  printf '%-28s %14s %10s %10s %8s  %s\n' "$name" "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done < "$selected"
exit $status
