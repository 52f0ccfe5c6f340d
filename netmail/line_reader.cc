#include "netmail/line_reader.h"

#include "netmail/text_scan.h"

namespace vellomar {

LineReader::LineReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {
  // The first line loses its leading white space too, so a form may begin with empty lines.
  skip_space();
}

void LineReader::skip_space() {
  while (pos_ < text_.size() && is_scan_space(text_[pos_])) ++pos_;
}

bool LineReader::next(std::string_view& line) {
  while (pos_ < text_.size()) {
    const std::size_t start = pos_;
    std::size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text_.size();
    pos_ = end;
    skip_space();
    if (end - start <= kMaxLineLength) {
      line = text_.substr(start, end - start);
      return true;
    }
  }
  return false;
}

}  // namespace vellomar
