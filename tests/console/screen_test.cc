/*
 * Checks the exact bytes a Screen sends to its terminal and the cursor position it keeps for
 * itself. The output tests compare three situations: ANSI switched on, a plain pipe, and a
 * terminal that has not been probed. A ScriptedTerminal supplies the keys and collects output and
 * errors as strings, which some tests clear between calls so that a comparison covers only the
 * latest one. The probe tests also check which keys are left for the program afterwards. The
 * tracking tests hold one way of writing a text against another, since both have to leave the
 * cursor in the same place.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted_terminal.h"

namespace vellomar {
namespace {

// A screen on a pipe, with the ANSI back end switched on as the probe would.
struct AnsiScreen {
  AnsiScreen() { screen.set_ansi_on(true); }
  // Declared before the screen because members are built in declaration order, and the screen's
  // constructor is handed this terminal.
  ScriptedTerminal terminal;
  Screen screen{terminal};
};

// A row or column of 0 is left out of the sequence. Row 25 with column 0 sends the row alone,
// while row 0 with column 7 keeps the semicolon, without which 7 would be read as a row.
TEST(AnsiOutput, CursorPlacementForms) {
  struct Case { int row, column; const char* expected; };
  const Case cases[] = {
      {23, 1, "\x1b[23;1H"},
      {25, 0, "\x1b[25H"},
      {0, 7, "\x1b[;7H"},
      {1, 80, "\x1b[1;80H"},
  };
  for (const Case& c : cases) {
    AnsiScreen s;
    s.screen.move_cursor(c.row, c.column);
    EXPECT_EQ(s.terminal.output, c.expected) << c.row << "," << c.column;
  }
}

// The background's attribute goes out first, then the foreground's, then both colour codes, so the
// foreground's attribute is the one left in force. Background 12 is 8 + 4: its bold goes out, the
// reset for foreground 3 cancels it, and 4 becomes ANSI red, 41. Background 40 is 32 + 8, so
// reverse and bold are both cancelled the same way.
TEST(AnsiOutput, ColoursAreTranslatedBackgroundFirst) {
  struct Case { int foreground, background; const char* expected; };
  const Case cases[] = {
      {15, 0, "\x1b[0m\x1b[0m\x1b[1m\x1b[37m\x1b[40m"},  // only the foreground shows bold
      {1, 0, "\x1b[0m\x1b[0m\x1b[34m\x1b[40m"},          // console blue is ANSI 4
      {4, 0, "\x1b[0m\x1b[0m\x1b[31m\x1b[40m"},
      {6, 1, "\x1b[0m\x1b[0m\x1b[33m\x1b[44m"},
      {3, 12, "\x1b[0m\x1b[1m\x1b[0m\x1b[36m\x1b[41m"},  // a bright background's bold is reset
      {7, 40, "\x1b[7m\x1b[1m\x1b[0m\x1b[37m\x1b[40m"},  // 32 and up: reverse
      {20, 0, "\x1b[0m\x1b[5m\x1b[31m\x1b[40m"},          // 16 to 31: blink, no reset
      {5, 2, "\x1b[0m\x1b[0m\x1b[35m\x1b[42m"},
  };
  for (const Case& c : cases) {
    AnsiScreen s;
    s.screen.set_colours(c.foreground, c.background);
    EXPECT_EQ(s.terminal.output, c.expected) << c.foreground << " on " << c.background;
  }
}

// Each colour is translated after it has changed sides: 7 on 1 becomes 1 on 7, which is 34;47
// because console blue 1 is ANSI 4. Switching the highlight off writes the colours set before, not
// a reset.
TEST(AnsiOutput, HighlightSwapsTheCurrentColours) {
  AnsiScreen s;
  s.screen.set_colours(7, 1);
  s.terminal.output.clear();
  s.screen.highlight(true);
  EXPECT_EQ(s.terminal.output, "\x1b[34;47m");
  s.terminal.output.clear();
  s.screen.highlight(false);
  EXPECT_EQ(s.terminal.output, "\x1b[37;44m");
}

TEST(AnsiOutput, ClearingAndBox) {
  AnsiScreen s;
  s.screen.clear_screen();
  EXPECT_EQ(s.terminal.output, "\x1b[2J\n\x1b[H");
  s.terminal.output.clear();
  s.screen.clear_to_eol();
  EXPECT_EQ(s.terminal.output, "\x1b[K");
  s.terminal.output.clear();
  // The last two arguments are the inside height and width. One inner row puts the bottom edge on
  // row 2 + 1 + 1 = 4, and two inner columns put the right side in column 3 + 2 + 1 = 6.
  s.screen.draw_box(2, 3, 1, 2);
  EXPECT_EQ(s.terminal.output,
            "\x1b[2;3H\xD5\xCD\xCD\xB8"
            "\x1b[3;3H\xB3\x1b[3;6H\xB3"
            "\x1b[4;3H\xC0\xC4\xC4\xD9");
}

// Splits sparkle output into (column, character) pairs in the order written.
std::vector<std::pair<int, char>> sparkle_writes(const std::string& out, int row) {
  std::vector<std::pair<int, char>> writes;
  std::size_t at = 0;
  while (at < out.size()) {
    int r = 0, c = 0, used = 0;
    char ch = 0;
    const std::string rest = out.substr(at);
    // sscanf counts only the two numbers, so it returns 2 even if the closing H is missing. %n is
    // stored only once H has matched, so used staying 0 gives a broken sequence away.
    if (std::sscanf(rest.c_str(), "\x1b[%d;%dH%n", &r, &c, &used) != 2 || used == 0) break;
    EXPECT_EQ(r, row);
    ch = rest[static_cast<std::size_t>(used)];
    writes.emplace_back(c, ch);
    at += static_cast<std::size_t>(used) + 1;
  }
  // A break in the loop leaves at short of the end, so stray bytes fail here instead of being
  // dropped unnoticed.
  EXPECT_EQ(at, out.size()) << "nothing but positioned characters";
  return writes;
}

// The pass count is 21 / (21 / 5) = 21 / 4 = 5 in whole numbers, so the first pass writes
// positions 0, 5, 10, 15 and 20 and the next starts at 1. Position 0 lands in terminal column 11
// for a column argument of 10, hence the + 1 below.
TEST(AnsiOutput, SparkleWritesInInterleavedPasses) {
  AnsiScreen s;
  const std::string text = "abcdefghijklmnopqrstu";  // 21 characters: 5 passes
  s.screen.sparkle_text(text, 3, 10);
  const auto writes = sparkle_writes(s.terminal.output, 3);
  const std::vector<int> order = {0, 5, 10, 15, 20, 1, 6, 11, 16, 2, 7, 12, 17, 3, 8, 13, 18, 4, 9, 14, 19};
  ASSERT_EQ(writes.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(writes[i].first, 10 + order[i] + 1) << i;
    EXPECT_EQ(writes[i].second, text[static_cast<std::size_t>(order[i])]) << i;
  }
}

TEST(AnsiOutput, SparklePassCountFollowsTheLength) {
  // 12 characters: 12 / (12 / 5) = 6 passes, so the second write is position 6.
  AnsiScreen s;
  s.screen.sparkle_text("ABCDEFGHIJKL", 1, 0);
  const auto writes = sparkle_writes(s.terminal.output, 1);
  ASSERT_EQ(writes.size(), 12u);
  EXPECT_EQ(writes[1].second, 'G');
  // The first pass holds only positions 0 and 6, since 12 is past the end, so the third write
  // opens the second pass at position 1.
  EXPECT_EQ(writes[2].second, 'B');
}

// Four characters make the inner division 4 / 5 come to 0, which cannot divide the length. The
// text is expected on its own, without even a cursor position.
TEST(AnsiOutput, ShortSparkleTextIsWrittenPlainly) {
  AnsiScreen s;
  s.screen.sparkle_text("abcd", 1, 1);
  EXPECT_EQ(s.terminal.output, "abcd");
}

// The calls that only control the screen leave nothing in a pipe, and sparkle_text drops its text
// altogether. The box still arrives, as a run of its eight characters without positions or line
// ends.
TEST(PipeOutput, GetsNoEscapeByteAtAll) {
  ScriptedTerminal pipe;
  Screen screen(pipe);
  screen.clear_screen();
  screen.move_cursor(5, 5);
  screen.set_colours(15, 1);
  screen.highlight(true);
  screen.highlight(false);
  screen.clear_to_eol();
  screen.sparkle_text("Vellomar banner line", 1, 1);
  screen.put("text\n");
  screen.print("%d echoes", 3);
  screen.draw_box(1, 1, 1, 1);
  EXPECT_EQ(pipe.output, "text\n3 echoes\xD5\xCD\xB8\xB3\xB3\xC0\xC4\xD9");
}

// An unprobed terminal gets escape sequences too, but in other forms than with ANSI on: clearing
// sends no line feed, and a colour change is one combined sequence. The highlight uses a fixed
// pair of colours instead of swapping 15 and 1.
TEST(TerminalWithoutAnsi, StillPlacesClearsAndColours) {
  ScriptedTerminal tty({}, /*is_terminal=*/true);
  Screen screen(tty);
  screen.move_cursor(3, 4);
  EXPECT_EQ(tty.output, "\x1b[3;4H");
  tty.output.clear();
  screen.clear_screen();
  EXPECT_EQ(tty.output, "\x1b[2J\x1b[H");
  tty.output.clear();
  screen.set_colours(15, 1);
  EXPECT_EQ(tty.output, "\x1b[0;1;37;44m");
  tty.output.clear();
  screen.highlight(true);  // cyan on black
  EXPECT_EQ(tty.output, "\x1b[0;36;40m");
  tty.output.clear();
  screen.sparkle_text("no sparkle without ANSI", 1, 1);
  EXPECT_EQ(tty.output, "");
}

// The scripted keys are a terminal's reply to the cursor position request ESC [ 6 n. The whole
// reply has to be read, or its tail would reach the program as typed keys.
TEST(DetectAnsi, AnsweringTerminalTurnsAnsiOnAndTheAnswerIsSwallowed) {
  ScriptedTerminal tty("\x1b[1;1R", /*is_terminal=*/true);
  FakeClock clock(0, 0);
  tty.keep_input_open(&clock);
  Screen screen(tty);
  EXPECT_TRUE(screen.detect_ansi());
  EXPECT_TRUE(screen.ansi_on());
  EXPECT_EQ(tty.output, "\x1b[6nANSI detected");
  EXPECT_FALSE(tty.key_waiting());
}

TEST(DetectAnsi, SilentTerminalStaysPlain) {
  ScriptedTerminal tty({}, /*is_terminal=*/true);
  FakeClock clock(0, 0);
  tty.keep_input_open(&clock);
  Screen screen(tty);
  EXPECT_FALSE(screen.detect_ansi());
  EXPECT_EQ(tty.output, "\x1b[6n");
  // The limit applies to the clock handed to the terminal, not to the real running time of the
  // test.
  EXPECT_LT(clock.since_start(), std::chrono::seconds(1)) << "the wait is short and bounded";
}

// The y settles that this is no answer, and the e and s behind it are thrown away as well.
TEST(DetectAnsi, OtherFirstKeyIsNoAnswerAndIsDiscarded) {
  ScriptedTerminal tty("yes", /*is_terminal=*/true);
  Screen screen(tty);
  EXPECT_FALSE(screen.detect_ansi());
  EXPECT_EQ(tty.output, "\x1b[6n");
  EXPECT_FALSE(tty.key_waiting());
}

// Output goes to a terminal but the keys come from elsewhere, so no question is sent. The first
// key is an Esc, just as in a real answer, and a probe that read it would take it from the
// program.
TEST(DetectAnsi, ScriptedKeysAtATerminalScreenAreNotEatenByTheProbe) {
  ScriptedTerminal tty("\x1bq", /*is_terminal=*/true);
  tty.set_keyboard_is_terminal(false);
  Screen screen(tty);
  EXPECT_FALSE(screen.detect_ansi());
  EXPECT_EQ(tty.output, "");
  EXPECT_EQ(tty.read_key(), 27) << "the scripted Esc is still there";
}

// The input is the same reply that turns ANSI on at a terminal, so the false result comes from the
// pipe and not from the keys.
TEST(DetectAnsi, PipeIsNotProbed) {
  ScriptedTerminal pipe("\x1b[1;1R");
  Screen screen(pipe);
  EXPECT_FALSE(screen.detect_ansi());
  EXPECT_EQ(pipe.output, "");
  EXPECT_TRUE(pipe.key_waiting()) << "keys meant for the program stay";
}

TEST(CursorTracking, FollowsTheText) {
  ScriptedTerminal pipe;
  Screen screen(pipe);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.put("abc");
  EXPECT_EQ(screen.cursor_column(), 4);
  screen.put("\b");
  EXPECT_EQ(screen.cursor_column(), 3);
  screen.put("\n");
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.move_cursor(10, 20);
  screen.put("xy\r");
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(screen.cursor_column(), 1);
  // The carriage return left the cursor in column 1, so 80 characters fill the row exactly. The
  // tracked position moves to row 11 at once, without waiting for another character.
  screen.put(std::string(80, '-'));
  EXPECT_EQ(screen.cursor_row(), 11) << "the 81st column wraps";
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.put(std::string(30, '\n'));
  EXPECT_EQ(screen.cursor_row(), kScreenRows) << "the bottom row scrolls";
  // The line feeds left the cursor in column 1, so two backspaces must stop there rather than
  // count down to -1.
  screen.put("\b\b");
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.clear_screen();
  EXPECT_EQ(screen.cursor_row(), 1);
}

// Whole listings are tracked in one piece, with a shortcut once the bottom row is reached;
// the cursor must end where writing the same text a byte at a time leaves it.
TEST(CursorTracking, OnePieceEndsWhereSingleBytesDo) {
  const std::string block = std::string(30, 'x') + "\n" + std::string(100, 'y') + "\t\bz\rab";
  std::string many_lines;
  // Forty line ends reach the bottom row even from row 1, which the shortcut needs before it can
  // apply.
  for (int i = 0; i < 40; ++i) many_lines += "line " + std::to_string(i) + "\n";
  const struct {
    const char* name;
    int start_row;
    std::string text;
  } cases[] = {
      {"text ending in a tab and backspaces", 3, many_lines + "\tabc\b\b\tq"},
      {"text ending in a line end", 1, many_lines},
      {"carriage return as the last line start", 20, many_lines + "abcdef\rxy\t"},
      {"bottom row reached by wrapping", 24, std::string(200, 'w') + "\a\bv"},
      {"already on the bottom row", kScreenRows, block + block},
      {"bottom row, no line start", kScreenRows, std::string(90, 'k') + "\t"},
      {"bottom row, a line feed behind the last carriage return", kScreenRows, "abc\rdefgh\nxy\tz"},
      {"bottom row, high bytes in the last line", kScreenRows, many_lines + "\xC9\xCD\xCD\x82 text\x7f"},
      {"above the bottom row all along", 1, block},
  };
  for (const auto& c : cases) {
    ScriptedTerminal whole_pipe, bytes_pipe;
    Screen whole(whole_pipe), bytes(bytes_pipe);
    // Starting in column 7 rather than 1 shows up a shortcut that forgets where the first line
    // began.
    whole.move_cursor(c.start_row, 7);
    bytes.move_cursor(c.start_row, 7);
    whole.put(c.text);
    for (char ch : c.text) bytes.put_char(ch);
    EXPECT_EQ(whole.cursor_row(), bytes.cursor_row()) << c.name;
    EXPECT_EQ(whole.cursor_column(), bytes.cursor_column()) << c.name;
    EXPECT_EQ(whole_pipe.output, c.text) << c.name;
  }
}

// A console that takes whole buffers (into a file or pipe, written behind), as the process's
// own does.
class TakingTerminal final : public ScriptedTerminal {
 public:
  // Copies the bytes before reset() frees the old block, then leaves a new block of the requested
  // size in the caller's pointer. Returning true says the text has been dealt with, so writing it
  // again would double it.
  bool hand_over(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) override {
    output.append(buffer.get(), length);
    buffer.reset(new char[size]);
    ++taken;
    return true;
  }
  // Both routes give the same output, so this count is what proves that the buffer was really
  // taken over.
  int taken = 0;
};

// A buffer goes to the screen as put() takes its text: the same bytes once, the same cursor,
// whether the console takes the buffer or has it written.
TEST(CursorTracking, ABufferIsTrackedAndWrittenAsAPiece) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  text += "last\tline";
  ScriptedTerminal put_pipe, writing_pipe;
  TakingTerminal taking_pipe;
  Screen put(put_pipe), writing(writing_pipe), taking(taking_pipe);
  put.put(text);
  for (Screen* screen : {&writing, &taking}) {
    // The ten spare bytes make length and size differ, so output that went by size instead of
    // length would not match the text.
    std::unique_ptr<char[]> buffer(new char[text.size() + 10]);
    std::memcpy(buffer.get(), text.data(), text.size());
    screen->put_buffer(buffer, text.size(), text.size() + 10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(screen->cursor_row(), put.cursor_row());
    EXPECT_EQ(screen->cursor_column(), put.cursor_column());
  }
  EXPECT_EQ(writing_pipe.output, text);
  EXPECT_EQ(taking_pipe.output, text);
  EXPECT_EQ(taking_pipe.taken, 1);
}

// Values past the edge are held at the last row and column. Row 0 counts as row 1, as it does for
// a terminal when the row is left out of the sequence.
TEST(CursorTracking, MoveCursorStaysOnTheScreen) {
  ScriptedTerminal pipe;
  Screen screen(pipe);
  screen.move_cursor(40, 100);
  EXPECT_EQ(screen.cursor_row(), kScreenRows);
  EXPECT_EQ(screen.cursor_column(), kScreenColumns);
  screen.move_cursor(0, 5);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 5);
}

TEST(ErrorOutput, GoesToTheErrorStream) {
  ScriptedTerminal pipe;
  Screen screen(pipe);
  screen.print_error("%s: %d", "code", 13);
  screen.put_error("!");
  EXPECT_EQ(pipe.errors, "code: 13!");
  EXPECT_EQ(pipe.output, "");
}

}  // namespace
}  // namespace vellomar
