#pragma once
// A terminal for tests: keys come from a script, output is collected.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace vellomar {

class ScriptedTerminal : public Terminal {
 public:
  // Keys in the DOS form: "\0H" is Up. `is_terminal` picks which kind of output to imitate.
  explicit ScriptedTerminal(std::string_view keys = {}, bool is_terminal = false)
      : keys_(keys.begin(), keys.end()), is_terminal_(is_terminal) {}

  void add_keys(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  // With a clock, an empty script does not end the input: each timed wait advances the
  // clock by its timeout and reports kNoKey, as a keyboard nobody touches would.
  void keep_input_open(FakeClock* clock) { idle_clock_ = clock; }
  // A terminal screen with keys piped in (by default the keyboard is what the screen is).
  void set_keyboard_is_terminal(bool is_terminal) { keyboard_is_terminal_ = is_terminal; }

  // Keys as a terminal keyboard gives them: Ctrl-C (outside the editors) and Ctrl-\ break.
  bool break_keys = false;
  bool editor_keys = false;  // what set_editor_keys last said

  std::string output;    // everything written to standard output
  std::string controls;  // the part of it written as terminal commands (write_control)
  std::string errors;  // everything written to the error output
  int suspended = 0, resumed = 0;

  bool output_is_terminal() const override { return is_terminal_; }
  bool keyboard_is_terminal() const override { return keyboard_is_terminal_.value_or(is_terminal_); }
  void write(std::string_view bytes) override { output.append(bytes); }
  void write_control(std::string_view bytes) override {
    output.append(bytes);
    controls.append(bytes);
  }
  void write_error(std::string_view bytes) override { errors.append(bytes); }
  void flush() override {}
  bool key_waiting() override { return !keys_.empty(); }
  int read_key(std::chrono::milliseconds timeout) override {
    if (!keys_.empty()) return next();
    if (idle_clock_ != nullptr) {
      idle_clock_->advance(timeout);
      return kNoKey;
    }
    return kEndOfInput;
  }
  int read_key() override {
    if (!keys_.empty()) return next();
    return kEndOfInput;
  }
  bool input_ended() const override { return keys_.empty() && idle_clock_ == nullptr; }
  void suspend() override { ++suspended; }
  void resume() override { ++resumed; }
  void set_editor_keys(bool on) override { editor_keys = on; }
  int break_code() const override { return break_code_; }

 private:
  int next() {
    const auto c = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    if (break_keys && (c == kCtrlBackslash || (c == kCtrlC && !editor_keys))) {
      break_code_ = c == kCtrlC ? kBreakCode : kQuitCode;
      keys_.clear();
      idle_clock_ = nullptr;
      return kEndOfInput;
    }
    return c;
  }
  int break_code_ = 0;
  std::deque<char> keys_;
  bool is_terminal_;
  std::optional<bool> keyboard_is_terminal_;
  FakeClock* idle_clock_ = nullptr;
};

}  // namespace vellomar
