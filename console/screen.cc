#include "console/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "platform/format.h"

namespace vellomar {
namespace {

constexpr auto kProbeAnswerWait = std::chrono::milliseconds(150);
constexpr auto kProbeRestWait = std::chrono::milliseconds(20);
constexpr int kProbeRestLimit = 256;  // a keyboard that never stops cannot hold up the start
constexpr int kTabWidth = 8;
constexpr char kEsc = '\x1b';

// Console colour order (blue first) to ANSI order (red first).
constexpr int kAnsiFromConsole[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(int value) { return format_text("%c[%dm", kEsc, value); }

// The bytes that move the cursor otherwise than one column on; all are control bytes, so
// the one comparison most bytes need is the first.
bool moves_cursor_specially(char c) {
  return static_cast<unsigned char>(c) < 0x20 && (c == '\n' || c == '\r' || c == '\b' || c == '\a' || c == '\t');
}

// Where the text behind the last line feed or carriage return in [from, end) begins; `from`
// when there is none. A listing's last line is short, the rest is long: searched backwards.
std::size_t after_last_line_start(std::string_view text, std::size_t from) {
  const char* const begin = text.data() + from;
  const char* const end = text.data() + text.size();
  const auto* line_feed = static_cast<const char*>(memrchr(begin, '\n', static_cast<std::size_t>(end - begin)));
  const char* last = line_feed == nullptr ? begin : line_feed + 1;
  const auto* carriage_return = static_cast<const char*>(memrchr(last, '\r', static_cast<std::size_t>(end - last)));
  if (carriage_return != nullptr) last = carriage_return + 1;
  return static_cast<std::size_t>(last - text.data());
}

}  // namespace

bool Screen::detect_ansi() {
  if (!terminal_.output_is_terminal()) return ansi_on_;  // a pipe is never probed
  // The answer comes on the terminal's own keyboard: with scripted keys on standard input
  // it could not be read, and the probe would eat a scripted key instead.
  if (!terminal_.keyboard_is_terminal()) return ansi_on_;
  write_raw("\x1b[6n");
  terminal_.flush();
  ansi_on_ = terminal_.read_key(kProbeAnswerWait) == 27;
  if (ansi_on_) put("ANSI detected");
  // The rest of the answer ("[row;colR") and anything typed ahead is not a key for anyone.
  for (int i = 0; i < kProbeRestLimit && terminal_.read_key(kProbeRestWait) >= 0; ++i) {
  }
  return ansi_on_;
}

// Without ANSI a terminal still gets escape sequences for the console operations (our direct
// back end); a pipe or file gets none of them.
void Screen::clear_screen() {
  if (ansi_on_) {
    write_raw("\x1b[2J\n");
    write_raw("\x1b[H");  // the console clear that follows puts the cursor at the top left
  } else if (terminal_.output_is_terminal()) {
    write_raw("\x1b[2J\x1b[H");
  }
  row_ = 1;
  column_ = 1;
}

void Screen::clear_to_eol() {
  if (ansi_on_ || terminal_.output_is_terminal()) write_raw("\x1b[K");
}

void Screen::move_cursor(int row, int column) {
  if (ansi_on_ || terminal_.output_is_terminal()) {
    if (row == 0) {
      write_raw(format_text("%c[;%dH", kEsc, column));
    } else if (column == 0) {
      write_raw(format_text("%c[%dH", kEsc, row));
    } else {
      write_raw(format_text("%c[%d;%dH", kEsc, row, column));
    }
  }
  row_ = std::clamp(row == 0 ? 1 : row, 1, kScreenRows);
  column_ = std::clamp(column == 0 ? 1 : column, 1, kScreenColumns);
}

int Screen::translate_colour(int colour) {
  int c = std::max(colour, 0);
  std::string out;
  if (c < 16) out += sgr(0);
  if (c >= 32) out += sgr(7);
  c %= 32;
  if (c > 15) {
    out += sgr(5);
    c -= 16;
  }
  if (c > 7) {
    out += sgr(1);
    c -= 8;
  }
  write_raw(out);
  return kAnsiFromConsole[c];
}

void Screen::set_colours(int foreground, int background) {
  console_foreground_ = foreground;
  console_background_ = background;
  if (ansi_on_) {
    // Background first: the foreground's reset then cancels a bright background's bold.
    ansi_background_ = translate_colour(background);
    ansi_foreground_ = translate_colour(foreground);
    write_raw(sgr(ansi_foreground_ + 30) + sgr(ansi_background_ + 40));
  } else if (terminal_.output_is_terminal()) {
    const int f = std::max(foreground, 0);
    const int b = std::max(background, 0);
    write_raw(format_text("%c[0;%s%d;%dm", kEsc, (f & 8) != 0 ? "1;" : "", kAnsiFromConsole[f & 7] + 30,
                          kAnsiFromConsole[b & 7] + 40));
  }
}

void Screen::reset_attributes() {
  if (ansi_on_ || terminal_.output_is_terminal()) write_raw(sgr(0));
}

void Screen::highlight(bool on) {
  // The console colours: cyan on black when on, black on cyan when off.
  console_foreground_ = on ? 3 : 0;
  console_background_ = on ? 0 : 3;
  if (ansi_on_) {
    const int f = on ? ansi_background_ : ansi_foreground_;
    const int b = on ? ansi_foreground_ : ansi_background_;
    write_raw(format_text("%c[%d;%dm", kEsc, f + 30, b + 40));
  } else if (terminal_.output_is_terminal()) {
    write_raw(format_text("%c[0;%d;%dm", kEsc, kAnsiFromConsole[console_foreground_] + 30,
                          kAnsiFromConsole[console_background_] + 40));
  }
}

void Screen::sparkle_text(std::string_view text, int row, int column) {
  if (!ansi_on_) return;  // the caller writes the text plainly
  const int length = static_cast<int>(text.size());
  if (length < 5) {
    put(text);
    return;
  }
  const int passes = length / (length / 5);
  std::string out;
  for (int start = 0; start < passes; ++start) {
    for (int p = start; p < length; p += passes) {
      out += format_text("%c[%d;%dH%c", kEsc, row, column + p + 1, text[p]);
    }
  }
  write_raw(out);
  // The last character written is the last one of the last pass.
  const int last = (passes - 1) + (length - passes) / passes * passes;
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column + last + 2, 1, kScreenColumns);
}

void Screen::draw_box(int row, int column, int height, int width) {
  const std::string inner_top(static_cast<std::size_t>(std::max(width, 0)), '\xCD');
  const std::string inner_bottom(static_cast<std::size_t>(std::max(width, 0)), '\xC4');
  move_cursor(row, column);
  put("\xD5" + inner_top + "\xB8");
  for (int i = 1; i <= height; ++i) {
    move_cursor(row + i, column);
    put("\xB3");
    move_cursor(row + i, column + width + 1);
    put("\xB3");
  }
  move_cursor(row + height + 1, column);
  put("\xC0" + inner_bottom + "\xD9");
}

void Screen::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  put(text);
}

void Screen::put(std::string_view text) {
  terminal_.write(text);
  track(text);
}

void Screen::put_buffer(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) {
  const std::string_view text(buffer.get(), length);
  track(text);  // while the bytes are still ours
  if (!terminal_.hand_over(buffer, length, size)) terminal_.write(text);
}

void Screen::print_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  put_error(text);
}

void Screen::put_error(std::string_view text) { terminal_.write_error(text); }

void Screen::write_raw(std::string_view bytes) { terminal_.write_control(bytes); }

void Screen::track(std::string_view text) {
  bool skipped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!skipped && row_ == kScreenRows) {
      // On the bottom row nothing moves the row any more (the screen scrolls), so only the
      // text behind the last line start counts for the column: a long listing is tracked
      // by its last line instead of by every line it holds.
      skipped = true;
      const std::size_t last = after_last_line_start(text, i);
      if (last > i) {
        i = last - 1;
        column_ = 1;
        continue;
      }
    }
    const char c = text[i];
    if (!moves_cursor_specially(c)) {
      // A run of plain characters moves the cursor by its length, wrapping at the edge:
      // long listings are almost nothing else.
      std::size_t end = i + 1;
      while (end < text.size() && !moves_cursor_specially(text[end])) ++end;
      const std::size_t cells = static_cast<std::size_t>(column_ - 1) + (end - i);
      row_ = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(row_) + cells / kScreenColumns,
                                                    kScreenRows));
      column_ = static_cast<int>(cells % kScreenColumns) + 1;
      i = end - 1;
      continue;
    }
    switch (c) {
      case '\n':  // output post-processing returns the carriage as well
        ++row_;
        column_ = 1;
        break;
      case '\r':
        column_ = 1;
        break;
      case '\b':
        column_ = std::max(column_ - 1, 1);
        break;
      case '\a':
        break;
      case '\t':
        column_ = std::min((column_ - 1) / kTabWidth * kTabWidth + kTabWidth + 1, kScreenColumns);
        break;
      default:
        if (++column_ > kScreenColumns) {
          column_ = 1;
          ++row_;
        }
    }
    row_ = std::min(row_, kScreenRows);  // the bottom row scrolls
  }
}

}  // namespace vellomar
