#!/bin/sh
# Runs one fuzz target: every input of its seed corpus and of its working corpus, then fuzzing for a
# number of seconds. New inputs go to the working corpus, crashing ones to WORK/artifacts/.
#
#   run-target.sh PROGRAM SEED_CORPUS WORK SECONDS [DICTIONARY] [-- more libFuzzer options]
#
# FUZZ_FRESH=1 empties WORK first (the CI run starts from the seed corpus alone).
set -eu
program=$1
seeds=$2
work=$3
seconds=$4
shift 4
dictionary=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  dictionary=$1
  shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

# Leaks of the system's libraries that live as long as the process (fontconfig's font set) are known.
here=$(cd "$(dirname "$0")" && pwd)
# The path is quoted for the sanitizers, which would end it at a blank or a colon.
if [ -z "${LSAN_OPTIONS:-}" ]; then LSAN_OPTIONS="suppressions='$here/../tests/lsan.supp'"; fi
export LSAN_OPTIONS

if [ "${FUZZ_FRESH:-0}" = 1 ]; then rm -rf "$work"; fi
mkdir -p "$work/corpus" "$work/artifacts"

set -- -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@"
if [ -n "$dictionary" ]; then set -- "$@" -dict="$dictionary"; fi
# The CI run mutates from a fixed seed, so that a run does not pass or fail by the draw of its seed.
if [ "${FUZZ_FRESH:-0}" = 1 ]; then set -- "$@" -seed=1; fi
exec "$program" "$@" "$work/corpus" "$seeds"
