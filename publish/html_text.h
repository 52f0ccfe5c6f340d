#pragma once
// Record text in HTML: "&", "<", ">" and '"' become entities, every other byte stays. The
// pages hold about a kilobyte of record text for every echo, almost none of it reserved, so
// the text is searched for the reserved characters sixteen at a time and the runs
// between them go out whole.
#include <cstddef>
#include <string_view>

#include "core/text_stream.h"

namespace vellomar {

// Where the first reserved character of `text` at or behind `from` is; text.size() if none.
std::size_t find_html_reserved(std::string_view text, std::size_t from = 0);

// `text` with each reserved character as its entity (html_entity()), written to `out`
// without building a string.
void write_html_text(TextStream& out, std::string_view text);

}  // namespace vellomar
