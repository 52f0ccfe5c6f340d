#pragma once
// Small steps the core tests share: filling the command line and running HISTORY as the shell does.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/text_stream.h"
#include "core/context.h"
#include "platform/path.h"
#include "shell/command_line.h"
#include "tests/support/records.h"

namespace vellomar::testing {

// The words of a command line into parmv, slot 0 first, the way the shell holds them.
inline void set_args(CommandLine& args, std::initializer_list<const char*> words) {
  args = CommandLine{};
  int i = 0;
  for (const char* w : words) args.parmv[static_cast<std::size_t>(i++)].assign(w);
  args.argc = i;
}

// HISTORY's words from the command line, passed on as the shell does.
inline int history_from(Context& ctx, TextStream& out, const CommandLine& args) {
  return show_history(ctx, out, args.slot(2), equal_ignoring_case(args.slot(3), "PACK"));
}

}  // namespace vellomar::testing
