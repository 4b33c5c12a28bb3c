#!/bin/sh
# The scatter chart as whole processes side by side: 10,000 "x y" points (fixed seed) drawn as a 750 x 600
# PNG picture by our scatter_png, by gnuplot (pngcairo) and by matplotlib (Agg). Each runs once to warm up,
# then five times, the programs taking turns; the median wall-clock time is printed, with each peer's ratio
# to ours. A peer that is not installed (Debian gnuplot-nox, python3-matplotlib) is reported as skipped,
# one that fails as failed; nothing is installed.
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

# Debian's python3 first: a python3 found earlier on PATH (a version manager's, a virtual environment's)
# may lack the matplotlib that Debian installed.
python=""
for candidate in /usr/bin/python3 "$(command -v python3 2>/dev/null || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" -c 'import matplotlib' >/dev/null 2>&1; then
    python=$candidate
    break
  fi
done
gnuplot=$(command -v gnuplot 2>/dev/null || true)

# The command of each program: ours, then every peer that is installed and whose warm-up run works (a
# failing one is reported with its output, and the others still run).
run_ours() { "$ours" "$data" "$work/ours.png"; }
run_gnuplot() { "$gnuplot" "$work/chart.gp"; }
run_matplotlib() { "$python" "$work/chart.py"; }
runnable=""
for name in ours gnuplot matplotlib; do
  case $name in
    gnuplot) if [ -z "$gnuplot" ]; then printf '%-11s skipped (not installed: Debian package gnuplot-nox)\n' gnuplot; continue; fi ;;
    matplotlib) if [ -z "$python" ]; then printf '%-11s skipped (not installed: Debian package python3-matplotlib)\n' matplotlib; continue; fi ;;
  esac
  if "run_$name" >"$work/last-run.log" 2>&1; then
    runnable="$runnable $name"
  else
    printf '%-11s failed:\n' "$name"
    cat "$work/last-run.log"
    [ "$name" = ours ] && exit 1
  fi
done

# Five rounds, each running every program once in turn, so that a machine whose load drifts slows
# them alike; then each one's median and its ratio to ours.
for round in 1 2 3 4 5; do
  for name in $runnable; do
    start=$(now_ms)
    "run_$name" >/dev/null 2>&1 || true
    eval "times_$name=\"\${times_$name:-} $(( $(now_ms) - start ))\""
  done
done
for name in $runnable; do
  ms=$(eval "echo \$times_$name" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 3p)
  [ "$name" = ours ] && ours_ms=$ms
  if [ "$name" = ours ]; then
    printf '%-11s %6s ms\n' ours "$ms"
  else
    printf '%-11s %6s ms  (%s x ours)\n' "$name" "$ms" "$(awk -v a="$ms" -v b="$ours_ms" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"
  fi
done
