/*
 * Checks terminal_text, which turns code page 437 bytes into what a terminal can show. UTF-8
 * output uses the code page's glyphs, even for control codes such as ESC; ASCII output falls back
 * to plain look-alikes or a question mark; byte output is left unchanged. Line ends and tabs pass
 * through as they are.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vellomar {
namespace {

// The NUL case gives its length explicitly, since a string built from the bare literal would end
// at the NUL.
TEST(TerminalText, ShowsControlAndHighBytesAndCopiesTheRest) {
  const struct {
    const char* name;
    TerminalCharset charset;
    std::string bytes, shown;
  } cases[] = {
      {"plain text", TerminalCharset::kUtf8, "Echo list 2026 ~!", "Echo list 2026 ~!"},
      {"ESC inside a run", TerminalCharset::kUtf8, "ab\x1b[2Jc", "ab\u2190[2Jc"},
      {"DEL and low controls at both ends", TerminalCharset::kUtf8, "\x7f~ \x01", "\u2302~ \u263A"},
      {"NUL as a blank", TerminalCharset::kUtf8, std::string("a\0b", 3), "a b"},
      {"code page 437 letters and frames", TerminalCharset::kUtf8, "caf\x82 \xC9\xCD", "caf\u00e9 \u2554\u2550"},
      {"layout controls stay", TerminalCharset::kUtf8, "line\r\n\ttab\b\a", "line\r\n\ttab\b\a"},
      {"ASCII terminal", TerminalCharset::kAscii, "x\xC9\xCDy\x82z\x1b\x7f", "x+-y?z??"},
      {"ASCII terminal keeps layout controls", TerminalCharset::kAscii, "a\nb\tc", "a\nb\tc"},
      {"a pipe gets the bytes", TerminalCharset::kBytes, "\x1b[2J\x82\x7f", "\x1b[2J\x82\x7f"},
      {"nothing", TerminalCharset::kUtf8, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal_text(c.bytes, c.charset), c.shown) << c.name;
}

// Runs of printable text are copied whole: every byte must still show as it does alone.
TEST(TerminalText, APieceShowsAsItsBytesOneByOne) {
  std::string all;
  // Plain text after each of the 256 values puts the control and high bytes between printable
  // runs.
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    all += "run ";
  }
  for (const TerminalCharset charset : {TerminalCharset::kUtf8, TerminalCharset::kAscii, TerminalCharset::kBytes}) {
    std::string one_by_one;
    for (const char c : all) one_by_one += terminal_text(std::string_view(&c, 1), charset);
    EXPECT_EQ(terminal_text(all, charset), one_by_one) << static_cast<int>(charset);
  }
}

}  // namespace
}  // namespace vellomar
