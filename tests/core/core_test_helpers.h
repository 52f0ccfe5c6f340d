#pragma once
// Small steps the core tests share: reading back a history file and filling the command line.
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

namespace vellomar::testing {

// Every whole entry of a history file's bytes, in file order.
inline std::vector<HISTENTRY> history_entries(const std::string& bytes) {
  std::vector<HISTENTRY> out;
  for (std::size_t at = 0; at + kHistEntrySize <= bytes.size(); at += kHistEntrySize) {
    HISTENTRY e;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
    EXPECT_TRUE(read_history_entry(std::span<const std::uint8_t>(p, kHistEntrySize), e));
    out.push_back(e);
  }
  return out;
}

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
