/*
 * Reads values off the front of one line of text, each step moving the shared cursor pos_ over
 * text_. A step that can fail tests first or works on a local index, and stores pos_ only after a
 * match, so a caller may try another step from the same place. The views from word and run_until
 * point into the scanned text, which must outlive them.
 */
#include "netmail/text_scan.h"

#include <limits>

namespace vellomar {

bool is_scan_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void TextScanner::skip_space() {
  while (pos_ < text_.size() && is_scan_space(text_[pos_])) ++pos_;
}

bool TextScanner::number(std::int32_t& value) {
  std::size_t at = pos_;
  while (at < text_.size() && is_scan_space(text_[at])) ++at;
  bool negative = false;
  if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) negative = text_[at++] == '-';
  const std::size_t digits_start = at;
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  // The negative limit is one larger, 2147483648, which fits the 64-bit magnitude but not a
  // positive int32_t.
  constexpr std::int64_t kLow = -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
  const std::int64_t limit = negative ? kLow : kHigh;
  std::int64_t magnitude = 0;
  while (at < text_.size() && text_[at] >= '0' && text_[at] <= '9') {
    magnitude = magnitude * 10 + (text_[at] - '0');
    if (magnitude > limit) magnitude = limit;  // stays clamped for every further digit
    ++at;
  }
  // A lone sign, as in " -x", fails here with value and pos_ untouched, so even the skipped blank
  // is still ahead.
  if (at == digits_start) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  pos_ = at;
  return true;
}

bool TextScanner::literal(char c) {
  if (pos_ >= text_.size() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

bool TextScanner::word(std::string_view& out) {
  std::size_t at = pos_;
  while (at < text_.size() && is_scan_space(text_[at])) ++at;
  const std::size_t start = at;
  while (at < text_.size() && !is_scan_space(text_[at])) ++at;
  if (at == start) return false;
  out = text_.substr(start, at - start);
  pos_ = at;
  return true;
}

// Leading white space counts as part of the run unless `stops` lists it.
bool TextScanner::run_until(std::string_view stops, std::string_view& out) {
  std::size_t at = pos_;
  while (at < text_.size() && stops.find(text_[at]) == std::string_view::npos) ++at;
  if (at == pos_) return false;
  out = text_.substr(pos_, at - pos_);
  pos_ = at;
  return true;
}

bool TextScanner::any_char() {
  if (pos_ >= text_.size()) return false;
  ++pos_;
  return true;
}

std::int32_t leading_long(std::string_view text) {
  std::int32_t value = 0;
  TextScanner scan(text);
  return scan.number(value) ? value : 0;
}

}  // namespace vellomar
