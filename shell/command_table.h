#pragma once
// The verbose command words, their help lines and handlers.
#include <span>
#include <string_view>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;
struct CommandLine;

using CommandHandler = OrEnd<int> (*)(Context& ctx, const CommandLine& args);

struct CommandRow {
  const char* word;
  const char* help;  // printed for the word followed by a lone "?"
  CommandHandler handler;  // null for a part of the program not built yet:
  const char* not_built = nullptr;  // then its name, said by command_not_available
};

// The row's handler, or the one placeholder that says its part is not available yet.
OrEnd<int> run_row(Context& ctx, const CommandRow& row, const CommandLine& args);

// The 34 rows, in their fixed order.
std::span<const CommandRow> verbose_commands();
// CLS, DATABASE, PASSWORDS: tried when no row of the main table ran.
std::span<const CommandRow> second_commands();

// A row matches when `command` begins with its word, letter case ignored.
bool command_matches(const CommandRow& row, std::string_view command);
// Whether the command line runs a list or a publication, which reads every record in turn
// from the first: start-up may leave the tag index to that pass.
bool runs_a_pass_over_the_database(const CommandLine& args);
// Prints the help line of every main-table row that matches `command`.
void print_help_lines(Context& ctx, std::string_view command);
// Runs the command line (slot 1 the word); returns the handler's result, or 1 after "\n "
// when no row matched; the end of the run when the handler ended it.
OrEnd<int> verbose_dispatch(Context& ctx, const CommandLine& args);

}  // namespace vellomar
