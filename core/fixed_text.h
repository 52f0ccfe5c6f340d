#pragma once
// A NUL-terminated text in a fixed-width field, at most N-1 characters.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vellomar {

template <std::size_t N>
struct FixedText {
  static constexpr std::size_t kWidth = N;
  std::array<char, N> raw{};  // all zero in a record we create

  // The text up to its terminator (the whole field when an old file left none).
  std::string_view view() const { return {raw.data(), length()}; }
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

 private:
  // Where the terminator is, or N. A listing reads a dozen fields of every record: the
  // short ones are looked at here sixteen bytes at a time, without a call; the description,
  // over a thousand bytes, is left to memchr.
  std::size_t length() const {
    if constexpr (N < 16) {
      for (std::size_t i = 0; i < N; ++i) {
        if (raw[i] == '\0') return i;
      }
      return N;
    }
#ifdef __SSE2__
    if constexpr (N >= 16 && N <= 128) {
      for (std::size_t at = 0; at + 16 <= N; at += 16) {
        if (const unsigned nul = terminators_at(at); nul != 0) return at + static_cast<std::size_t>(__builtin_ctz(nul));
      }
      if constexpr (N % 16 != 0) {
        // The last sixteen bytes: those among them looked at already hold no terminator.
        if (const unsigned nul = terminators_at(N - 16); nul != 0) {
          return N - 16 + static_cast<std::size_t>(__builtin_ctz(nul));
        }
      }
      return N;
    }
#endif
    const void* nul = std::memchr(raw.data(), '\0', N);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - raw.data()) : N;
  }
#ifdef __SSE2__
  // A bit for each terminator among the sixteen bytes from `at`.
  unsigned terminators_at(std::size_t at) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
  }
#endif
};

}  // namespace vellomar
