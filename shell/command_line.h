#pragma once
// parmv: the argument table. Only the shell reads its slots; the operations below get the
// words they need as parameters.
#include <array>
#include <string>
#include <string_view>

#include "core/fixed_text.h"

namespace vellomar {

struct NetmailState;

inline constexpr int kParmSlots = 30;
inline constexpr int kParmWidth = 40;  // 39 characters and the terminator

struct CommandLine {
  std::array<FixedText<kParmWidth>, kParmSlots> parmv{};
  int argc = 0;  // slots in use, the program path included
  // The program path as started. Slot 0 holds only what fits; a Linux path is often longer
  // than a slot, and the option diagnostics name the program by its whole path.
  std::string program_path;
  // How many OS or BATCH lines this line runs inside (0 for the program's own command line).
  int nesting = 0;

  // A slot that is not in use reads as empty text.
  std::string_view slot(int i) const {
    return (i >= 0 && i < kParmSlots) ? parmv[static_cast<std::size_t>(i)].view() : std::string_view();
  }
  // The whole program path when start-up recorded it, else slot 0.
  std::string_view program() const { return program_path.empty() ? slot(0) : std::string_view(program_path); }
  // Slot 1, then each further slot in use behind one blank, in upper case.
  std::string joined() const;
};

}  // namespace vellomar
