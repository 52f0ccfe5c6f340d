#include "publish/html_text.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "publish/field_text.h"

namespace vellomar {
namespace {

// Sixteen characters side by side, compared all at once where the machine can.
using Chars16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Chars16);

bool is_reserved(char c) { return !html_entity(c).empty(); }

// All bits set where one of the kBlock characters at `chars` is reserved. The four come in
// pairs that differ in one bit: '"' (0x22) and '&' (0x26) in 0x04, '<' (0x3C) and '>' (0x3E)
// in 0x02, so two comparisons find them.
Chars16 reserved_in_block(const char* chars) {
  Chars16 block;
  std::memcpy(&block, chars, sizeof block);
  return reinterpret_cast<Chars16>(((block | 0x04) == '&') | ((block | 0x02) == '>'));
}

bool any_of(Chars16 hits) {
#ifdef __SSE2__
  // One instruction gathers the top bit of each character.
  return _mm_movemask_epi8(reinterpret_cast<__m128i>(hits)) != 0;
#else
  std::uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
#endif
}

// Whether one of the kBlock characters at `chars` is reserved.
bool block_has_reserved(const char* chars) { return any_of(reserved_in_block(chars)); }

// Whether one of the characters from `at` to the end, fewer than a block, may be reserved.
// They are looked at as the block that ends the text, or in a text shorter than a block
// filled up with zeros, which are not reserved.
bool tail_may_have_reserved(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  if (text.size() >= kBlock) return block_has_reserved(text.data() + text.size() - kBlock);
  char block[kBlock] = {};
  std::memcpy(block, text.data() + at, text.size() - at);
  return block_has_reserved(block);
}

}  // namespace

std::size_t find_html_reserved(std::string_view text, std::size_t from) {
  std::size_t at = from;
  // A description is mostly text without any: two blocks are looked at for one test.
  while (at + 2 * kBlock <= text.size() &&
         !any_of(reserved_in_block(text.data() + at) | reserved_in_block(text.data() + at + kBlock))) {
    at += 2 * kBlock;
  }
  while (at + kBlock <= text.size() && !block_has_reserved(text.data() + at)) at += kBlock;
  if (at + kBlock > text.size() && !tail_may_have_reserved(text, at)) return text.size();
  // The block that has one, or the tail, one at a time.
  for (; at < text.size(); ++at) {
    if (is_reserved(text[at])) return at;
  }
  return text.size();
}

bool any_html_reserved(const char* bytes, std::size_t size) {
  std::size_t at = 0;
  for (; at + kBlock <= size; at += kBlock) {
    if (block_has_reserved(bytes + at)) return true;
  }
  // The rest as the block that ends the storage.
  return at < size && block_has_reserved(bytes + size - kBlock);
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
