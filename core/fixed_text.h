#pragma once
// A NUL-terminated text in a fixed-width field, at most N-1 characters.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vellomar {

template <std::size_t N>
struct FixedText {
  static constexpr std::size_t kWidth = N;
  std::array<char, N> raw{};  // all zero in a record we create

  // The text up to its terminator (the whole field when an old file left none).
  std::string_view view() const {
    const void* nul = std::memchr(raw.data(), '\0', N);
    return {raw.data(), nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - raw.data()) : N};
  }
  std::string str() const { return std::string(view()); }
  bool empty() const { return raw[0] == '\0'; }
  std::size_t size() const { return view().size(); }
  char first() const { return raw[0]; }

  // A bounded strcpy: bytes behind the new terminator keep what an older file had there.
  void assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N - 1);
    for (std::size_t i = 0; i < n; ++i) raw[i] = text[i];  // no memmove: an empty view may hold no pointer
    raw[n] = '\0';
  }
  // Like assign, but also zeroes every byte behind the terminator.
  void assign_clean(std::string_view text) {
    raw.fill('\0');
    assign(text);
  }
  void clear() { raw[0] = '\0'; }
  void clear_all() { raw.fill('\0'); }

  bool operator==(const FixedText& other) const = default;
};

}  // namespace vellomar
