#include "publish/html_text.h"

#include <cstdint>
#include <cstring>

#include "publish/field_text.h"

namespace vellomar {
namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Not zero when some byte of `word` is zero. The lowest flagged byte is always a true zero;
// a borrow may flag bytes above it as well, which is why a hit is looked at byte by byte.
constexpr std::uint64_t zero_byte_flags(std::uint64_t word) { return (word - kEveryByte) & ~word & kHighBits; }

// Not zero when one of the eight bytes may be reserved. The four come in two pairs that
// differ in one bit each: '"' 0x22 and '&' 0x26 in 0x04, '<' 0x3C and '>' 0x3E in 0x02, so
// setting that bit and comparing with the upper one of the pair finds both.
constexpr std::uint64_t reserved_flags(std::uint64_t word) {
  return zero_byte_flags((word | (kEveryByte * 0x04)) ^ (kEveryByte * '&')) |
         zero_byte_flags((word | (kEveryByte * 0x02)) ^ (kEveryByte * '>'));
}

bool is_reserved(char c) { return !html_entity(c).empty(); }

}  // namespace

std::size_t find_html_reserved(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at + sizeof(std::uint64_t) <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if (reserved_flags(word) != 0) break;
    at += sizeof word;
  }
  // The block that has one (or the last few characters) one at a time.
  for (; at < text.size(); ++at) {
    if (is_reserved(text[at])) return at;
  }
  return text.size();
}

void write_html_text(TextStream& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t at = find_html_reserved(text); at < text.size(); at = find_html_reserved(text, start)) {
    if (at > start) out.write(text.substr(start, at - start));
    out.write(html_entity(text[at]));
    start = at + 1;
  }
  if (start < text.size()) out.write(text.substr(start));
}

}  // namespace vellomar
