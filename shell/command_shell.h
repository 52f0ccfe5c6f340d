#pragma once
// OS and BATCH: many command lines in one run, each split into the argument table and handed
// to the verbose dispatch, so every command word works as it does on the program's command
// line while the database, the logs and the configuration stay open.
#include <string_view>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;
struct CommandLine;

// A line's words as the argument table: the first in slot 1, the next ones in slots 2 to 14
// (more are ignored), separated by one or more blanks; at most 127 characters of the line
// count. Slot 0 and the program path are taken from `outer`, and the line is one level
// deeper than `outer`.
CommandLine split_command_line(std::string_view line, const CommandLine& outer);

// OS: the "Vellomar OS: " prompt until a line whose first word is EXIT (dispatched too), or
// until the keyboard input ends. Result 0.
OrEnd<int> command_shell(Context& ctx, const CommandLine& args);

// BATCH <filespec>: the file's lines dispatched one by one, up to a line whose first word is
// EXIT (dispatched too) or the end of the file. Result 1 when no file is named, else 0.
OrEnd<int> run_batch(Context& ctx, const CommandLine& args);

}  // namespace vellomar
