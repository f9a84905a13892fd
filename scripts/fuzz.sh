#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/, then runs each target for SECONDS (default 60),
# one after the other, starting from the committed seeds. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# FUZZ_FLAGS adds libFuzzer options, e.g. FUZZ_FLAGS=-runs=10000000 to stop after ten million inputs.
# A target that finds a fault stops with its report and leaves the input as build-fuzz/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang and its libFuzzer runtime are needed here only, so setup.sh installs them for this script alone.
bash scripts/setup.sh clang libclang-rt-14-dev
seconds="${1:-60}"
shift || true
dir=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*Fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZORVA_FUZZ=ON -DZORVA_BUILD_UI=OFF -DZORVA_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TZ=Asia/Shanghai
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  log="$dir/$target.log"
  echo "== $target: ${seconds}s"
  if ! "$dir/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/" \
      -timeout=10 -rss_limit_mb=2048 ${FUZZ_FLAGS:-} "$corpus" "tests/fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "== $target found a fault (input saved under $dir/)"
    exit 1
  fi
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$log" | sed "s/^/   /"
done
