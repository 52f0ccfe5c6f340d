#pragma once
// What the fuzz targets share: a check that stops the run where a promise is broken (the
// fuzzer then keeps the input), and one test context per process, since making and
// removing a temporary folder for every input would cost more than the reader under test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/test_context.h"

namespace vellomar::fuzzing {

// Not assert(): the fuzz build is optimised with NDEBUG, and a broken promise must still stop it.
// `what` names the promise, each one differently, so the message says which one broke.
inline void require(bool ok, const char* what) {
  if (ok) [[likely]] return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The context shared by every input of this process, put back to a fresh state: no open
// database, empty records and arguments, nothing collected on the console.
inline testing::TestContext& fresh_context() {
  static testing::TestContext shared;  // its folder is removed when the fuzzer ends normally
  Context& ctx = *shared.ctx;
  ctx.db.close();
  ctx.db.tags.clear();
  ctx.cfg.clear();
  ctx.current_echo.clear();
  ctx.work_echo.clear();
  ctx.switches = RunSwitches{};
  shared.terminal.output.clear();
  shared.terminal.errors.clear();
  return shared;
}

}  // namespace vellomar::fuzzing
