#pragma once
// What a terminal shows after some output, for the tests of text drawn over text (the
// progress counters): the lines, each without its trailing blanks. A line end goes to the
// first column of the next line (the terminal's own CR LF), "\r" to the first column, a
// backspace one column left (never past the first); ESC 7 and ESC 8 keep and restore the
// cursor, ESC [ n G goes to column n. Every other byte is a character.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellomar::testing {

inline std::vector<std::string> rendered_lines(std::string_view bytes) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0, kept_row = 0, kept_column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      ++row;
      column = 0;
      if (row == lines.size()) lines.emplace_back();
      continue;
    }
    if (c == '\r') {
      column = 0;
      continue;
    }
    if (c == '\b') {
      if (column > 0) --column;
      continue;
    }
    if (c == '\x1b' && i + 1 < bytes.size()) {
      if (bytes[i + 1] == '7' || bytes[i + 1] == '8') {
        if (bytes[i + 1] == '7') {
          kept_row = row;
          kept_column = column;
        } else {
          row = kept_row;
          column = kept_column;
        }
        ++i;
        continue;
      }
      if (bytes[i + 1] == '[') {
        std::size_t end = i + 2, n = 0;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') n = n * 10 + (bytes[end++] - '0');
        if (end < bytes.size() && bytes[end] == 'G') {
          column = n > 0 ? n - 1 : 0;
          i = end;
          continue;
        }
      }
    }
    std::string& line = lines[row];
    if (column >= line.size()) line.resize(column + 1, ' ');
    line[column++] = c;
  }
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return lines;
}

// The numbers of the open-ended counters drawn in `bytes`, " <n> entries" each, in order.
inline std::vector<unsigned> entry_counts(const std::string& bytes) {
  std::vector<unsigned> counts;
  for (std::size_t at = bytes.find(" entries"); at != std::string::npos; at = bytes.find(" entries", at + 1)) {
    std::size_t start = at;
    while (start > 0 && bytes[start - 1] >= '0' && bytes[start - 1] <= '9') --start;
    if (start < at) counts.push_back(static_cast<unsigned>(std::stoul(bytes.substr(start, at - start))));
  }
  return counts;
}

}  // namespace vellomar::testing
