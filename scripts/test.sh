#!/usr/bin/env bash
# Builds Vellomar and runs the whole test suite: a release build, a build with the address
# and undefined-behaviour sanitizers, and a short run of every fuzz target. The last line
# adds up the two test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

run_ctest() {  # run_ctest <build folder>: the folder's tests; their summary line is kept
  (cd "$1" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$jobs") | tee -a "$summary"
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
run_ctest build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELLOMAR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
run_ctest build-sanitize

scripts/fuzz.sh

total=0
failed=0
while read -r _ _ _ failures _ _ _ _ count; do
  total=$((total + count))
  failed=$((failed + failures))
done < <(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$summary")
echo "tests: $((total - failed)) passed, $failed failed"
