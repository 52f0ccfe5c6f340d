// Patterns arrive in netmail queries and from the keeper's searches. The input is a pattern
// up to the first line feed and the text it is matched against behind it. The compiler must
// stay inside its 256-byte buffer, the matcher must end, and letter case must never matter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "search/pattern_matcher.h"

namespace vellomar {
namespace {

// The longest text a caller passes is an echo's long description.
constexpr std::size_t kLongestSubject = 1110;

// Guards on both sides of the code buffer: a store outside it lands in one of them.
struct GuardedProgram {
  std::array<std::uint8_t, 64> before;
  PatternProgram code;
  std::array<std::uint8_t, 64> after;
};

std::string with_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

const char* compiled(std::string_view pattern, PatternProgram& out) {
  GuardedProgram g;
  g.before.fill(0xA5);
  g.after.fill(0x5A);
  g.code.fill(0xEE);
  const char* error = compile_pattern(pattern, g.code);
  fuzzing::require(std::all_of(g.before.begin(), g.before.end(), [](std::uint8_t b) { return b == 0xA5; }) &&
                       std::all_of(g.after.begin(), g.after.end(), [](std::uint8_t b) { return b == 0x5A; }),
                   "the compiler stores only inside its buffer");
  out = g.code;
  return error;
}

// The matcher as plainly written, without remembering anything: exponential, so it checks
// only short texts. It reads code the compiler made, so it trusts its element sizes.
class PlainMatcher {
 public:
  PlainMatcher(const PatternProgram& code, std::string_view text) : code_(code), text_(text) {}
  bool anywhere() {
    std::size_t end = 0;
    for (std::size_t s = 0; s < text_.size(); ++s) {
      if (match(0, s, end)) return true;
    }
    return false;
  }

 private:
  std::size_t size_at(std::size_t pc) const {
    switch (code_[pc]) {
      case 1: return 2;
      case 5: case 6: return 1 + code_[pc + 1];
      case 7: case 8: case 9: return size_at(pc + 1) + 2;
      default: return 1;
    }
  }
  bool member(std::size_t pc, std::uint8_t c) const {
    for (std::size_t m = pc + 2; m < pc + 1 + code_[pc + 1]; ++m) {
      if (code_[m] == 14) {
        if (c >= code_[m + 1] && c <= code_[m + 2]) return true;
        m += 2;
      } else if (code_[m] == c) {
        return true;
      }
    }
    return false;
  }
  bool match(std::size_t pc, std::size_t tp, std::size_t& end) {
    for (;;) {
      const std::uint8_t op = code_[pc];
      std::uint8_t c = tp < text_.size() ? static_cast<std::uint8_t>(text_[tp]) : 0;
      if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + 32);
      std::size_t after = 0;
      switch (op) {
        case 15: end = tp; return true;
        case 1: if (tp >= text_.size() || c != code_[pc + 1]) return false; ++tp; break;
        case 2: if (tp != 0) return false; break;
        case 3: if (tp != text_.size()) return false; break;
        case 4: if (tp >= text_.size()) return false; ++tp; break;
        case 5: case 6: if (tp >= text_.size() || member(pc, c) != (op == 5)) return false; ++tp; break;
        case 9: if (match(pc + 1, tp, after)) tp = after; break;
        case 7: case 8: {
          if (op == 8) {
            if (!match(pc + 1, tp, after)) return false;
            tp = after;
          }
          const std::size_t start = tp;
          while (tp < text_.size() && match(pc + 1, tp, after) && after != tp) tp = after;
          for (std::size_t at = tp;; --at) {
            if (match(pc + size_at(pc), at, end)) return true;
            if (at == start) return false;
          }
        }
        default: return false;
      }
      pc += size_at(pc);
    }
  }
  const PatternProgram& code_;
  std::string_view text_;
};

bool plain_word(std::string_view pattern) {
  return !pattern.empty() && std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
  });
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  const std::string_view input = fuzzing::as_text(data, size);
  const std::size_t line_end = input.find('\n');
  const std::string_view pattern = input.substr(0, line_end);
  std::string_view subject = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  subject = subject.substr(0, kLongestSubject);

  PatternProgram lower_code{};
  PatternProgram upper_code{};
  const char* lower_error = compiled(with_case(pattern, false), lower_code);
  const char* upper_error = compiled(with_case(pattern, true), upper_code);
  fuzzing::require((lower_error == nullptr) == (upper_error == nullptr), "letter case never decides whether a pattern compiles");
  if (lower_error == nullptr) {
    fuzzing::require(lower_code == upper_code, "a pattern compiles the same in either letter case");
  }

  std::string caller(pattern);
  const int result = pmatch(caller, subject);
  fuzzing::require(result == 0 || result == 1, "pmatch answers 0 or 1");
  fuzzing::require(caller.size() == pattern.size() && (pattern.empty() || pattern[0] != '*' || caller[0] == '.'),
                   "only a leading asterisk of the pattern changes, into a dot");
  std::string again(pattern);
  fuzzing::require(pmatch(again, with_case(subject, true)) == result && pmatch(again, with_case(subject, false)) == result,
                   "letter case of the text never matters");

  const std::string_view text = subject.substr(0, subject.find('\0'));
  const std::size_t closures = static_cast<std::size_t>(std::count_if(pattern.begin(), pattern.end(), [](char c) {
    return c == '*' || c == '+' || c == '?';
  }));
  if (lower_error == nullptr && text.size() <= 24 && closures <= 6) {
    fuzzing::require(PlainMatcher(lower_code, text).anywhere() == (result == 1),
                     "remembering outcomes never changes an answer");
  }

  // A pattern of letters, digits and blanks is a plain search for that text.
  if (plain_word(pattern) && pattern.size() <= 127) {
    const bool found = with_case(text, false).find(with_case(pattern, false)) != std::string::npos;
    fuzzing::require(result == (found ? 1 : 0), "a plain word matches exactly where it occurs");
  }
  return 0;
}
