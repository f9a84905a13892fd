#!/usr/bin/env bash
# Builds and runs every benchmark executable in build/bench, then writes docs/benchmarks.md: the
# median of each figure over BENCH_REPETITIONS runs (default 3), the targets with their ratios, and
# one plot per figure against the record count (docs/bench/*.png).
#
# Google Benchmark executables are recognised and run with repetitions and JSON output; any other
# executable in build/bench (for example a download benchmark that prints its own figures) is run
# as it is and its output goes into the document verbatim.
#
# The plotting tool is needed here only: setup.sh installs it for this script alone.
# Extra arguments are passed to every Google Benchmark run (e.g. --benchmark_filter=records:1000000).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh gnuplot-nox python3
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

results=build/bench-results
rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
repetitions="${BENCH_REPETITIONS:-3}"

{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //') x $(nproc)"
  echo "memory: $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$results/machine.txt"

for exe in build/bench/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  echo "== $name"
  libraries=$(ldd "$exe" 2>/dev/null || true)
  if [[ "$libraries" == *libbenchmark* ]] || grep -q -a -- --benchmark_filter "$exe"; then
    "$exe" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
      --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" | tee "$results/$name.txt"
  else
    case "$name" in
      # The store at every size of the scale table, 10^7 included.
      ArchiveTiming) arguments=(5 scale) ;;
      *) arguments=() ;;
    esac
    if [ "$name" = StartTiming ] && [ -z "${DISPLAY:-}" ]; then
      # A window's mapping is what it times: under an X server, not the offscreen platform.
      xvfb-run -a -s "-screen 0 1600x1000x24" "$exe" "${arguments[@]}" 2>&1 | tee "$results/$name.txt"
    else
      "$exe" "${arguments[@]}" 2>&1 | tee "$results/$name.txt"
    fi
  fi
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/machine.txt"

python3 scripts/bench_report.py "$results" docs
echo "Wrote docs/benchmarks.md"
