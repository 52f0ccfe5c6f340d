#pragma once
// Local time, UTC, a one-second sleep and the time since the program started.
#include <chrono>
#include <cstdint>
#include <memory>

namespace vellomar {

struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // month 1-12
  int weekday = 0;  // 0 = Sunday
};

// Pure: seconds since 1970-01-01 00:00:00 to the civil date and time (proleptic Gregorian).
CivilTime civil_from_seconds(std::int64_t seconds);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CivilTime local_now() const = 0;
  virtual CivilTime utc_now() const = 0;
  virtual std::int64_t unix_seconds() const = 0;
  virtual std::chrono::milliseconds since_start() const = 0;
  virtual void sleep_one_second() = 0;
};

// The system clock; since_start() counts from the moment it was made.
std::unique_ptr<Clock> make_system_clock();

class FakeClock final : public Clock {  // time moves only when a test or a sleep moves it
 public:
  FakeClock(std::int64_t utc_seconds, int utc_offset_minutes)
      : utc_(utc_seconds), offset_(utc_offset_minutes * 60) {}
  CivilTime local_now() const override { return civil_from_seconds(utc_ + offset_); }
  CivilTime utc_now() const override { return civil_from_seconds(utc_); }
  std::int64_t unix_seconds() const override { return utc_; }
  std::chrono::milliseconds since_start() const override { return elapsed_; }
  void sleep_one_second() override { advance(std::chrono::seconds(1)); }
  void advance(std::chrono::milliseconds d) {
    utc_ += std::chrono::duration_cast<std::chrono::seconds>(elapsed_ + d).count() -
            std::chrono::duration_cast<std::chrono::seconds>(elapsed_).count();
    elapsed_ += d;
  }

 private:
  std::int64_t utc_;
  int offset_;
  std::chrono::milliseconds elapsed_{0};
};

}  // namespace vellomar
