#pragma once
// Small steps the core tests share: reading back a history file and filling the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/context.h"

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

// The words of a command line into parmv, slot 0 first.
inline void set_args(Context& ctx, std::initializer_list<const char*> words) {
  int i = 0;
  for (const char* w : words) ctx.args.parmv[static_cast<std::size_t>(i++)].assign(w);
  ctx.args.argc = i;
}

}  // namespace vellomar::testing
