#pragma once
// A cursor over one line of message text with the steps of the classic scan patterns
// (" ", "%d", "%s", "%[^...]", "%*c", literal characters), so each reader states its
// pattern step by step. Every step reads only inside the given text; nothing is copied
// unbounded. A failed step leaves the cursor where it was, like a scan that stopped there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellomar {

// The white space of the scan patterns: blank, tab, line feed, vertical tab, form feed, CR.
bool is_scan_space(char c);

class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : text_(text) {}

  // " ": skips any white space (also none).
  void skip_space();
  // "%d" / "%ld": skips white space, then an optional sign and at least one digit. A number
  // beyond the signed 32-bit range is clamped to its limits, as strtol does for a 32-bit long.
  bool number(std::int32_t& value);
  // A literal character of the pattern.
  bool literal(char c);
  // "%s": skips white space, then a run of at least one non-space character.
  bool word(std::string_view& out);
  // "%[^stops]": a run of at least one character that is none of `stops`.
  bool run_until(std::string_view stops, std::string_view& out);
  // "%*c": any one character.
  bool any_char();

  std::string_view rest() const { return text_.substr(pos_); }
  bool at_end() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The decimal number at the start of `text`, as atol reads it: optional white space and sign;
// 0 when there is none; clamped to the signed 32-bit range.
std::int32_t leading_long(std::string_view text);

}  // namespace vellomar
