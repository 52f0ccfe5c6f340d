#pragma once
// Bounded pieces of record text for the layouts: a field of exactly N characters, a cut,
// and HTML escaping. Record text is always passed as data, never as a format.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text_stream.h"

namespace vellomar {

// Exactly `width` characters: cut, or filled up with spaces on the right ("%-N.Ns").
inline std::string fit_field(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// At most `limit` characters, no filling ("%-.Ns").
inline std::string_view cut_field(std::string_view text, std::size_t limit) {
  return text.substr(0, std::min(text.size(), limit));
}

// What stands for `c` in HTML text ("&", "<", ">" and '"' as entities), or nothing when `c`
// stands for itself.
inline std::string_view html_entity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
  }
}

// The word of each restriction bit that is set, in bit order 0x01, 0x02, 0x04, 0x08, 0x10;
// each layout has its own words for them.
using RestrictionWords = std::array<const char*, 5>;
// Those words, to a stream or as a string.
inline void write_restriction_words(TextStream& out, std::uint8_t flags, const RestrictionWords& words) {
  for (std::size_t bit = 0; bit < words.size(); ++bit) {
    if (flags & (1u << bit)) out.write(words[bit]);
  }
}
inline std::string restriction_words(std::uint8_t flags, const RestrictionWords& words) {
  StringStream out;
  write_restriction_words(out, flags, words);
  return out.str();
}

}  // namespace vellomar
