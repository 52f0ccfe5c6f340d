/*
 * Joins the argument words into one upper-case text, bounded by both `argc` and the number of
 * slots.
 */
#include "shell/command_line.h"

#include <cctype>

namespace vellomar {

std::string CommandLine::joined() const {
  std::string line;
  for (int i = 1; i < argc && i < kParmSlots; ++i) {
    if (i > 1) line += ' ';
    line += slot(i);
  }
  for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return line;
}

}  // namespace vellomar
