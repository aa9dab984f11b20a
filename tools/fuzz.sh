#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz: the network message reader and every store loader) with
# clang 14, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then runs
# each target for SECONDS (default 60), all at once, one process (one core) each, and prints the
# executions and crashes of each. Inputs that crashed are kept in build-fuzz/artifacts/TARGET/,
# what each run found new in build-fuzz/corpus/TARGET/.
#   tools/fuzz.sh [SECONDS] [TARGET...]      e.g. tools/fuzz.sh 600, tools/fuzz.sh 30 rank_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${ZK_FUZZ_BUILD:-build-fuzz}
jobs=${ZK_JOBS:-$(nproc 2>/dev/null || echo 2)}
cxx=${ZK_FUZZ_CXX:-clang++-14}
cc=${ZK_FUZZ_CC:-clang-14}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON -DZK_SANITIZE=ON \
  -DZK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
run_one() {  # target: fuzzes for $seconds in all, starting again after each crash
  local t=$1 corpus=${t%_fuzz}
  local out="$build/fuzz-logs/$t" art="$build/artifacts/$t/" work="$build/corpus/$t"
  mkdir -p "$out" "$art" "$work"
  local end=$((SECONDS + seconds)) round=0 execs=0 crashes=0
  while [ $SECONDS -lt "$end" ]; do
    round=$((round + 1))
    local log="$out/round$round.log"
    "$build/tests/fuzz/$t" -max_total_time=$((end - SECONDS)) -max_len=65536 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$art" "$work" "tests/fuzz/seeds/$corpus" >"$log" 2>&1 || crashes=$((crashes + 1))
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    execs=$((execs + ${n:-0}))
  done
  echo "$t $execs $crashes" >"$out/summary"
}
for t in "${targets[@]}"; do run_one "$t" & done
wait

printf '%-20s %14s %8s\n' target executions crashes
status=0
for t in "${targets[@]}"; do
  read -r name execs crashes <"$build/fuzz-logs/$t/summary"
  printf '%-20s %14s %8s\n' "$name" "$execs" "$crashes"
  [ "$crashes" = 0 ] || status=1
done
exit $status
