// The operating system's clock.
#include <time.h>

#include <thread>

#include "platform/clock.h"

namespace vellomar {

namespace {

CivilTime from_tm(const struct tm& t) {
  CivilTime c;
  // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes year
  // 2024, month 1.
  c.year = t.tm_year + 1900;
  c.month = t.tm_mon + 1;
  c.day = t.tm_mday;
  c.hour = t.tm_hour;
  c.minute = t.tm_min;
  c.second = t.tm_sec;
  // Taken over unshifted: 0 is Sunday.
  c.weekday = t.tm_wday;
  return c;
}

// Dates come from the wall clock, elapsed time from the steady clock, so setting the system time
// does not disturb since_start().
class SystemClock final : public Clock {
 public:
  SystemClock() : start_(std::chrono::steady_clock::now()) {}

  CivilTime local_now() const override {
    const time_t now = ::time(nullptr);
    struct tm t;
    // If the local conversion fails, the same instant is given in UTC, as utc_now() would.
    if (::localtime_r(&now, &t) == nullptr) return civil_from_seconds(now);
    return from_tm(t);
  }

  CivilTime utc_now() const override { return civil_from_seconds(::time(nullptr)); }

  std::int64_t unix_seconds() const override { return ::time(nullptr); }

  std::chrono::milliseconds since_start() const override {
    // The cast drops fractions: 1.9 ms counts as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_);
  }

  void sleep_one_second() override { std::this_thread::sleep_for(std::chrono::seconds(1)); }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace vellomar
