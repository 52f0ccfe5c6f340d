#include "publish/html_text.h"

#include <cstdint>
#include <cstring>

#include "publish/field_text.h"

namespace vellomar {
namespace {

// Sixteen characters side by side, compared all at once where the machine can.
using Chars16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Chars16);

bool is_reserved(char c) { return !html_entity(c).empty(); }

// Whether one of the kBlock characters from `at` on is reserved.
bool block_has_reserved(std::string_view text, std::size_t at) {
  Chars16 block;
  std::memcpy(&block, text.data() + at, sizeof block);
  const auto hits = (block == '&') | (block == '<') | (block == '>') | (block == '"');
  std::uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

std::size_t find_html_reserved(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at + kBlock <= text.size() && !block_has_reserved(text, at)) at += kBlock;
  // Fewer characters than a block left: the block that ends the text, when it has that many.
  const bool tail_left = at < text.size() && at + kBlock > text.size();
  if (tail_left && text.size() >= kBlock && !block_has_reserved(text, text.size() - kBlock)) return text.size();
  // The block that has one, or a tail too short for a block, one at a time.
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
