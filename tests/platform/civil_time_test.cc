/*
 * Checks the conversion of Unix seconds to calendar fields, first against known moments and then
 * by walking day by day through eight centuries. It also checks that the fake clock used by other
 * tests moves only when told to.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace vellomar {
namespace {

// Expected values run from year to second and end with the weekday, where Sunday is 0, so the
// epoch's Thursday is 4. Negative input must round down: -1 is the last second of 1969, not a time
// in 1970.
TEST(CivilFromSeconds, KnownMoments) {
  const struct {
    std::int64_t seconds;
    CivilTime expected;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 4}},
      {-1, {1969, 12, 31, 23, 59, 59, 3}},
      {951782400, {2000, 2, 29, 0, 0, 0, 2}},       // leap day of a century divisible by 400
      {951868800, {2000, 3, 1, 0, 0, 0, 3}},
      {4107542400, {2100, 3, 1, 0, 0, 0, 1}},       // 2100 has no 29 February
      {1797935400, {2026, 12, 22, 10, 30, 0, 2}},
      {1735689599, {2024, 12, 31, 23, 59, 59, 2}},
      {2147483648, {2038, 1, 19, 3, 14, 8, 2}},     // past the signed 32-bit end
      {-2208988800, {1900, 1, 1, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const CivilTime t = civil_from_seconds(c.seconds);
    const CivilTime& e = c.expected;
    EXPECT_EQ(t.year, e.year) << c.seconds;
    EXPECT_EQ(t.month, e.month) << c.seconds;
    EXPECT_EQ(t.day, e.day) << c.seconds;
    EXPECT_EQ(t.hour, e.hour) << c.seconds;
    EXPECT_EQ(t.minute, e.minute) << c.seconds;
    EXPECT_EQ(t.second, e.second) << c.seconds;
    EXPECT_EQ(t.weekday, e.weekday) << c.seconds;
  }
}

TEST(CivilFromSeconds, DaysFollowEachOtherWithoutGaps) {
  // Midday of every day for 800 years: the date moves by exactly one day each time.
  CivilTime previous = civil_from_seconds(-2208988800 + 43200);
  // The bound of 366 days a year overshoots 800 years a little, so the walk ends in 2701.
  for (std::int64_t day = 1; day < 800 * 366; ++day) {
    const CivilTime t = civil_from_seconds(-2208988800 + 43200 + day * 86400);
    // Each date is compared with the one before it, so the test needs no calendar arithmetic of
    // its own to find a skipped or repeated day.
    const bool next_in_month = t.year == previous.year && t.month == previous.month &&
                               t.day == previous.day + 1;
    const bool new_month = t.day == 1 && ((t.month == previous.month + 1 && t.year == previous.year) ||
                                          (t.month == 1 && previous.month == 12 && t.year == previous.year + 1));
    // ASSERT stops at the first gap; otherwise one error could be reported for hundreds of
    // thousands of days.
    ASSERT_TRUE(next_in_month || new_month) << t.year << "-" << t.month << "-" << t.day;
    ASSERT_EQ(t.weekday, (previous.weekday + 1) % 7);
    ASSERT_EQ(t.hour, 12);
    previous = t;
  }
}

TEST(FakeClock, SleepMovesVirtualTimeOnly) {
  // The second argument is the local offset in minutes: 10:30 UTC becomes 11:30 local.
  FakeClock clock(1797935400, 60);
  EXPECT_EQ(clock.local_now().hour, 11);
  EXPECT_EQ(clock.utc_now().hour, 10);
  clock.sleep_one_second();
  clock.advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(clock.since_start(), std::chrono::milliseconds(2500));
  // 2.5 seconds have passed, but whole seconds are reported, so the half is dropped.
  EXPECT_EQ(clock.unix_seconds(), 1797935402);
}

}  // namespace
}  // namespace vellomar
