#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cc) with clang in build-fuzz and runs each for a
# short while on a copy of its seed corpus (fuzz/corpus/<name>), so the repository is never
# written. Fails when any target finds a crash, a leak, undefined behaviour, a broken
# promise or a hang; the input that did it is left in build-fuzz/artifacts/.
#   VELLOMAR_FUZZ_SECONDS  seconds per target (default 20)
#   scripts/fuzz.sh [name...]  only these targets (e.g. "history records")
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${VELLOMAR_FUZZ_SECONDS:-20}
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLOMAR_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

# A database or a configuration record is larger than the fuzzer's usual inputs.
max_len_for() {
  case "$1" in
    database) echo 12500 ;;  # five records and part of a sixth
    records) echo 4700 ;;    # a configuration record and its kind byte
    old_records) echo 3700 ;;  # a version 2 configuration and its kind byte
    *) echo 4096 ;;
  esac
}

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for source in fuzz/*_fuzz.cc; do
    name=$(basename "$source" _fuzz.cc)
    names+=("$name")
  done
fi

rm -rf "$build/corpus" "$build/artifacts" "$build/logs"
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
failed=()
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -R "fuzz/corpus/$name/." "$corpus/"
  log="$build/logs/$name.log"
  echo "fuzzing $name for ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "$build/fuzz/${name}_fuzz" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
       -timeout=10 -max_len="$(max_len_for "$name")" -artifact_prefix="$build/artifacts/$name-" \
       -print_final_stats=1 >"$log" 2>&1; then
    grep -E '^Done' "$log" | sed 's/^/  /' || true
  else
    echo "FUZZ FAILURE in $name (log: $log):"
    grep -E 'ERROR|SUMMARY|broken promise|runtime error|Test unit written' "$log" | head -20 || tail -30 "$log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}"
  exit 1
fi
echo "fuzzing found nothing in ${#names[@]} targets"
