#pragma once
// ADD: a new echo entered line by line, and the tag prompt it starts with.
#include <string>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;
class Screen;

inline constexpr std::size_t kTagPlaces = 35;

// An area tag typed into an empty field of 35 places: Enter ends it, Backspace erases,
// blanks are dropped, every other character is folded to upper case; past 35 characters a
// key only beeps. Control and extended keys are not stored. The end of the keyboard input
// ends it like Enter.
std::string read_tag(Screen& screen);

// The ADD dialogue (ADD GROUP is the shell's: it goes to the group database). Result 0;
// 1 when the new echo cannot be stored; the end of the run when a question gets no answer.
OrEnd<int> add_interactive(Context& ctx);

}  // namespace vellomar
