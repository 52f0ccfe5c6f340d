#pragma once
// Questions and waits outside forms.
#include <string>
#include <string_view>

namespace vellomar {

struct Context;

// Writes the question and one blank, waits for one of `keys` (upper-case letters, "\r" for
// Enter), echoes it and returns its 1-based position (the later one when it occurs twice).
// At the end of the keyboard input: Enter when `keys` accepts it, else the pause's timeout
// message and exit code 9.
int prompt_keys(Context& ctx, std::string_view question, std::string_view keys);
// 0-based position of the first c in text, or -1; for c = 0 the length of the text.
int key_index(char c, std::string_view text);
// " - any key - " and a wait, given up 5 minutes after the program started (exit code 9).
// Result 1 when skipped because a key was pressed at it before, 0 after a key.
int any_key_pause(Context& ctx);
// Waits for one key and empties the typed-ahead input; returns at once at the end of input.
// Result: the key (an extended key's scan code, with `extended` set), or kEndOfInput.
int wait_for_key(Context& ctx, bool* extended = nullptr);
// Reads one key in the DOS form: the byte, or for an extended key 0 and then (in `scan`)
// its code. kEndOfInput at the end of input.
int read_dos_key(Context& ctx, int& scan);
// A line prompt's answer: echoed, Backspace removes, Enter ends; at most `max_length`
// characters. An empty line at the end of input.
std::string read_line(Context& ctx, std::size_t max_length = 255);

}  // namespace vellomar
