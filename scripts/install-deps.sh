#!/usr/bin/env bash
# Installs what building and testing Vellomar needs, when it is missing (Debian packages).
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
command -v tmux >/dev/null || need+=(tmux)
command -v faketime >/dev/null || need+=(faketime)
command -v clang++ >/dev/null || need+=(clang)
command -v crashmail >/dev/null || need+=(crashmail)  # the tosser our packets and netmail are checked against
command -v chromium >/dev/null || need+=(chromium)  # the HTML lists are checked in a real browser
# The benchmarks (bench/run.sh, VELLOMAR_BENCH) need more; only asked for with --bench.
if [ "${1:-}" = "--bench" ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  command -v hyperfine >/dev/null || need+=(hyperfine)
  [ -x /usr/bin/time ] || need+=(time)
  command -v strace >/dev/null || need+=(strace)
fi
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-"$(uname -m)".a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi
