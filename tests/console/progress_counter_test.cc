/*
 * Checks when a progress counter appears on a terminal, how often it is redrawn and that it leaves
 * no trace behind. The tests run a pass on a fake clock, which moves only when told to, so the
 * number of redraws follows from the simulated time. The scripted terminal collects the bytes,
 * which are then either searched directly or rendered into the lines a user would see. A counter
 * rubs itself out when it is destroyed, so its scope has to close before the final output is
 * checked.
 */
#include "console/progress_counter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted_terminal.h"
#include "tests/support/rendered_screen.h"

namespace vellomar {
namespace {

using testing::entry_counts;

// What one terminal line shows after `bytes`: characters overwrite, a backspace steps left.
std::string rendered_line(const std::string& bytes) {
  // Rendered this way, "ab\bc" gives "ac": a backspace only moves the column, and the next
  // character replaces what stood there. Line feeds and escape sequences aren't interpreted, so
  // this suits only a counter that works with backspaces on one line.
  std::string line;
  std::size_t column = 0;
  for (char c : bytes) {
    if (c == '\b') {
      // A backspace in the first column stays there; without the test the unsigned column would
      // wrap around.
      if (column > 0) --column;
      continue;
    }
    if (column < line.size()) line[column] = c;
    else line.push_back(c);
    ++column;
  }
  return line;
}

// Rubbing out writes blanks over the counter, and these remain in the rendered line after the
// text.
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A pass of `total` records taking `per_record` each, with "Working" on the line before it.
struct Pass {
  // The whole pass runs in the constructor. The counter is local to it, so by the time a Pass
  // exists the counter has already been destroyed and its rubbing out is part of the output.
  Pass(bool is_terminal, std::uint32_t total, std::chrono::microseconds per_record, int column = 0)
      : terminal({}, is_terminal) {
    terminal.write("Working");
    ProgressCounter counter(terminal, clock, total, column);
    for (std::uint32_t done = 1; done <= total; ++done) {
      // The clock takes whole milliseconds, and 100 microseconds cut down to that would be 0 each
      // time. Subtracting the rounded totals keeps the remainder: at 100 microseconds a record,
      // the clock moves 1 ms on every tenth record and reaches 6553 ms after 65535.
      clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(per_record * done) -
                    std::chrono::duration_cast<std::chrono::milliseconds>(per_record * (done - 1)));
      counter.update(done);
      // Taken while the counter is still alive, since the final output has it rubbed out.
      if (done == total / 2) halfway = rendered_line(terminal.output);
    }
  }
  ScriptedTerminal terminal;
  FakeClock clock{0, 0};
  std::string halfway;
};

TEST(ProgressCounter, ShownOnATerminalAndRubbedOutAtTheEnd) {
  const Pass pass(true, 65535, std::chrono::microseconds(100));  // about 6.5 seconds
  EXPECT_EQ(pass.halfway.substr(0, 7), "Working");
  EXPECT_THAT(pass.halfway, ::testing::HasSubstr(" of 65535")) << pass.halfway;
  EXPECT_EQ(without_trailing_blanks(rendered_line(pass.terminal.output)), "Working");
  // At most four redraws a second: 6.5 seconds give no more than 27 counters.
  std::size_t draws = 0;
  // Each drawing writes the full text of the counter again, so the occurrences of " of " count the
  // drawings.
  for (std::size_t at = pass.terminal.output.find(" of "); at != std::string::npos;
       at = pass.terminal.output.find(" of ", at + 1)) {
    ++draws;
  }
  EXPECT_GE(draws, 20u);
  EXPECT_LE(draws, 27u);
}

TEST(ProgressCounter, DrawnAsTerminalCommands) {
  const Pass pass(true, 65535, std::chrono::microseconds(100));
  // On a real terminal text from write() has its control bytes shown, not obeyed.
  EXPECT_EQ(pass.terminal.output, "Working" + pass.terminal.controls)
      << "everything the counter writes goes out as terminal commands";
}

TEST(ProgressCounter, AtAColumnKeepsTheCursorWhereThePassLeftIt) {
  const Pass pass(true, 65535, std::chrono::microseconds(100), 50);
  const std::string& out = pass.terminal.output;
  // Saves the cursor and goes to column 50; the sequence that restores the cursor is looked for
  // below. The literal is split because 7 is a hex digit and would otherwise become part of the
  // escape.
  const std::string save_and_go = "\x1b" "7\x1b[50G";
  EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("\b"))) << "no backspaces: the pass's line stays as it is";
  // Every drawing saves the cursor, goes to the column and puts the cursor back.
  std::size_t draws = 0;
  for (std::size_t at = out.find(save_and_go); at != std::string::npos; at = out.find(save_and_go, at + 1)) {
    const std::size_t back = out.find("\x1b" "8", at);
    ASSERT_NE(back, std::string::npos);
    const std::string shown = out.substr(at + save_and_go.size(), back - at - save_and_go.size());
    // A drawing holds either a count or, when rubbing out, nothing but blanks.
    EXPECT_TRUE(shown.find(" of 65535") != std::string::npos || shown.find_first_not_of(' ') == std::string::npos)
        << shown;
    ++draws;
  }
  EXPECT_GE(draws, 20u);
  const std::size_t last = out.rfind(save_and_go);
  // The last drawing has to be as wide as the longest counter, here 15 columns, or the end of an
  // earlier one would stay on the screen.
  EXPECT_EQ(out.substr(last), save_and_go + std::string(std::string(" 65535 of 65535").size(), ' ') + "\x1b" "8")
      << "the end rubs the widest counter out";
}

// Each case has a single reason for showing nothing. The few records take 2 ms each, so it is
// their number and not the time that keeps the counter away; the short pass has plenty of records
// but lasts only 65535 * 3 microseconds, about 197 ms. The output must match exactly, so even a
// needless rubbing out would fail.
TEST(ProgressCounter, NothingWhereNoCounterHelps) {
  struct Case {
    const char* what;
    bool is_terminal;
    std::uint32_t total;
    std::chrono::microseconds per_record;
  };
  const Case cases[] = {
      {"a pipe", false, 65535, std::chrono::microseconds(100)},
      {"few records", true, kProgressMinimumRecords - 1, std::chrono::microseconds(2000)},
      {"a pass shorter than one interval", true, 65535, std::chrono::microseconds(3)},
  };
  for (const Case& c : cases) {
    const Pass pass(c.is_terminal, c.total, c.per_record);
    EXPECT_EQ(pass.terminal.output, "Working") << c.what;
  }
}

TEST(ProgressCounter, AnOpenEndedCountAppearsOnlyPastTheMinimum) {
  struct Case {
    const char* what;
    bool is_terminal;
    std::uint32_t entries;
    bool shown;
  };
  // One entry a millisecond: the moment is long over before the minimum is reached.
  const Case cases[] = {
      {"a long list on a terminal", true, 20000, true},
      {"a list just under the minimum", true, kProgressMinimumRecords - 1, false},
      {"a long list on a pipe", false, 20000, false},
  };
  for (const Case& c : cases) {
    ScriptedTerminal terminal({}, c.is_terminal);
    FakeClock clock{0, 0};
    terminal.write("Working");
    {
      // The total isn't known beforehand, so the counter gets only the word to show behind the
      // count. The block around it ends the counter before the output is examined.
      ProgressCounter counter(terminal, clock, OpenEnded{"entries"});
      for (std::uint32_t done = 1; done <= c.entries; ++done) {
        clock.advance(std::chrono::milliseconds(1));
        counter.update(done);
      }
    }
    const std::vector<unsigned> counts = entry_counts(terminal.output);
    // Needed beside the loop below, which checks nothing when no count was drawn.
    EXPECT_EQ(!counts.empty(), c.shown) << c.what;
    for (unsigned n : counts) EXPECT_GE(n, kProgressMinimumRecords) << c.what;
    // 15 seconds past the minimum at four a second at most.
    EXPECT_LE(counts.size(), 61u) << c.what;
    EXPECT_EQ(testing::rendered_lines(terminal.output), std::vector<std::string>{"Working"}) << c.what;
    if (!c.shown) {
      EXPECT_EQ(terminal.output, "Working") << c.what;
    }
  }
}

// A pass that writes a line per entry: the counter is rubbed out before each line and put
// back behind it, so it follows the last line and leaves nothing behind on the others.
TEST(ProgressCounter, HiddenForThePassesOwnLinesAndPutBackBehindThem) {
  // Column 0 puts the counter right behind the text, 50 at a fixed column. Hiding works
  // differently in the two, so the same pass runs with both.
  for (const int column : {0, 50}) {
    ScriptedTerminal terminal({}, true);
    FakeClock clock{0, 0};
    terminal.write("Working");
    std::vector<std::string> expected{"Working"};
    std::vector<std::string> halfway;
    {
      ProgressCounter counter(terminal, clock, OpenEnded{"entries"}, column);
      for (std::uint32_t done = 1; done <= 12000; ++done) {
        clock.advance(std::chrono::milliseconds(1));
        // The order matters: the counter has to be gone before the line feed, or it would stay on
        // the line being left. put_back then draws it behind the new line, and update counts the
        // entry.
        counter.hide();
        const std::string line = "line " + std::to_string(done);
        terminal.write("\n" + line);
        expected.push_back(line);
        counter.put_back();
        counter.update(done);
        if (done == 9000) halfway = testing::rendered_lines(terminal.output);
      }
    }
    // "Working" and 9000 entries make 9001 lines. Stopping here on a mismatch also keeps back()
    // from being called on an empty vector.
    ASSERT_EQ(halfway.size(), 9001u) << column;
    const std::string& last = halfway.back();
    EXPECT_EQ(last.substr(0, 9), "line 9000") << column;
    const std::size_t counted = last.find(" entries");
    ASSERT_NE(counted, std::string::npos) << column << ": " << last;
    if (column > 0) {
      EXPECT_EQ(last.substr(9, 40), std::string(40, ' ')) << "the count stands at the column";
      // The count lags behind the pass: with a redraw at most every 250 ms and an entry each
      // millisecond, the one shown at entry 9000 is still in the eight thousands.
      EXPECT_EQ(last.substr(49, 2), " 8") << last;
    } else {
      EXPECT_EQ(last.substr(9, 2), " 8") << "the count stands behind the line: " << last;
    }
    // Leaves out the last line, the only one that may carry the counter at this moment.
    for (std::size_t row = 0; row + 1 < halfway.size(); ++row) {
      ASSERT_EQ(halfway[row], expected[row]) << column << ": nothing is left on the lines before";
    }
    EXPECT_EQ(testing::rendered_lines(terminal.output), expected) << column;
  }
}

}  // namespace
}  // namespace vellomar
