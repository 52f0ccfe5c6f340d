#pragma once
// What a file written in text mode holds for a text: every line feed as CR LF, nothing else
// changed; and what a file holds, read back whole.
#include <fstream>
#include <iterator>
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

// The bytes of the host file `path`; empty when it cannot be read.
inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vellomar::testing
