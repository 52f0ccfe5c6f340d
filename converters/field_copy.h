#pragma once
// Copying a text between fields of two layouts into a record that starts all zero.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/fixed_text.h"

namespace vellomar {

// The text up to its terminator, bounded by the new field: a narrower field keeps what
// fits in front of its terminator; a field of the same width without a terminator (an old
// program filled it) is carried whole, as it was.
template <std::size_t To, std::size_t From>
void copy_text(FixedText<To>& to, const FixedText<From>& from) {
  const std::string_view text = from.view();
  const std::size_t n = (To == From && text.size() == To) ? To : std::min(text.size(), To - 1);
  to.raw.fill('\0');
  std::memcpy(to.raw.data(), text.data(), n);
}

// At most `limit` characters of the text, always terminated.
template <std::size_t To, std::size_t From>
void copy_text_cut(FixedText<To>& to, const FixedText<From>& from, std::size_t limit) {
  to.assign_clean(from.view().substr(0, std::min(limit, To - 1)));
}

// Blanks at the end of the text removed; the bytes behind it are zero afterwards.
template <std::size_t N>
void drop_trailing_blanks(FixedText<N>& field) {
  std::string_view text = field.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t keep = text.size();
  std::fill(field.raw.begin() + static_cast<std::ptrdiff_t>(keep), field.raw.end(), '\0');
}

}  // namespace vellomar
