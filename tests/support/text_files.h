#pragma once
// What a file written in text mode holds for a text: every line feed as CR LF, nothing else
// changed.
#include <string>
#include <string_view>

namespace vellomar::testing {

inline std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace vellomar::testing
