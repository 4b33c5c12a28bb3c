#!/bin/sh
# Runs every test entry of a test build RUNS times in a row, JOBS at a time, with two busy loops beside
# them on the same processors (pin the whole run with taskset to choose them), and prints each entry
# that failed with the output of its first failure. A test that fails only now and then, on a busy
# machine, shows here rather than in one landing out of seven. Not part of `make test`.
#
#   soak.sh BUILD_DIR RUNS JOBS [REGEX]     (REGEX: only the entries ctest -R selects)
#
# Exit status: 0 when every entry passed every run, 1 otherwise. The whole log stays in
# BUILD_DIR/soak.log.
set -eu
build=$1
runs=$2
jobs=$3
regex=${4:-}

busy_pids=""
stop_busy() {
  for pid in $busy_pids; do kill "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for i in 1 2; do
  sh -c 'while :; do :; done' &
  busy_pids="$busy_pids $!"
done

cd "$build"
echo "soak: every entry${regex:+ matching $regex} $runs times, $jobs at a time, two busy loops beside them" \
  "(processors: $(nproc))"
start=$(date +%s)
status=0
if [ -n "$regex" ]; then
  ctest -j "$jobs" -R "$regex" --repeat until-fail:"$runs" --output-on-failure > soak.log 2>&1 || status=$?
else
  ctest -j "$jobs" --repeat until-fail:"$runs" --output-on-failure > soak.log 2>&1 || status=$?
fi
stop_busy
busy_pids=""
minutes=$(( ($(date +%s) - start + 59) / 60 ))

# ctest prints the result line of every run ("Test #N: name ... Passed"), and after a failed one its
# output, up to the next line of its own; an entry stops at its first failure.
awk -v runs="$runs" '
  /^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: / {
    id = $0; sub(/^.*Test +#/, "", id); sub(/:.*$/, "", id)
    run[id]++
    printing = ($0 ~ /\*\*\*|Not Run/)
    if (printing) { line = $0; sub(/^ */, "", line); print "\n=== run " run[id] " of " runs ": " line }
    next
  }
  /^ *Start +[0-9]+: / || /tests passed, / { printing = 0; next }
  printing { print }
' soak.log
summary=$(grep -E 'tests passed, ' soak.log || true)
echo
echo "soak: $runs runs of each entry in $minutes min: ${summary:-ctest gave no summary (see $build/soak.log)}"
[ "$status" -eq 0 ] || exit 1
