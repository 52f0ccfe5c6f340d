#pragma once
// Record text in HTML: "&", "<", ">" and '"' become entities, every other byte stays. The
// pages hold about a kilobyte of record text for every echo, almost none of it reserved, so
// the text is searched for the reserved characters sixteen at a time and the runs
// between them go out whole.
#include <cstddef>
#include <string_view>

#include "core/fixed_text.h"
#include "core/text_stream.h"

namespace vellomar {

// Where the first reserved character of `text` at or behind `from` is; text.size() if none.
std::size_t find_html_reserved(std::string_view text, std::size_t from = 0);

// `text` with each reserved character as its entity (html_entity()), written to `out`
// without building a string.
void write_html_text(TextStream& out, std::string_view text);

// Whether any of the `size` bytes at `bytes`, at least sixteen, is reserved.
bool any_html_reserved(const char* bytes, std::size_t size);

// A fixed field of a record as write_html_text(out, field.view()) writes it. The field's
// whole storage is looked at first, sixteen bytes at a time, which costs less than finding
// the text's end and then looking at the text where the storage is a few blocks (a tag, a
// title; not an e-mail address of 80 bytes that holds some 20); almost no field holds a
// reserved character anywhere (behind its text either), and then the text goes out as it is.
template <std::size_t N>
void write_html_text(TextStream& out, const FixedText<N>& field) {
  if constexpr (N >= 16) {
    if (!any_html_reserved(field.raw.data(), N)) {
      out.write(field.view());
      return;
    }
  }
  write_html_text(out, field.view());
}

}  // namespace vellomar
