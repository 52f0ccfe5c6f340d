/*
 * Checks the exact bytes that the activity log and the error log get on disk. Opening a log writes
 * a header into a new file or a single line of dashes into an existing one; after that each
 * message gets a time stamp in front and a line end behind. Most tests open a log, write to it and
 * compare the whole file with text built by stamped(). The rest cover the stamp itself and logs
 * that are not open.
 */
#include "core/logs.h"

#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::TestContext;

const std::string kDashes(45, '-');
// kTestNow as the stamp shows it.
constexpr const char* kStamp = "22-Dec-26 10:30  ";

// Fits only while the test clock stands at its starting time; a test that advances the clock has
// to spell out its stamps.
std::string stamped(std::string_view text) { return kStamp + std::string(text) + "\r\n"; }

TEST(LogStamp, DayBlankPaddedMonthInEnglishTwoDigitYear) {
  struct Case { CivilTime time; const char* expected; };
  const Case cases[] = {
      {{2004, 1, 5, 14, 7, 0}, " 5-Jan-04 14:07  "},
      {{2026, 12, 22, 10, 30, 59}, "22-Dec-26 10:30  "},
      {{2000, 10, 1, 0, 0, 0}, " 1-Oct-00 00:00  "},
      {{1999, 6, 30, 23, 59, 0}, "30-Jun-99 23:59  "},
      {{2010, 2, 9, 9, 5, 0}, " 9-Feb-10 09:05  "},
  };
  // Seconds are dropped, not rounded: 10:30:59 gives 10:30.
  for (const Case& c : cases) EXPECT_EQ(log_stamp(c.time), c.expected) << c.expected;
}

class LogLines : public ::testing::Test {
 protected:
  LogLines() { ctx.cfg.logfile.assign("VELLOMAR.LOG"); }
  TestContext t;
  // Refers into t, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  Context& ctx = *t.ctx;
};

TEST_F(LogLines, FirstRunWritesTheHeaderThenTheLines) {
  ASSERT_EQ(open_activity_log(ctx), 0);
  log_activity(ctx, "Processing %s", "MAIL\\");
  // Read while the log is still open: every line is flushed as it is written.
  EXPECT_EQ(t.read("VELLOMAR.LOG"), "\r\n" + stamped(kDashes) +
                                        stamped("Vellomar Version 3.48 System Log File") +
                                        stamped(kDashes + "\r\n") + stamped("Processing MAIL\\"));
}

TEST_F(LogLines, SecondRunAppendsOneSeparator) {
  ASSERT_EQ(open_activity_log(ctx), 0);
  log_activity(ctx, "first run");
  ctx.logs.activity.close();
  const std::string after_first = t.read("VELLOMAR.LOG");

  // 10:30 plus 61 minutes is 11:31, so both the hour and the minute of the new stamps differ from
  // those of the first run.
  t.clock.advance(std::chrono::minutes(61));
  ASSERT_EQ(open_activity_log(ctx), 0);
  log_activity(ctx, "second run");
  EXPECT_EQ(t.read("VELLOMAR.LOG"),
            after_first + "22-Dec-26 11:31  " + kDashes + "\r\n22-Dec-26 11:31  second run\r\n");
}

TEST_F(LogLines, ErrorLogHasItsOwnHeader) {
  ASSERT_EQ(open_error_log(ctx), 0);
  log_error(ctx, "%s: %s %d", "Database", "cannot open", 13);
  // Only the error log was opened, so this line is dropped and creates no file.
  log_activity(ctx, "not for ERROR.LOG");
  EXPECT_EQ(t.read("ERROR.LOG"), "\r\n" + stamped(kDashes) + stamped("Vellomar Version 3.48 System Error Log") +
                                     stamped(kDashes + "\r\n") + stamped("Database: cannot open 13"));
  EXPECT_FALSE(t.exists("VELLOMAR.LOG"));
}

TEST_F(LogLines, LineEndsAreAddedEvenAfterALineFeed) {
  // An empty file counts as an existing one: it gets the dashes but no header, which keeps the
  // expected text short.
  t.write("VELLOMAR.LOG", "");
  ASSERT_EQ(open_activity_log(ctx), 0);
  log_activity(ctx, "%s\n", "Your submission was not processed.");
  EXPECT_EQ(t.read("VELLOMAR.LOG"), stamped(kDashes) + stamped("Your submission was not processed.\n"));
}

TEST_F(LogLines, EmptyMessageLeavesTheStampOpen) {
  t.write("VELLOMAR.LOG", "");
  ASSERT_EQ(open_activity_log(ctx), 0);
  log_activity(ctx, "%s", "");
  log_activity(ctx, "continued");
  // An empty message writes its stamp without a line end, so the next message puts a second stamp
  // on the same line.
  EXPECT_EQ(t.read("VELLOMAR.LOG"), stamped(kDashes) + kStamp + stamped("continued"));
}

TEST_F(LogLines, MessagesAreCutTo511Characters) {
  t.write("VELLOMAR.LOG", "");
  ASSERT_EQ(open_activity_log(ctx), 0);
  // The limit applies to the message alone: 600 characters become 511, while the stamp and the
  // line end are still written in full. 511 characters pass uncut.
  log_activity(ctx, "%s", std::string(600, 'x').c_str());
  log_activity(ctx, "%s", std::string(511, 'y').c_str());
  EXPECT_EQ(t.read("VELLOMAR.LOG"),
            stamped(kDashes) + stamped(std::string(511, 'x')) + stamped(std::string(511, 'y')));
}

TEST_F(LogLines, LogInAMissingFolderIsSilentlySkipped) {
  ctx.cfg.logfile.assign("NOWHERE\\VELLOMAR.LOG");
  // A failed open gives 2 and leaves the log closed; each later message then returns 1. The
  // missing folder is not created and the terminal shows nothing.
  EXPECT_EQ(open_activity_log(ctx), 2);
  EXPECT_FALSE(ctx.logs.activity.is_open());
  EXPECT_EQ(log_activity(ctx, "dropped"), 1);
  EXPECT_FALSE(t.exists("NOWHERE"));
  EXPECT_EQ(t.terminal.output, "");
  EXPECT_EQ(t.terminal.errors, "");
}

TEST_F(LogLines, ClosedLogsDropTheirLines) {
  EXPECT_EQ(log_activity(ctx, "nobody opened me"), 1);
  EXPECT_EQ(log_error(ctx, "nor me"), 1);
  EXPECT_FALSE(t.exists("VELLOMAR.LOG"));
  EXPECT_FALSE(t.exists("ERROR.LOG"));
}

}  // namespace
}  // namespace vellomar
