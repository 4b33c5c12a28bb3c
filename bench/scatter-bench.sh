#!/bin/sh
# The scatter chart as whole processes side by side: 10,000 "x y" points (fixed seed) drawn as a 750 x 600
# PNG picture by our scatter_png, by gnuplot (pngcairo) and by matplotlib (Agg). Each runs once to warm up,
# then five times; the median wall-clock time is printed, with each peer's ratio to ours. A peer that is
# not installed (Debian gnuplot-nox, python3-matplotlib) is reported as skipped; nothing is installed.
# matplotlib runs under Debian's /usr/bin/python3 when that has it, else under the python3 on PATH.
#
#   scatter-bench.sh SCATTER-PNG [WORKFOLDER]
set -eu
ours=$1
work=${2:-${TMPDIR:-/tmp}/trevanolix-scatter-bench}
rm -rf "$work"
mkdir -p "$work"
data="$work/points.txt"
awk 'BEGIN { srand(20140303); for (i = 0; i < 10000; i++) printf "%d %.3f\n", i, 50 + 30 * sin(i / 300) + 20 * rand() }' >"$data"

cat >"$work/chart.gp" <<GP
set terminal pngcairo size 750,600
set output '$work/gnuplot.png'
set grid
set xlabel 'day'
set ylabel 'reps'
unset key
plot '$data' using 1:2 with linespoints linewidth 1 pointtype 7 pointsize 0.3
GP
cat >"$work/chart.py" <<PY
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
xs, ys = [], []
with open("$data") as f:
    for line in f:
        x, y = line.split()
        xs.append(float(x)); ys.append(float(y))
fig = plt.figure(figsize=(3.75, 3), dpi=200)
ax = fig.add_subplot()
ax.plot(xs, ys, linewidth=1, marker="o", markersize=2.5)
ax.grid(True)
ax.set_xlabel("day")
ax.set_ylabel("reps")
fig.savefig("$work/matplotlib.png")
PY

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# median_ms COMMAND...: one warm-up run, then the median of five.
median_ms() {
  if ! "$@" >"$work/last-run.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$work/last-run.log" >&2
    return 1
  fi
  times=""
  for run in 1 2 3 4 5; do
    start=$(now_ms)
    "$@" >/dev/null 2>&1
    times="$times $(( $(now_ms) - start ))"
  done
  echo $times | tr ' ' '\n' | sort -n | sed -n 3p
}

ours_ms=$(median_ms "$ours" "$data" "$work/ours.png")
printf '%-11s %6s ms\n' ours "$ours_ms"

# peer NAME PACKAGE COMMAND...: the peer's median and its ratio to ours; a peer that fails is reported
# and the others still run. An empty COMMAND: not installed.
peer() {
  name=$1 package=$2
  shift 2
  if [ -z "${1:-}" ]; then
    printf '%-11s skipped (not installed: Debian package %s)\n' "$name" "$package"
  elif ms=$(median_ms "$@"); then
    printf '%-11s %6s ms  (%s x ours)\n' "$name" "$ms" "$(awk -v a="$ms" -v b="$ours_ms" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"
  else
    printf '%-11s failed (its output above)\n' "$name"
  fi
}

gnuplot=$(command -v gnuplot 2>/dev/null || true)
peer gnuplot gnuplot-nox $gnuplot ${gnuplot:+"$work/chart.gp"}
# Debian's python3 first: a python3 found earlier on PATH (a version manager's, a virtual environment's)
# may lack the matplotlib that Debian installed.
python=""
for candidate in /usr/bin/python3 "$(command -v python3 2>/dev/null || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" -c 'import matplotlib' >/dev/null 2>&1; then
    python=$candidate
    break
  fi
done
peer matplotlib python3-matplotlib $python ${python:+"$work/chart.py"}
