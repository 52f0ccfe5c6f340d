#pragma once
// Replays what the program wrote to a terminal onto an 80 x 25 grid of bytes, so tests can
// ask what a row shows and in which colours, rather than matching escape sequences.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_terminal.h"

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

// A scripted keyboard that notes how much output there was each time a key was read, so a
// test can look at the screen as the user saw it while the program waited.
class SnapshotTerminal final : public Terminal {
 public:
  explicit SnapshotTerminal(ScriptedTerminal& inner) : inner_(inner) {}
  bool output_is_terminal() const override { return inner_.output_is_terminal(); }
  bool keyboard_is_terminal() const override { return inner_.keyboard_is_terminal(); }
  void write(std::string_view bytes) override { inner_.write(bytes); }
  void write_error(std::string_view bytes) override { inner_.write_error(bytes); }
  void flush() override {}
  bool key_waiting() override { return inner_.key_waiting(); }
  int read_key(std::chrono::milliseconds timeout) override {
    reads_.push_back(inner_.output.size());
    return inner_.read_key(timeout);
  }
  int read_key() override {
    reads_.push_back(inner_.output.size());
    return inner_.read_key();
  }
  bool input_ended() const override { return inner_.input_ended(); }
  void suspend() override {}
  void resume() override {}

  std::size_t key_reads() const { return reads_.size(); }
  // The screen when key read number n (from 0) began.
  VirtualScreen screen_at_read(std::size_t n) const {
    return VirtualScreen(std::string_view(inner_.output).substr(0, reads_.at(n)));
  }
  VirtualScreen screen() const { return VirtualScreen(inner_.output); }

 private:
  ScriptedTerminal& inner_;
  std::vector<std::size_t> reads_;
};

}  // namespace vellomar::testing
