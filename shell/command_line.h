#pragma once
// parmv: the argument table, and the switches start-up sets from the command line.
#include <array>
#include <string>
#include <string_view>

#include "core/fixed_text.h"

namespace vellomar {

inline constexpr int kParmSlots = 30;
inline constexpr int kParmWidth = 40;  // 39 characters and the terminator

struct CommandLine {
  std::array<FixedText<kParmWidth>, kParmSlots> parmv{};
  int argc = 0;  // slots in use, the program path included
  bool menu_mode = false;
  bool show_passwords = false;
  bool skip_version_check = false;

  // A slot that is not in use reads as empty text.
  std::string_view slot(int i) const {
    return (i >= 0 && i < kParmSlots) ? parmv[static_cast<std::size_t>(i)].view() : std::string_view();
  }
  // Slot 1, then each further slot in use behind one blank, in upper case.
  std::string joined() const;
};

}  // namespace vellomar
