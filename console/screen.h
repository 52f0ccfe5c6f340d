#pragma once
// Screen output: the ANSI back end (escape sequences, when the terminal answered the probe)
// and the direct console back end. On a terminal that did not answer, the direct back end
// still places the cursor and clears with escape sequences; on a pipe it writes nothing but
// the callers' text, so redirected output is clean.
#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace vellomar {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

class Screen {
 public:
  explicit Screen(Terminal& terminal) : terminal_(terminal) {}

  // The probe: ESC "[6n", a short bounded wait for the answer; prints "ANSI detected" when
  // it came. Never probes when standard output is not a terminal. Result: ansi_on().
  bool detect_ansi();
  bool ansi_on() const { return ansi_on_; }
  void set_ansi_on(bool on) { ansi_on_ = on; }  // for tests
  bool is_terminal() const { return terminal_.output_is_terminal(); }

  void clear_screen();
  void clear_to_eol();
  void move_cursor(int row, int column);  // 1-based; 0 leaves that coordinate out
  void set_colours(int foreground, int background);  // console colour numbers 0-15 (and up)
  void highlight(bool on);
  // SGR 0: the terminal's own colours and attributes (nothing on a pipe).
  void reset_attributes();
  void sparkle_text(std::string_view text, int row, int column);
  void draw_box(int row, int column, int height, int width);

  // Text to standard output; the format is one of our literals.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void put(std::string_view text);  // written unchanged
  // The `length` bytes of `buffer` (of `size` bytes) written unchanged, as put() writes them;
  // a console that writes behind takes the buffer and gives back an empty one.
  void put_buffer(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size);
  void put_char(char c) { put(std::string_view(&c, 1)); }
  // Text to the error output.
  void print_error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void put_error(std::string_view text);
  void flush() { terminal_.flush(); }

  // Where the cursor is, as far as the text written through this screen tells (1-based).
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

  Terminal& terminal() { return terminal_; }

 private:
  void write_raw(std::string_view bytes);  // escape sequences: no cursor tracking
  void track(std::string_view text);
  int translate_colour(int colour);

  Terminal& terminal_;
  bool ansi_on_ = false;
  int ansi_foreground_ = 7, ansi_background_ = 0;
  int console_foreground_ = 7, console_background_ = 0;
  int row_ = 1, column_ = 1;
};

}  // namespace vellomar
