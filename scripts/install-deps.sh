#!/usr/bin/env bash
# Installs what Vellomar needs, when it is missing (Debian packages).
#   scripts/install-deps.sh build   what building the programs and running the sample need
#   scripts/install-deps.sh         that, and everything the tests and fuzz runs use
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
if [ "${1:-all}" != build ]; then
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
command -v tmux >/dev/null || need+=(tmux)
command -v faketime >/dev/null || need+=(faketime)
command -v clang++ >/dev/null || need+=(clang)
command -v crashmail >/dev/null || need+=(crashmail)  # the tosser our packets and netmail are checked against
[ -x /usr/lib/ifmail/iftoss ] || need+=(ifgate)  # iftoss: a second tosser our packets are checked against
command -v chromium >/dev/null || need+=(chromium)  # the HTML lists are checked in a real browser
command -v setpriv >/dev/null || need+=(util-linux)  # read-only runs as another user
command -v timeout >/dev/null || need+=(coreutils)
fi
# The benchmarks (bench/run.sh, VELLOMAR_BENCH) need more; only asked for with --bench.
if [ "${1:-}" = "--bench" ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  command -v hyperfine >/dev/null || need+=(hyperfine)
  [ -x /usr/bin/time ] || need+=(time)
  command -v strace >/dev/null || need+=(strace)
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
install() {
  echo "Installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "$@"
}
[ ${#need[@]} -eq 0 ] || install "${need[@]}"

# The libFuzzer runtime where the installed clang looks for it (so after clang itself is
# in); its package has the clang's major version in its name.
if [ "${1:-all}" != build ] && command -v clang >/dev/null; then
  runtime=$(clang -print-file-name=libclang_rt.fuzzer-"$(uname -m)".a 2>/dev/null || true)
  [ -f "$runtime" ] || runtime="$(clang --print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
  if [ ! -f "$runtime" ]; then
    install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  fi
fi
