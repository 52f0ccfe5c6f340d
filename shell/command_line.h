#pragma once
// parmv: the argument table, and the switches start-up sets from the command line.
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
  bool menu_mode = false;
  bool show_passwords = false;
  bool skip_version_check = false;
  // The netmail writer's state of the run, owned by start-up (its counters are set once per
  // run); the commands that write netmail use it. Null outside a whole run.
  NetmailState* netmail = nullptr;
  // Not 0: a command met a fatal end; the run stops behind it and exits with this code.
  int end_code = 0;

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
