#pragma once
// A clock for the tests of the progress counters: each reading of the time since the start
// moves it on by a fixed step, so a long pass takes its time as on a slow machine without
// the test waiting for it. The date is the tests' fixed day.
#include <chrono>
#include <cstdint>

#include "platform/clock.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {

class TickingClock final : public Clock {
 public:
  explicit TickingClock(std::chrono::milliseconds step) : step_(step) {}
  CivilTime local_now() const override { return civil_from_seconds(kTestNow); }
  CivilTime utc_now() const override { return civil_from_seconds(kTestNow); }
  std::int64_t unix_seconds() const override { return kTestNow; }
  std::chrono::milliseconds since_start() const override { return elapsed_ += step_; }
  void sleep_one_second() override {}

 private:
  std::chrono::milliseconds step_;
  mutable std::chrono::milliseconds elapsed_{0};
};

}  // namespace vellomar::testing
