/*
 * Measures each text with one vsnprintf pass, then writes it with a second.
 */
#include "platform/format.h"

#include <cstdio>

namespace vellomar {

std::string vformat_text(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up the list it reads; `args` must stay unread for the second pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return std::string();
  // Room for vsnprintf's closing NUL: "abc" takes 4 bytes, and resize leaves 3.
  std::string out(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = vformat_text(format, args);
  va_end(args);
  return out;
}

}  // namespace vellomar
