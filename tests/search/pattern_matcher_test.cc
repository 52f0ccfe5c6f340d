#include "search/pattern_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellomar {
namespace {

using namespace std::string_literals;

int matches(std::string pattern, std::string_view text) { return pmatch(pattern, text); }

TEST(Pmatch, AnswersWhetherThePatternOccursInTheText) {
  const struct {
    std::string pattern;
    std::string text;
    int result;
  } cases[] = {
      // literals, letter case ignored both ways
      {"FIDO", "fidonews", 1},
      {"news", "FIDONEWS", 1},
      {"DoNe", "fidonews", 1},
      {"xyz", "fidonews", 0},
      {"fidonewsx", "fidonews", 0},
      // line start and line end
      {"^fido", "fidonews", 1},
      {"^news", "fidonews", 0},
      {"^", "x", 1},
      {"news$", "fidonews", 1},
      {"fido$", "fidonews", 0},
      {"a*$", "baaa", 1},
      {"$", "abc", 0},  // tried at each character only, never behind the last
      {"a^b", "ab", 0},
      // any character
      {"f.do", "FIDO", 1},
      {"f.do", "fdo", 0},
      {"news.", "news", 0},
      // classes, ranges, negated classes
      {"[a-c]at", "Bat", 1},
      {"[a-c]at", "cat", 1},
      {"[a-c]at", "hat", 0},
      {"[^a-c]at", "hat", 1},
      {"[^a-c]at", "cat", 0},
      {"[xyz]", "Y", 1},
      {"[A-C]", "b", 1},
      {"[0-9][0-9]", "net 12", 1},
      {"[0-9][0-9]", "net 1", 0},
      {"x[^a]", "x", 0},  // a negated class does not match at the end of the text
      {"x[^a]", "xb", 1},
      {"[a-]", "-", 1},   // "-" before "]" is a member
      {"[-a]", "-", 1},   // so is a leading "-"
      {"[a-c-e]", "-", 1},  // and one right after a range
      {"[a-c-e]", "e", 1},
      {"[a-c-e]", "d", 0},
      {"[\x0e]", "\x0e", 1},  // the byte of the range code is an ordinary member
      {"[\x0e]", "a", 0},
      // zero or one, one or more, zero or more
      {"colou?r", "color", 1},
      {"colou?r", "COLOUR", 1},
      {"colou?r", "colouur", 0},
      {"ab+c", "abbbc", 1},
      {"ab+c", "abc", 1},
      {"ab+c", "ac", 0},
      {"ab*c", "ac", 1},
      {"ab*c", "abbbbc", 1},
      {"ab*c", "abxc", 0},
      {"a.*z", "a to z", 1},
      {"a.*z", "a to y", 0},
      {"a*ab", "aaab", 1},  // the run gives back what the rest needs
      {"^.*$", "abc", 1},
      {"[a-c]+d", "xcbad", 1},
      {"[^ ]+ news", "fido news", 1},
      {"a?a", "a", 0},  // zero or one keeps what it took
      {"xa*?y", "xaaay", 1},
      {"[ab]*b", "aab", 1},
      {".+x", "x", 0},
      {"^a+$", "aaaa", 1},
      {"^a+$", "aaba", 0},
      // closures whose operand matches no text end instead of repeating forever
      {"a**", "b", 1},
      {"xa?*y", "xaay", 1},
      {"xa?*y", "xb", 0},
      {"b+*c", "abbbc", 1},
      {"x.**y", "x", 0},
      {"a+?", "b", 1},  // an operator may follow a closure, whose last byte is the end code
      {"xa??y", "xy", 1},
      // a leading "*" stands for "."
      {"*ews", "news", 1},
      {"*news", "news", 0},
      // escapes
      {"a\\*b", "a*b", 1},
      {"a\\*b", "aab", 0},
      {"\\.", "a.b", 1},
      {"\\.", "ab", 0},
      {"\\^a", "b^a", 1},
      {"\\$", "us$", 1},
      {"\\[x", "[x", 1},
      {"[\\]]", "]", 1},
      {"[\\^x]", "^", 1},
      {"\\A", "a", 1},  // the escaped character is still compared without case
      // a trailing "\" is itself the character
      {"ab\\", "ab\\", 1},
      {"ab\\", "ab", 0},
      // the empty pattern matches any text that is not empty
      {"", "x", 1},
      {"", "", 0},
      {"x", "", 0},
      // malformed patterns match nothing
      {"[abc", "a", 0},
      {"[a\\", "a", 0},
      {"[", "[", 0},
      {"[^", "^", 0},
      {"[]", "[]", 0},
      {"[^]", "^", 0},
      {"+a", "+a", 0},
      {"?a", "?a", 0},
      {"^*", "x", 0},
      {"$+", "x", 0},
      {"\t*", "\t", 0},  // a tab's code is the operator code 9, so no operator may follow it
      {"\b+", "\b", 0},
      // the text ends at its first NUL, as does the pattern
      {"b", "a\0b"s, 0},
      {"a\0z"s, "xa", 1},
      // bytes above 127 are compared as they are
      {"\x84", "\x84", 1},
      {"\x8e", "\x84", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches(c.pattern, c.text), c.result) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
  }
}

TEST(Pmatch, ALeadingAsteriskBecomesADotInTheCallersPattern) {
  std::string pattern = "*ews";
  EXPECT_EQ(pmatch(pattern, "news"), 1);
  EXPECT_EQ(pattern, ".ews");
  std::string escaped = "\\*";
  EXPECT_EQ(pmatch(escaped, "*"), 1);
  EXPECT_EQ(escaped, "\\*");
}

TEST(Pmatch, PatternsMustFitTheCodeBuffer) {
  // 127 characters take 254 bytes, the end code and its 0 the last two.
  const std::string fits(127, 'a');
  EXPECT_EQ(matches(fits, "x" + fits), 1);
  const std::string one_more(128, 'a');
  EXPECT_EQ(matches(one_more, one_more), 0);
  EXPECT_EQ(matches(std::string(254, '.'), std::string(300, 'x')), 1);
  EXPECT_EQ(matches(std::string(255, '.'), std::string(300, 'x')), 0);
  EXPECT_EQ(matches(std::string(300, 'a'), std::string(300, 'a')), 0);
  EXPECT_EQ(matches("[" + std::string(300, 'a') + "]", "a"), 0);
  EXPECT_EQ(matches(std::string(126, 'a') + "*", "b"), 0);  // the closure's two bytes do not fit
  EXPECT_EQ(matches(std::string(125, 'a') + "*", std::string(125, 'a')), 1);
}

TEST(Pmatch, ManyClosuresOverALongTextStillFinish) {
  const std::string text(1110, 'a');
  EXPECT_EQ(matches("a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", text), 0);
  EXPECT_EQ(matches(".*.*.*.*.*.*.*.*.*.*.*.*a$", text), 1);
  EXPECT_EQ(matches("a" + std::string(100, '+') + "b", text), 0);
  EXPECT_EQ(matches(".a*" + std::string(40, '+') + "b", "]ad\x19" + text), 0);  // closures nested 41 deep
  std::string dots;
  for (int i = 0; i < 63; ++i) dots += ".*";
  EXPECT_EQ(matches(dots, text), 1);
  EXPECT_EQ(matches(dots.substr(0, 124) + "b", text), 0);
}

TEST(CompilePattern, StoresTheElementsAsTheTableLaysThemOut) {
  const struct {
    const char* pattern;
    std::vector<std::uint8_t> code;
  } cases[] = {
      {"Ab", {1, 'a', 1, 'b', 15, 0}},
      {"^.$", {2, 4, 3, 15, 0}},
      {"[a-c]at", {5, 4, 14, 'a', 'c', 1, 'a', 1, 't', 15, 0}},
      {"[^XY]", {6, 3, 'x', 'y', 15, 0}},
      {"a*", {7, 1, 'a', 15, 15, 0}},
      {"ab+c", {1, 'a', 8, 1, 'b', 15, 1, 'c', 15, 0}},
      {"u?", {9, 1, 'u', 15, 15, 0}},
      {"[ab]*", {7, 5, 3, 'a', 'b', 15, 15, 0}},
      {"a*?", {9, 7, 1, 'a', 15, 15, 15, 0}},
      {"\\*\\", {1, '*', 1, '\\', 15, 0}},
      {"[\\]-]", {5, 3, ']', '-', 15, 0}},
      {"[\x0e]", {5, 4, 14, 14, 14, 15, 0}},
      {"", {15, 0}},
  };
  for (const auto& c : cases) {
    PatternProgram code{};
    ASSERT_EQ(compile_pattern(c.pattern, code), nullptr) << c.pattern;
    EXPECT_EQ(std::vector<std::uint8_t>(code.begin(), code.begin() + c.code.size()), c.code) << c.pattern;
  }
}

TEST(CompilePattern, NamesWhatIsWrong) {
  const struct {
    std::string pattern;
    const char* error;
  } cases[] = {
      {"*", kIllegalOccurrenceOp},
      {"^?", kIllegalOccurrenceOp},
      {"[ab", kUnterminatedClass},
      {"[a\\", kClassTerminatesBadly},
      {"[]", kEmptyClass},
      {"[^]", kEmptyClass},
      {std::string(128, 'x'), kPatternTooLong},
      {std::string(255, '.'), kPatternTooLong},
  };
  for (const auto& c : cases) {
    PatternProgram code{};
    const char* error = compile_pattern(c.pattern, code);
    ASSERT_NE(error, nullptr) << c.pattern;
    EXPECT_STREQ(error, c.error) << c.pattern;
  }
}

}  // namespace
}  // namespace vellomar
