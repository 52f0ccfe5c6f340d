/*
 * Reads keys and turns them into answers: a position among accepted keys, a line of text, or just
 * the fact that a key came. Questions are flushed to the screen before the wait, so the user sees
 * what is asked. A break or a missing answer travels up as a FatalEnd inside OrEnd, which a caller
 * checks before it takes the value.
 */
#include "console/prompts.h"

#include <algorithm>
#include <cctype>
#include <chrono>


namespace vellomar {
namespace {

constexpr auto kPauseLimit = std::chrono::minutes(5);
// The longest single wait of any_key_pause before it looks again for a break or the limit.
constexpr auto kPausePoll = std::chrono::milliseconds(1000);

}  // namespace

void empty_keyboard(Terminal& terminal) {
  // Keys from a pipe are a script: each byte is meant for a wait of its own.
  if (!terminal.keyboard_is_terminal()) return;
  while (terminal.key_waiting()) {
    // Stops at the end of input whatever key_waiting still reports.
    if (terminal.read_key() == kEndOfInput) break;
  }
}

FatalEnd keyboard_timeout_end() {
  FatalEnd end(kKeyboardTimeoutCode);
  end.to_error_output(kKeyboardTimeoutText).to_activity_log(kKeyboardTimeoutText);
  return end;
}

FatalEnd break_end(int code) { return FatalEnd(code); }

OrEnd<bool> asked_yes(Prompt& prompt, std::string_view question) {
  constexpr int kAnswerNo = 2;  // the position of 'N' in "YN\r"
  OrEnd<int> answer = prompt.ask(question, "YN\r");
  if (answer.ended()) return std::move(answer).end();
  // Y is position 1 and Enter 3, so both count as yes.
  return answer.value() != kAnswerNo;
}

int key_index(char c, std::string_view text) {
  if (c == '\0') return static_cast<int>(text.size());
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int read_dos_key(Terminal& terminal, int& scan) {
  scan = 0;
  const int key = terminal.read_key();
  if (key == 0) {
    scan = terminal.read_key();
    // Input that ends between the two bytes counts as ended, not as an extended key.
    if (scan == kEndOfInput) return kEndOfInput;
  }
  return key;
}

OrEnd<int> prompt_keys(Screen& screen, std::string_view question, std::string_view keys) {
  screen.put(question);
  screen.put(" ");
  screen.flush();
  for (;;) {
    int scan = 0;
    int key = read_dos_key(screen.terminal(), scan);
    if (key == kEndOfInput) {
      // A break answers nothing: the default must not be taken for the keeper's answer.
      if (broken(screen.terminal())) return break_end(screen.terminal().break_code());
      // Without Enter among the keys there is no default. With it, the end of input goes on as
      // Enter and is echoed as a blank.
      if (key_index('\r', keys) < 0) return keyboard_timeout_end();
      key = '\r';
    }
    if (key == 0 || key == 27) continue;  // extended keys and Esc are not answers
    const char c = static_cast<char>(std::toupper(key));
    if (c == '|') continue;
    // Positions are 0-based here and 1-based in the result: y typed for "YN\r" is found at 0 and
    // returned as 1.
    const std::size_t at = keys.rfind(c);
    if (at == std::string_view::npos) continue;
    screen.put_char(c == '\r' ? ' ' : c);
    screen.flush();
    return static_cast<int>(at) + 1;
  }
}

OrEnd<int> any_key_pause(Screen& screen, const Clock& clock, InputState& input) {
  if (input.pause_key_seen) return 1;
  Terminal& terminal = screen.terminal();
  screen.put("\n - any key - ");
  screen.flush();
  for (;;) {
    // A key typed ahead wins even when the 5 minutes are already over.
    int key = kNoKey;
    if (terminal.key_waiting()) {
      key = terminal.read_key();
    } else if (broken(terminal)) {
      return break_end(terminal.break_code());
    } else if (terminal.input_ended()) {
      return 0;
    } else {
      const auto elapsed = clock.since_start();
      if (elapsed >= kPauseLimit) return keyboard_timeout_end();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kPauseLimit - elapsed);
      // With 300 ms left the wait is 300 ms, otherwise at most a second; kNoKey then sends the
      // loop round to repeat its checks.
      key = terminal.read_key(std::min(left, kPausePoll));
    }
    if (key == kNoKey) continue;
    if (key == kEndOfInput) {
      if (broken(terminal)) return break_end(terminal.break_code());
      return 0;
    }
    empty_keyboard(terminal);
    // Set only after a key, so an ended input does not make later pauses return 1.
    input.pause_key_seen = true;
    return 0;
  }
}

int wait_for_key(Terminal& terminal, bool* extended) {
  int scan = 0;
  const int key = read_dos_key(terminal, scan);
  // False at the end of input, even when that fell between the two bytes of an extended key.
  if (extended != nullptr) *extended = key == 0;
  if (key == kEndOfInput) return kEndOfInput;
  empty_keyboard(terminal);
  return key == 0 ? scan : key;
}

std::string read_line(Screen& screen, std::size_t max_length) {
  std::string line;
  screen.flush();
  for (;;) {
    int scan = 0;
    const int key = read_dos_key(screen.terminal(), scan);
    // The end of input hands back what was typed so far.
    if (key == kEndOfInput || key == '\r' || key == '\n') break;
    if (key == 0 || key == 27) continue;
    // Must come before the test below, which would drop 8 as a control key.
    if (key == 8 || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        screen.put("\b \b");
        screen.flush();
      }
      continue;
    }
    // A full line takes no more characters and echoes none, so the screen matches the result.
    if (key < 32 || line.size() >= max_length) continue;
    line += static_cast<char>(key);
    screen.put_char(static_cast<char>(key));
    screen.flush();
  }
  return line;
}

}  // namespace vellomar
