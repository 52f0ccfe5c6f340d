#pragma once
// The argument table as start-up fills it: "vellomar" in slot 0, then the words.
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace vellomar::testing {

inline CommandLine command_line(const std::vector<std::string>& words) {
  CommandLine args;
  args.parmv[0].assign("vellomar");
  for (std::size_t i = 0; i < words.size(); ++i) args.parmv[i + 1].assign(words[i]);
  args.argc = static_cast<int>(words.size()) + 1;
  return args;
}

}  // namespace vellomar::testing
