#pragma once
// Reads the text of a submission line by line: a line runs to the first CR or LF; then all
// white space is passed over, so empty lines vanish and leading blanks and tabs of the next
// line are dropped. A line of more than kMaxLineLength characters is passed over whole.
// The text ends at its first NUL byte (the terminator of a stored message) or at its end.
#include <cstddef>
#include <string_view>

namespace vellomar {

inline constexpr std::size_t kMaxLineLength = 128;

class LineReader {
 public:
  explicit LineReader(std::string_view text);
  // The next line (never empty, no CR or LF in it), viewing the reader's text; false at the end.
  bool next(std::string_view& line);

 private:
  void skip_space();
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace vellomar
