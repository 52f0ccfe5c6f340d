#pragma once
// Reads a line the way the list formats are described: a pattern of literal text, blanks
// that skip any white space, bounded text runs, numbers and skipped characters, one step
// after another. The first step that does not match fails every step after it, so the
// fields read before it keep their values and the ones behind it stay empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "netmail/text_scan.h"  // is_scan_space: the white space of the C locale

namespace vellomar {

class LineScan {
 public:
  explicit LineScan(std::string_view text) : text_(text) {}

  // Each blank in `pattern` skips any white space (none included); every other character
  // must be the next one of the line.
  bool literal(std::string_view pattern);
  // One or more characters up to one of `stops` or the end of the line, at most `width`
  // of them; the characters behind the width stay for the next step.
  bool text_until(std::string_view stops, std::size_t width, std::string& out);
  // Like text_until, but the whole run is consumed and only its first `width` characters
  // are kept, so a long item is cut instead of being split into two.
  bool item_until(std::string_view stops, std::size_t width, std::string& out);
  // One or more characters out of `chars`.
  bool run_of(std::string_view chars, std::string& out);
  bool skip_run(std::string_view chars);
  bool skip_char();  // any one character, white space included
  bool chars(std::size_t count, std::string& out);  // exactly `count` characters
  // White space skipped, then one or more other characters; only the first `width` kept.
  bool word(std::size_t width, std::string& out);
  // White space skipped, then an optional sign and one or more digits. Values beyond the
  // 32-bit range are held at its ends.
  bool number(std::int32_t& out);

  bool ok() const { return ok_; }
  std::string_view rest() const { return text_.substr(pos_); }

 private:
  void skip_space();
  bool fail() { return ok_ = false; }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};


}  // namespace vellomar
