#include "search/pattern_matcher.h"

#include <cstring>
#include <vector>

namespace vellomar {
namespace {

std::uint8_t lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c; }

std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

class Compiler {
 public:
  Compiler(std::string_view pattern, PatternProgram& code) : p_(up_to_nul(pattern)), code_(code) {}

  const char* run() {
    while (i_ < p_.size()) {
      const char c = p_[i_];
      const char* error = (c == '*' || c == '+' || c == '?') ? occurrence(c) : element();
      if (error) return error;
      if (full_) return kPatternTooLong;
      ++i_;
    }
    store(kCodeEnd);
    store(0);
    return full_ ? kPatternTooLong : nullptr;
  }

 private:
  // Every byte goes through here: a store at 256 or beyond marks the pattern too long instead.
  void store(std::uint8_t b) {
    if (pos_ >= kPatternCodeSize) {
      full_ = true;
      return;
    }
    code_[pos_++] = b;
  }

  // Wraps the most recent element (with any operator already in front of it) in `op`.
  const char* occurrence(char c) {
    if (pos_ == 0) return kIllegalOccurrenceOp;
    const std::uint8_t last = code_[pos_ - 1];
    if (last == kCodeLineStart || last == kCodeLineEnd || last == kCodeOneOrMore || last == kCodeZeroOrOne) {
      return kIllegalOccurrenceOp;
    }
    if (pos_ + 2 > kPatternCodeSize) return kPatternTooLong;
    std::memmove(&code_[element_start_ + 1], &code_[element_start_], pos_ - element_start_);
    code_[element_start_] = c == '*' ? kCodeZeroOrMore : c == '+' ? kCodeOneOrMore : kCodeZeroOrOne;
    code_[pos_ + 1] = kCodeEnd;
    pos_ += 2;
    return nullptr;
  }

  const char* element() {
    element_start_ = pos_;
    switch (p_[i_]) {
      case '^': store(kCodeLineStart); return nullptr;
      case '$': store(kCodeLineEnd); return nullptr;
      case '.': store(kCodeAnyCharacter); return nullptr;
      case '[': return character_class();
      case '\\':
        if (i_ + 1 < p_.size()) ++i_;  // a "\" at the very end stands for itself
        break;
      default: break;
    }
    store(kCodeCharacter);
    store(lower(static_cast<std::uint8_t>(p_[i_])));
    return nullptr;
  }

  const char* character_class() {
    ++i_;
    const bool negated = i_ < p_.size() && p_[i_] == '^';
    if (negated) ++i_;
    store(negated ? kCodeNegatedClass : kCodeClass);
    const std::size_t count_at = pos_;
    store(0);
    bool after_range = false;
    for (;; ++i_) {
      if (full_) return kPatternTooLong;
      if (i_ >= p_.size()) return kUnterminatedClass;
      const char c = p_[i_];
      if (c == ']') break;
      if (c == '\\') {
        if (++i_ >= p_.size()) return kClassTerminatesBadly;
        after_range = member(lower(static_cast<std::uint8_t>(p_[i_])));
      } else if (c == '-' && pos_ > count_at + 1 && !after_range && i_ + 1 < p_.size() && p_[i_ + 1] != ']') {
        const std::uint8_t low = code_[pos_ - 1];
        code_[pos_ - 1] = kCodeRange;
        store(low);
        store(lower(static_cast<std::uint8_t>(p_[++i_])));
        after_range = true;
      } else {
        // A "-" right after a range is a member: "[a-c-e]" holds a to c, "-" and e.
        after_range = member(lower(static_cast<std::uint8_t>(c)));
      }
    }
    if (pos_ == count_at + 1) return kEmptyClass;
    if (full_) return kPatternTooLong;
    code_[count_at] = static_cast<std::uint8_t>(pos_ - count_at);
    return nullptr;
  }

  // Stores one member; true when it went in as a range. The byte 14 would be read back as
  // the range code, so it goes in as the range from 14 to 14.
  bool member(std::uint8_t b) {
    if (b != kCodeRange) {
      store(b);
      return false;
    }
    store(kCodeRange);
    store(b);
    store(b);
    return true;
  }

  std::string_view p_;
  PatternProgram& code_;
  std::size_t i_ = 0;
  std::size_t pos_ = 0;
  std::size_t element_start_ = 0;
  bool full_ = false;
};

class Matcher {
 public:
  Matcher(const PatternProgram& code, std::string_view text) : code_(code), text_(up_to_nul(text)) { slot_.fill(-1); }

  bool anywhere() {
    std::size_t end = 0;
    for (std::size_t start = 0; start < text_.size(); ++start) {
      if (match(0, start, end)) return true;
    }
    return false;
  }

 private:
  // Bytes taken by the element at `pc`, 0 when it is not whole inside the buffer.
  std::size_t element_size(std::size_t pc) const {
    if (pc >= kPatternCodeSize) return 0;
    std::size_t size = 0;
    switch (code_[pc]) {
      case kCodeCharacter: size = 2; break;
      case kCodeLineStart:
      case kCodeLineEnd:
      case kCodeAnyCharacter:
      case kCodeEnd: size = 1; break;
      case kCodeClass:
      case kCodeNegatedClass:
        if (pc + 1 >= kPatternCodeSize || code_[pc + 1] == 0) return 0;
        size = 1 + static_cast<std::size_t>(code_[pc + 1]);
        break;
      case kCodeZeroOrMore:
      case kCodeOneOrMore:
      case kCodeZeroOrOne: {
        const std::size_t operand = element_size(pc + 1);
        if (operand == 0 || pc + 1 + operand >= kPatternCodeSize || code_[pc + 1 + operand] != kCodeEnd) return 0;
        size = operand + 2;
        break;
      }
      default: return 0;
    }
    return pc + size <= kPatternCodeSize ? size : 0;
  }

  bool in_class(std::size_t pc, std::size_t size, std::uint8_t c) const {
    const std::size_t end = pc + size;
    for (std::size_t m = pc + 2; m < end; ++m) {
      if (code_[m] == kCodeRange && m + 2 < end) {
        if (c >= code_[m + 1] && c <= code_[m + 2]) return true;
        m += 2;
      } else if (code_[m] == c) {
        return true;
      }
    }
    return false;
  }

  static bool takes_one_character(std::uint8_t op) {
    return op == kCodeCharacter || op == kCodeAnyCharacter || op == kCodeClass || op == kCodeNegatedClass;
  }

  // The element at `pc` (one that takes one character) matches the text's character at `tp`.
  bool one_character(std::size_t pc, std::size_t size, std::size_t tp) const {
    if (tp >= text_.size()) return false;
    const std::uint8_t c = lower(static_cast<std::uint8_t>(text_[tp]));
    switch (code_[pc]) {
      case kCodeCharacter: return c == code_[pc + 1];
      case kCodeAnyCharacter: return true;
      case kCodeClass: return in_class(pc, size, c);
      default: return !in_class(pc, size, c);
    }
  }

  // Runs the elements from `pc` at text position `tp` up to the end code of their level
  // (the pattern's end, or the end of an operand); `end` is then where the text stands.
  bool match(std::size_t pc, std::size_t tp, std::size_t& end) {
    for (;;) {
      const std::size_t size = element_size(pc);
      if (size == 0) return false;
      const std::uint8_t op = code_[pc];
      switch (op) {
        case kCodeEnd: end = tp; return true;
        case kCodeCharacter:
        case kCodeAnyCharacter:
        case kCodeClass:
        case kCodeNegatedClass:
          if (!one_character(pc, size, tp)) return false;
          ++tp;
          break;
        case kCodeLineStart:
          if (tp != 0) return false;
          break;
        case kCodeLineEnd:
          if (tp != text_.size()) return false;
          break;
        case kCodeZeroOrOne: {
          std::size_t after = 0;
          if (match(pc + 1, tp, after)) tp = after;
          break;
        }
        default: return repeat(pc, size, tp, end);  // zero or more, one or more
      }
      pc += size;
    }
  }

  // The longest run of the operand, then the rest of the pattern from the run's end back to
  // its start, one character at a time.
  bool repeat(std::size_t pc, std::size_t size, std::size_t tp, std::size_t& end) {
    if (recalled(pc, tp, end)) return end != kFailed;
    const std::size_t operand_size = element_size(pc + 1);
    if (takes_one_character(code_[pc + 1])) {
      std::size_t outcome = kFailed;
      if (code_[pc] == kCodeZeroOrMore) {
        outcome = single_run(pc, size, tp);
      } else if (one_character(pc + 1, operand_size, tp)) {
        outcome = single_run(pc, size, tp + 1);
      }
      return remember(pc, tp, outcome, end);
    }
    const std::size_t first = tp;
    std::size_t after = 0;
    if (code_[pc] == kCodeOneOrMore) {
      if (!match(pc + 1, tp, after)) return remember(pc, first, kFailed, end);
      tp = after;
    }
    const std::size_t run_start = tp;
    // An operand that matched no text would match the same way forever: the run ends there.
    while (tp < text_.size() && match(pc + 1, tp, after) && after != tp) tp = after;
    const std::size_t rest = pc + size;
    for (std::size_t at = tp;; --at) {
      const std::size_t outcome = rest_outcome(rest, at);
      if (outcome != kFailed) return remember(pc, first, outcome, end);
      if (at == run_start) break;
    }
    return remember(pc, first, kFailed, end);
  }

  // Zero or more of a one-character operand from `tp`. Its answer is the highest place of
  // the run from `tp` where the rest matches, which is the answer from `tp` + 1 when that
  // one matched, else whether the rest matches at `tp`; so each place is worked out once,
  // whichever order the callers ask in. These answers are kept under the operand's place,
  // which nothing else keeps anything under.
  std::size_t single_run(std::size_t pc, std::size_t size, std::size_t tp) {
    const std::size_t operand = pc + 1;
    const std::size_t operand_size = size - 2;
    const std::size_t rest = pc + size;
    std::size_t at = tp;
    std::size_t outcome = kFailed;
    while (!recalled(operand, at, outcome) && one_character(operand, operand_size, at)) ++at;
    if (!recalled(operand, at, outcome)) remember(operand, at, rest_outcome(rest, at), outcome);
    while (at > tp) {
      --at;
      if (outcome == kFailed) outcome = rest_outcome(rest, at);
      remember(operand, at, outcome, outcome);
    }
    return outcome;
  }

  std::size_t rest_outcome(std::size_t pc, std::size_t tp) {
    std::size_t end = 0;
    if (recalled(pc, tp, end)) return end;
    remember(pc, tp, match(pc, tp, end) ? end : kFailed, end);
    return end;
  }

  // What the elements from `pc` do at `tp` depends on nothing else, so each outcome of a
  // closure and of the rest behind one is kept: without that, patterns like "a*a*a*a*b" or
  // "a*+++++b" take time exponential in their closures.
  static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
  static constexpr std::int32_t kUnknown = -2;

  bool recalled(std::size_t pc, std::size_t tp, std::size_t& end) const {
    const int slot = slot_[pc];
    if (slot < 0) return false;
    const std::int32_t kept = outcomes_[static_cast<std::size_t>(slot)][tp];
    if (kept == kUnknown) return false;
    end = kept < 0 ? kFailed : static_cast<std::size_t>(kept);
    return true;
  }
  // Keeps `outcome` (an end position or kFailed), sets `end` to it and says whether it matched.
  bool remember(std::size_t pc, std::size_t tp, std::size_t outcome, std::size_t& end) {
    if (slot_[pc] < 0) {
      slot_[pc] = static_cast<short>(outcomes_.size());
      outcomes_.emplace_back(text_.size() + 1, kUnknown);
    }
    outcomes_[static_cast<std::size_t>(slot_[pc])][tp] = outcome == kFailed ? -1 : static_cast<std::int32_t>(outcome);
    end = outcome;
    return outcome != kFailed;
  }

  const PatternProgram& code_;
  std::string_view text_;
  std::array<short, kPatternCodeSize> slot_;
  std::vector<std::vector<std::int32_t>> outcomes_;
};

}  // namespace

const char* compile_pattern(std::string_view pattern, PatternProgram& code) { return Compiler(pattern, code).run(); }

bool run_pattern(const PatternProgram& code, std::string_view subject) { return Matcher(code, subject).anywhere(); }

int pmatch(std::string& pattern, std::string_view subject) {
  if (!pattern.empty() && pattern[0] == '*') pattern[0] = '.';
  PatternProgram code{};
  if (compile_pattern(pattern, code) != nullptr) return 0;
  return run_pattern(code, subject) ? 1 : 0;
}

}  // namespace vellomar
