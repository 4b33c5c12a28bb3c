#!/bin/sh
# Runs the statistics-chart journey (tests/e2e/run-script.sh) and compares the chart it took with
# tests/data/app/e2e/statistics-chart.png (same tolerance and TREVANOLIX_UPDATE_REFERENCES rule as every
# reference picture).
#
#   statistics-chart.sh PROGRAM COMPARE-PNG WORKFOLDER
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$1
compare=$2
work=$3

status=0
sh "$here/run-script.sh" "$program" "$here/statistics-chart.journey" "$work" || status=$?
[ "$status" -eq 0 ] || exit "$status"
"$compare" "$work/statistics-chart.png" app/e2e/statistics-chart.png
