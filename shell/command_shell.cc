#include "shell/command_shell.h"

#include <algorithm>
#include <memory>
#include <string>

#include "console/prompts.h"
#include "core/context.h"
#include "core/logs.h"
#include "imports/text_lines.h"
#include "platform/path.h"
#include "shell/command_line.h"
#include "shell/command_table.h"

namespace vellomar {
namespace {

constexpr std::size_t kLineLimit = 127;
constexpr int kLastLineSlot = 14;
// A batch file that runs itself (or two that run each other) would nest without end; past
// this depth a BATCH or OS line is refused instead.
constexpr int kNestingLimit = 16;

bool first_word_is_exit(const CommandLine& line) { return equal_ignoring_case(line.slot(1), "EXIT"); }

bool nested_too_deeply(Context& ctx, const CommandLine& args, const char* what) {
  if (args.nesting < kNestingLimit) return false;
  ctx.screen.print("\n%s nested too deeply: not run", what);
  log_activity(ctx, "%s nested too deeply: not run", what);
  return true;
}

}  // namespace

CommandLine split_command_line(std::string_view line, const CommandLine& outer) {
  CommandLine split;
  split.parmv[0] = outer.parmv[0];
  split.program_path = outer.program_path;
  split.nesting = outer.nesting + 1;
  line = line.substr(0, kLineLimit);
  int slot = 1;
  std::size_t at = 0;
  while (slot <= kLastLineSlot) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    // A word wider than a slot keeps what fits, as a slot holds no more.
    split.parmv[static_cast<std::size_t>(slot)].assign(line.substr(at, end - at));
    ++slot;
    at = end;
  }
  split.argc = slot;
  return split;
}

OrEnd<int> command_shell(Context& ctx, const CommandLine& args) {
  if (nested_too_deeply(ctx, args, "OS")) return 0;
  log_activity(ctx, "Starting Vellomar Operating System");
  ctx.screen.put("\nStarting Vellomar Operating System");
  for (;;) {
    ctx.screen.put("\n\nVellomar OS: ");
    const std::string typed = read_line(ctx.screen, kLineLimit);
    // With the keyboard input gone no line can come any more: the shell ends as at EXIT
    // instead of answering empty lines for ever.
    if (typed.empty() && ctx.terminal.input_ended()) break;
    const CommandLine line = split_command_line(typed, args);
    OrEnd<int> ran = verbose_dispatch(ctx, line);
    if (ran.ended()) return ran;
    if (first_word_is_exit(line)) break;
  }
  log_activity(ctx, "Exiting Vellomar Operating System");
  ctx.screen.put("\nExiting Vellomar Operating System");
  return 0;
}

OrEnd<int> run_batch(Context& ctx, const CommandLine& args) {
  const std::string name(args.slot(2));
  if (name.empty()) return 1;
  if (nested_too_deeply(ctx, args, "BATCH")) return 0;
  log_activity(ctx, "Running Vellomar batch file %s...", name.c_str());
  ctx.screen.print("\nRunning Vellomar batch file %s...", name.c_str());
  std::unique_ptr<File> file;
  if (!ctx.fs.open(name, OpenMode::kRead, file).ok()) return 0;
  ctx.screen.put("\n");
  TextLines lines(*file);
  std::string text;
  while (lines.next(text)) {
    const CommandLine line = split_command_line(text, args);
    if (line.argc < 2) continue;  // a line of blanks only
    for (int i = 1; i < line.argc; ++i) {
      ctx.screen.put(line.slot(i));
      ctx.screen.put(" ");
    }
    ctx.screen.put("\n");
    OrEnd<int> ran = verbose_dispatch(ctx, line);
    if (ran.ended()) return ran;
    if (first_word_is_exit(line)) break;
  }
  return 0;
}

}  // namespace vellomar
