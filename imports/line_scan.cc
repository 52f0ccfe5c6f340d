/*
 * Walks one line from left to right in small matching steps, so that a list format can be written
 * as a chain of calls joined with &&. The steps share a position and a success flag; the flag is
 * never set back to true, so another attempt at the same line needs a new scanner. A failing step
 * may already have moved the position, past white space or part of a pattern, so rest() need not
 * show where that step began.
 */
#include "imports/line_scan.h"

#include <algorithm>
#include <limits>

namespace vellomar {

void LineScan::skip_space() {
  while (pos_ < text_.size() && is_scan_space(text_[pos_])) ++pos_;
}

bool LineScan::literal(std::string_view pattern) {
  if (!ok_) return false;
  for (char p : pattern) {
    if (p == ' ') {
      skip_space();
    } else if (pos_ < text_.size() && text_[pos_] == p) {
      ++pos_;
    } else {
      return fail();
    }
  }
  return true;
}

bool LineScan::text_until(std::string_view stops, std::size_t width, std::string& out) {
  if (!ok_) return false;
  std::size_t end = pos_;
  while (end < text_.size() && end - pos_ < width && stops.find(text_[end]) == std::string_view::npos) ++end;
  if (end == pos_) return fail();
  out.assign(text_.substr(pos_, end - pos_));
  pos_ = end;
  return true;
}

bool LineScan::item_until(std::string_view stops, std::size_t width, std::string& out) {
  if (!ok_) return false;
  std::size_t end = pos_;
  while (end < text_.size() && stops.find(text_[end]) == std::string_view::npos) ++end;
  if (end == pos_) return fail();
  out.assign(text_.substr(pos_, std::min(end - pos_, width)));
  // The position passes the whole run even when the text was cut: with width 3, "ABCDE)" gives
  // "ABC" and the next step sees ")".
  pos_ = end;
  return true;
}

bool LineScan::run_of(std::string_view chars, std::string& out) {
  if (!ok_) return false;
  std::size_t end = pos_;
  while (end < text_.size() && chars.find(text_[end]) != std::string_view::npos) ++end;
  if (end == pos_) return fail();
  out.assign(text_.substr(pos_, end - pos_));
  pos_ = end;
  return true;
}

bool LineScan::skip_run(std::string_view chars) {
  std::string ignored;
  return run_of(chars, ignored);
}

bool LineScan::skip_char() {
  if (!ok_) return false;
  if (pos_ == text_.size()) return fail();
  ++pos_;
  return true;
}

bool LineScan::chars(std::size_t count, std::string& out) {
  if (!ok_) return false;
  if (text_.size() - pos_ < count) return fail();
  out.assign(text_.substr(pos_, count));
  pos_ += count;
  return true;
}

bool LineScan::word(std::size_t width, std::string& out) {
  if (!ok_) return false;
  skip_space();
  std::size_t end = pos_;
  while (end < text_.size() && !is_scan_space(text_[end])) ++end;
  if (end == pos_) return fail();
  out.assign(text_.substr(pos_, std::min(end - pos_, width)));
  pos_ = end;
  return true;
}

bool LineScan::number(std::int32_t& out) {
  if (!ok_) return false;
  skip_space();
  std::size_t at = pos_;
  const bool negative = at < text_.size() && text_[at] == '-';
  if (at < text_.size() && (text_[at] == '-' || text_[at] == '+')) ++at;
  const std::size_t digits = at;
  std::int64_t value = 0;
  // One above the largest 32-bit value, so that the negative end can be reached too. Holding the
  // value here at each digit keeps the next multiplication far inside 64 bits: "99999999999" stops
  // at 2147483648 and comes out as 2147483647, with a minus sign as -2147483648.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; ++at) {
    value = std::min(value * 10 + (text_[at] - '0'), kLimit);
  }
  if (at == digits) return fail();
  if (negative) value = -value;
  out = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  pos_ = at;
  return true;
}

}  // namespace vellomar
