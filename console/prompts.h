#pragma once
// Questions and waits outside forms, and the prompt interface domain operations ask through.
#include <chrono>
#include <string>
#include <string_view>

#include "console/input_state.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/fatal_end.h"
#include "platform/terminal.h"

namespace vellomar {

inline constexpr const char* kKeyboardTimeoutText = "Timeout... No keyboard activity for interactive option.";
inline constexpr int kKeyboardTimeoutCode = 9;

// The end of the run when the keyboard gave no answer: the timeout message on the error
// output and in the activity log, exit code 9.
FatalEnd keyboard_timeout_end();
// The end of the run after a break key (Ctrl-C outside the editors, Ctrl-\): exit code
// 130 or 131, nothing more written.
FatalEnd break_end(int code);
// The break as an end of the run, once the keyboard reported one.
inline bool broken(const Terminal& terminal) { return terminal.break_code() != 0; }

// Writes the question and one blank, waits for one of `keys` (upper-case letters, "\r" for
// Enter), echoes it and returns its 1-based position (the later one when it occurs twice).
// At the end of the keyboard input: Enter when `keys` accepts it, else the keyboard timeout.
OrEnd<int> prompt_keys(Screen& screen, std::string_view question, std::string_view keys);
// 0-based position of the first c in text, or -1; for c = 0 the length of the text.
int key_index(char c, std::string_view text);
// " - any key - " and a wait, given up 5 minutes after the program started (the keyboard
// timeout); the typed-ahead keys behind the one that ended it are emptied (empty_keyboard).
// Result 1 when skipped because a key was pressed at it before, 0 after a key.
OrEnd<int> any_key_pause(Screen& screen, const Clock& clock, InputState& input);
// Throws away the keys typed ahead on a terminal keyboard, so that a key pressed before a
// question cannot answer it. Piped keys are left alone: each is meant for a wait of its own.
void empty_keyboard(Terminal& terminal);
// Waits for one key and empties the typed-ahead input (empty_keyboard); returns at once at
// the end of input.
// Result: the key (an extended key's scan code, with `extended` set), or kEndOfInput.
int wait_for_key(Terminal& terminal, bool* extended = nullptr);
// Reads one key in the DOS form: the byte, or for an extended key 0 and then (in `scan`)
// its code. kEndOfInput at the end of input.
int read_dos_key(Terminal& terminal, int& scan);
// A line prompt's answer: echoed, Backspace removes, Enter ends; at most `max_length`
// characters. An empty line at the end of input.
std::string read_line(Screen& screen, std::size_t max_length = 255);

// The questions a domain operation asks ("Announce the update (Y/n)?"). At the console the
// keyboard answers them; where nobody sits at the keyboard (mail processing) an answerer
// fixed by the configuration does, and the operation runs the same way.
class Prompt {
 public:
  virtual ~Prompt() = default;
  // As prompt_keys: the 1-based position of the answer in `keys`, or the end of the run.
  virtual OrEnd<int> ask(std::string_view question, std::string_view keys) = 0;
};

class KeyboardPrompt final : public Prompt {
 public:
  explicit KeyboardPrompt(Screen& screen) : screen_(screen) {}
  OrEnd<int> ask(std::string_view question, std::string_view keys) override {
    return prompt_keys(screen_, question, keys);
  }

 private:
  Screen& screen_;
};

// A "(Y/n)" question: true unless the answer is N (Enter means yes).
OrEnd<bool> asked_yes(Prompt& prompt, std::string_view question);

}  // namespace vellomar
