#pragma once
// Replays what the program wrote to a terminal onto an 80 x 25 grid of bytes, so tests can
// ask what a row shows and in which colours, rather than matching escape sequences.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_terminal.h"
#include "tests/support/capturing_terminal.h"

namespace vellomar::testing {

class VirtualScreen {
 public:
  static constexpr int kRows = 25, kColumns = 80;

  VirtualScreen() : cells_(kRows * kColumns, ' '), attrs_(kRows * kColumns) {}
  explicit VirtualScreen(std::string_view output) : VirtualScreen() { feed(output); }

  void feed(std::string_view out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const char c = out[i];
      if (c == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < out.size() && !(out[end] >= '@' && out[end] <= '~')) ++end;
        if (end >= out.size()) return;
        control(std::string(out.substr(i + 2, end - i - 2)), out[end]);
        i = end;
      } else if (c == '\n') {
        new_line();
      } else if (c == '\r') {
        column_ = 1;
      } else if (c == '\b') {
        if (column_ > 1) --column_;
      } else {
        cells_[at(row_, column_)] = c;
        attrs_[at(row_, column_)] = sgr_;
        if (++column_ > kColumns) {
          column_ = 1;
          new_line();
        }
      }
    }
  }

  std::string row(int r) const { return text(r, 1, kColumns); }
  std::string text(int r, int c, int n) const {
    return std::string(cells_.begin() + static_cast<long>(at(r, c)),
                       cells_.begin() + static_cast<long>(at(r, c) + static_cast<std::size_t>(n)));
  }
  char cell(int r, int c) const { return cells_[at(r, c)]; }
  // The last colour sequence in force when the cell was written ("" before any).
  const std::string& colours(int r, int c) const { return attrs_[at(r, c)]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

 private:
  static std::size_t at(int r, int c) { return static_cast<std::size_t>((r - 1) * kColumns + (c - 1)); }
  void new_line() {
    column_ = 1;
    if (row_ < kRows) ++row_;
  }
  void control(const std::string& params, char final) {
    if (final == 'H') {
      const std::size_t semi = params.find(';');
      const std::string r = params.substr(0, semi);
      const std::string c = semi == std::string::npos ? "" : params.substr(semi + 1);
      row_ = r.empty() ? 1 : std::stoi(r);
      column_ = c.empty() ? 1 : std::stoi(c);
    } else if (final == 'J') {
      std::fill(cells_.begin(), cells_.end(), ' ');
    } else if (final == 'K') {
      for (int c = column_; c <= kColumns; ++c) cells_[at(row_, c)] = ' ';
    } else if (final == 'm') {
      sgr_ = params;
    }
  }

  std::vector<char> cells_;
  std::vector<std::string> attrs_;
  std::string sgr_;
  int row_ = 1, column_ = 1;
};

// The screen as the user saw it when key read number n (from 0) began.
inline VirtualScreen screen_at_read(const CapturingTerminal& terminal, std::size_t n) {
  return VirtualScreen(terminal.output_at_read(n));
}

}  // namespace vellomar::testing
