#pragma once
// Bounded pieces of record text for the layouts: a field of exactly N characters, a cut,
// and HTML escaping. Record text is always passed as data, never as a format.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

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

// "&", "<", ">" and '"' as entities; every other byte unchanged.
inline std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vellomar
