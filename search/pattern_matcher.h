#pragma once
// The small regular-expression matcher behind keyword searches and recipe titles: does a
// pattern occur anywhere in a text, letter case ignored (A-Z only)? A pattern is compiled
// into a 256-byte code buffer and tried at every position of the text by a backtracking
// matcher.
//
// Pattern text            compiled element
//   c (or \c)               1 c          the character in lower case
//   ^                       2            only at the first character of the text
//   $                       3            only at the end of the text
//   .                       4            any one character
//   [members]               5 n members  n counts from the count byte to the last member
//   [^members]              6 n members  a character that is none of the members
//   a-z inside a class      14 a z       a range member
//   e* / e+ / e?            7|8|9 e 15   zero or more, one or more, zero or one of e
//   end of the pattern      15 0
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellomar {

inline constexpr std::size_t kPatternCodeSize = 256;

enum PatternCode : std::uint8_t {
  kCodeCharacter = 1,
  kCodeLineStart = 2,
  kCodeLineEnd = 3,
  kCodeAnyCharacter = 4,
  kCodeClass = 5,
  kCodeNegatedClass = 6,
  kCodeZeroOrMore = 7,
  kCodeOneOrMore = 8,
  kCodeZeroOrOne = 9,
  kCodeRange = 14,
  kCodeEnd = 15,
};

using PatternProgram = std::array<std::uint8_t, kPatternCodeSize>;

// The compiler's complaints. Nobody is shown them: a pattern that fails simply matches nothing.
inline constexpr const char* kIllegalOccurrenceOp = "Illegal occurrance op.";
inline constexpr const char* kUnterminatedClass = "Unterminated class";
inline constexpr const char* kClassTerminatesBadly = "Class terminates badly";
inline constexpr const char* kEmptyClass = "Empty class";
inline constexpr const char* kPatternTooLong = "Pattern too long";

// Compiles `pattern` (up to its first NUL byte) into `code`. Returns nullptr when it
// compiled, else the complaint; no byte is ever stored outside `code`, and after a failure
// its contents mean nothing.
const char* compile_pattern(std::string_view pattern, PatternProgram& code);

// Runs compiled code against `subject` (up to its first NUL byte): true when it matches at
// some position. An empty subject never matches.
bool run_pattern(const PatternProgram& code, std::string_view subject);

// 1 when `pattern` occurs in `subject`, 0 when it does not or cannot be compiled. A leading
// "*" of the caller's pattern is turned into "." first, and the caller keeps that change.
int pmatch(std::string& pattern, std::string_view subject);

}  // namespace vellomar
