#pragma once
// The one capturing terminal of the tests. It runs over a scripted terminal (the keys it
// hands out, the output and error output it collects) and adds what a test needs to see
// where the program waited:
//   - the length of the output each time a key was asked for, so a test can look at the
//     screen as the user saw it while the program waited (output_at_read);
//   - with mark_keys, a mark in the output for each key taken ("<k>", "<end>" when the
//     input has ended), so the output shows where in a listing a pause happened.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_terminal.h"

namespace vellomar::testing {

class CapturingTerminal final : public Terminal {
 public:
  explicit CapturingTerminal(ScriptedTerminal& inner) : inner_(inner) {}
  bool mark_keys = false;

  const std::string& output() const { return inner_.output; }
  const std::string& errors() const { return inner_.errors; }
  std::size_t key_reads() const { return reads_.size(); }
  std::size_t keys_taken() const { return taken_; }
  // The output when key read number n (from 0) began.
  std::string_view output_at_read(std::size_t n) const { return std::string_view(inner_.output).substr(0, reads_.at(n)); }

  bool output_is_terminal() const override { return inner_.output_is_terminal(); }
  bool keyboard_is_terminal() const override { return inner_.keyboard_is_terminal(); }
  void write(std::string_view bytes) override { inner_.write(bytes); }
  void write_error(std::string_view bytes) override { inner_.write_error(bytes); }
  void flush() override {}
  bool key_waiting() override { return inner_.key_waiting(); }
  int read_key(std::chrono::milliseconds timeout) override {
    reads_.push_back(inner_.output.size());
    return taken(inner_.read_key(timeout));
  }
  int read_key() override {
    reads_.push_back(inner_.output.size());
    return taken(inner_.read_key());
  }
  bool input_ended() const override { return inner_.input_ended(); }
  void suspend() override {}
  void resume() override {}

 private:
  int taken(int key) {
    if (key >= 0) ++taken_;
    if (mark_keys && key == kEndOfInput) inner_.output += "<end>";
    if (mark_keys && key >= 0) inner_.output += "<" + std::string(1, static_cast<char>(key)) + ">";
    return key;
  }
  ScriptedTerminal& inner_;
  std::vector<std::size_t> reads_;
  std::size_t taken_ = 0;
};

}  // namespace vellomar::testing
