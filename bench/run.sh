#!/usr/bin/env bash
# Times whole-program runs of the Release build on generated keeper folders and prints one
# table: command, N, median wall time, peak resident memory, and the ratio to a baseline
# measured right before it (reading the database once with cat for the passes over it,
# copying it with cp for SORT and PACK). Commands this build does not have yet are listed
# as such.
#
#   bench/run.sh                         sizes 2000 65535 200000, 50 messages
#   BENCH_SIZES="65535" bench/run.sh     one size only
#
# Settings (environment): BENCH_SIZES, BENCH_MESSAGES (50), BENCH_RUNS (10 per command),
# BENCH_MSGS_RUNS (1; MSGS waits about a second per message), BENCH_BUILD (build-bench),
# BENCH_WORK (a new folder under /tmp), BENCH_TABLE (also write the table there, Markdown),
# BENCH_ONLY (an extended regular expression: only the commands whose label matches).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
SIZES=${BENCH_SIZES:-"2000 65535 200000"}
MESSAGES=${BENCH_MESSAGES:-50}
RUNS=${BENCH_RUNS:-10}
MSGS_RUNS=${BENCH_MSGS_RUNS:-1}
WORK=${BENCH_WORK:-$(mktemp -d /tmp/vellomar-bench.XXXXXX)}
TABLE=${BENCH_TABLE:-$WORK/results.md}
ONLY=${BENCH_ONLY:-}

# The public tools the measurements use, from Debian's packages.
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
command -v strace >/dev/null || need+=(strace)
command -v cmake >/dev/null || need+=(cmake)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vellomar make_bench_keeper >/dev/null
VELLOMAR=$BUILD/vellomar
GENERATE=$BUILD/bench/make_bench_keeper
mkdir -p "$WORK"

# median_seconds <hyperfine arguments...>: the median wall time of each command's runs, in
# seconds, in the order of the commands.
median_seconds() {
  local csv=$WORK/hyperfine.csv
  hyperfine --style none --warmup 1 --export-csv "$csv" "$@" >/dev/null 2>&1
  awk -F, 'NR > 1 { printf "%s%s", sep, $4; sep = " " } END { print "" }' "$csv"
}

# peak_kib <folder> <shell command>: the largest resident set of one run, in KiB.
peak_kib() {
  (cd "$1" && /usr/bin/time -f %M -o "$WORK/time.txt" sh -c "$2" >/dev/null 2>&1) || true
  tail -n 1 "$WORK/time.txt"
}

rows=()
row() {  # command, N, median (s), peak (KiB), baseline name, baseline (s)
  local ratio="-" wall="-" peak="-" base="-"
  if [ "$3" != "-" ]; then
    wall=$(awk -v s="$3" 'BEGIN { printf "%.1f ms", s * 1000 }')
    ratio=$(awk -v s="$3" -v b="$6" 'BEGIN { if (b > 0) printf "%.1fx", s / b; else print "-" }')
  fi
  [ "$4" != "-" ] && peak=$(awk -v k="$4" 'BEGIN { printf "%.1f MiB", k / 1024 }')
  [ "$5" != "-" ] && base=$(awk -v b="$6" -v name="$5" 'BEGIN { printf "%s %.1f ms", name, b * 1000 }')
  rows+=("$1|$2|$wall|$peak|$base|$ratio")
  printf '%-26s %8s %12s %12s %-16s %8s\n' "$1" "$2" "$wall" "$peak" "$base" "$ratio"
}

printf '%-26s %8s %12s %12s %-16s %8s\n' command N median "peak RSS" baseline ratio

for n in $SIZES; do
  pristine=$WORK/pristine-$n
  folder=$WORK/keeper-$n
  rm -rf "$pristine" "$folder"
  last_tag=$("$GENERATE" "$pristine" "$n" "$MESSAGES")
  cp -a "$pristine" "$folder"
  # Commands that change the folder start each run from the generated one.
  restore="rm -rf '$folder' && cp -a '$pristine' '$folder'"

  read_s=$(cd "$folder" && median_seconds --runs "$RUNS" "cat VELLOMAR.DAT > /dev/null")
  copy_s=$(cd "$folder" && median_seconds --runs "$RUNS" --prepare "rm -f copy.dat" "cp VELLOMAR.DAT copy.dat")
  rm -f "$folder/copy.dat"
  row "cat VELLOMAR.DAT" "$n" "$read_s" "$(peak_kib "$folder" "cat VELLOMAR.DAT > /dev/null")" "-" 0
  row "cp VELLOMAR.DAT" "$n" "$copy_s" "$(peak_kib "$folder" "cp VELLOMAR.DAT copy.dat")" "-" 0
  rm -f "$folder/copy.dat"

  # label | arguments | baseline (read or copy) | changes the folder (yes or no)
  while IFS='|' read -r label args baseline changes; do
    [ -n "$label" ] || continue
    if [ -n "$ONLY" ] && ! printf '%s\n' "$label" | grep -Eq -- "$ONLY"; then continue; fi
    cmd="'$VELLOMAR' $args < /dev/null > out.txt 2>&1"
    if [ "$changes" = yes ]; then eval "$restore"; fi
    (cd "$folder" && sh -c "$cmd") || true
    if grep -q "not available yet" "$folder/out.txt"; then
      rows+=("$label|$n|not available yet|-|-|-")
      printf '%-26s %8s %s\n' "$label" "$n" "not available yet"
      continue
    fi
    runs=$RUNS
    [ "$label" = MSGS ] && runs=$MSGS_RUNS
    # The baseline is measured again right before the command, in the same hyperfine call:
    # the machine's speed drifts over the minutes a size takes (the same SORT took 278 and
    # 367 ms in two runs), and the ratio compares two things measured in the same state.
    if [ "$baseline" = copy ]; then
      base_prepare="rm -f '$folder/copy.dat'"
      base_cmd="cp '$folder/VELLOMAR.DAT' '$folder/copy.dat'"
    else
      base_prepare="true"
      base_cmd="cat '$folder/VELLOMAR.DAT' > /dev/null"
    fi
    if [ "$changes" = yes ]; then
      read -r base_s s < <(cd "$WORK" && median_seconds --runs "$runs" --prepare "$base_prepare" "$base_cmd" \
                             --prepare "$restore" "cd '$folder' && $cmd")
      eval "$restore"
    else
      # The output file of the run before is removed outside the timing, as the commands
      # that change the folder get a fresh one: emptying 87 MB of it is not the command's work.
      read -r base_s s < <(cd "$folder" && median_seconds --runs "$runs" --prepare "$base_prepare" "$base_cmd" \
                             --prepare "rm -f out.txt" "$cmd")
    fi
    rm -f "$folder/copy.dat"
    kib=$(peak_kib "$folder" "$cmd")
    row "$label" "$n" "$s" "$kib" "$baseline" "$base_s"
    if [ "$label" = MSGS ]; then
      # The one-second MSGID wait, taken from the time spent in sleeping system calls.
      eval "$restore"
      (cd "$folder" && strace -f -qq -T -e trace=nanosleep,clock_nanosleep -o "$WORK/sleeps.txt" \
          sh -c "$cmd") || true
      wait_s=$(awk -F'<' '/nanosleep/ { sub(/>.*/, "", $NF); t += $NF } END { printf "%.6f", t }' "$WORK/sleeps.txt")
      per=$(awk -v s="$s" -v m="$MESSAGES" 'BEGIN { printf "%.6f", s / m }')
      per_wait=$(awk -v w="$wait_s" -v m="$MESSAGES" 'BEGIN { printf "%.6f", w / m }')
      per_rest=$(awk -v s="$s" -v w="$wait_s" -v m="$MESSAGES" 'BEGIN { r = (s - w) / m; if (r < 0) r = 0; printf "%.6f", r }')
      row "  MSGS per message" "$n" "$per" "-" "-" 0
      row "  of it MSGID wait" "$n" "$per_wait" "-" "-" 0
      row "  of it the rest" "$n" "$per_rest" "-" "-" 0
      eval "$restore"
    fi
  done <<EOF
start-up, -f last tag|-f$last_tag|read|no
LIST|LIST|read|no
LIST LONG|LIST LONG|read|no
LIST OUTDATED|LIST OUTDATED|read|no
PUBLISH SHORT|PUBLISH SHORT|read|yes
PUBLISH LONG|PUBLISH LONG|read|yes
PUBLISH HTML A-Z|PUBLISH HTML A-Z|read|yes
SORT|SORT|copy|yes
PACK|PACK|copy|yes
DELETE (weed)|DELETE|read|yes
MSGS|MSGS|read|yes
EOF
  rm -rf "$pristine" "$folder"
done

{
  echo "| command | N | median wall time | peak RSS | baseline | ratio |"
  echo "|---|---:|---:|---:|---|---:|"
  for r in "${rows[@]}"; do echo "| ${r//|/ | } |"; done
} >"$TABLE"
echo
echo "Table (Markdown): $TABLE"
