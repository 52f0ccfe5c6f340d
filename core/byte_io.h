#pragma once
// A reader and a writer with the same verbs, so one field list drives both directions.
// Integers are little-endian; every byte goes through uint8_t.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/fixed_text.h"

namespace vellomar {

// Reads the fields of a record in order from an image that holds all of them:
// read_fixed_record checks the image's size against the field list once, so no field
// needs a check of its own (a record is read a hundred fields at a time in every pass).
class ByteReader {
 public:
  explicit ByteReader(const std::uint8_t* in) : in_(in) {}
  void u8(std::uint8_t& v) { v = in_[pos_++]; }
  void i8(std::int8_t& v) { v = static_cast<std::int8_t>(in_[pos_++]); }
  void u16(std::uint16_t& v) {
    v = static_cast<std::uint16_t>(in_[pos_] | in_[pos_ + 1] << 8);
    pos_ += 2;
  }
  void i16(std::int16_t& v) {
    std::uint16_t u = 0;
    u16(u);
    v = static_cast<std::int16_t>(u);
  }
  void u32(std::uint32_t& v) {
    v = static_cast<std::uint32_t>(in_[pos_]) | static_cast<std::uint32_t>(in_[pos_ + 1]) << 8 |
        static_cast<std::uint32_t>(in_[pos_ + 2]) << 16 | static_cast<std::uint32_t>(in_[pos_ + 3]) << 24;
    pos_ += 4;
  }
  void i32(std::int32_t& v) {
    std::uint32_t u = 0;
    u32(u);
    v = static_cast<std::int32_t>(u);
  }
  template <std::size_t N>
  void text(FixedText<N>& f) {
    std::memcpy(f.raw.data(), in_ + pos_, N);
    pos_ += N;
  }
  template <std::size_t N>
  void bytes(std::array<std::uint8_t, N>& b) {
    std::memcpy(b.data(), in_ + pos_, N);
    pos_ += N;
  }
  std::size_t position() const { return pos_; }

 private:
  const std::uint8_t* in_;
  std::size_t pos_ = 0;
};

// Writes into an image of the record's full size made beforehand (one allocation, a field
// of text in one copy); without an image it only counts, which encoded_size() uses.
class ByteWriter {
 public:
  constexpr ByteWriter() = default;
  constexpr explicit ByteWriter(std::span<std::uint8_t> image) : out_(image) {}
  constexpr void u8(std::uint8_t v) {
    if (at_ < out_.size()) out_[at_] = v;
    ++at_;
  }
  constexpr void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  constexpr void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xFF));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  constexpr void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  constexpr void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  constexpr void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  template <std::size_t N>
  constexpr void text(const FixedText<N>& f) {
    if (at_ + N <= out_.size()) copy(f.raw.data(), N);
    at_ += N;
  }
  template <std::size_t N>
  constexpr void bytes(const std::array<std::uint8_t, N>& b) {
    if (at_ + N <= out_.size()) copy(b.data(), N);
    at_ += N;
  }
  // What the field list has written (or, counting only, would have written).
  constexpr std::size_t size() const { return at_; }

 private:
  template <typename Byte>
  constexpr void copy(const Byte* from, std::size_t n) {
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < n; ++i) out_[at_ + i] = static_cast<std::uint8_t>(from[i]);
    } else {
      std::memcpy(out_.data() + at_, from, n);
    }
  }

  std::span<std::uint8_t> out_;
  std::size_t at_ = 0;
};

// A record's field list run through the real writer: usable in a static_assert, so a
// forgotten or doubled field stops the build instead of shifting every byte behind it.
template <typename Record, typename Fields>
constexpr std::size_t encoded_size(Fields fields) {
  const Record blank{};
  ByteWriter w;
  fields(w, blank);
  return w.size();
}

// False, with the record untouched, unless the image holds exactly `size` bytes and the
// field list reads exactly that many (the lists are lambdas without captures).
template <typename Record, typename Fields>
bool read_fixed_record(std::span<const std::uint8_t> image, Record& record, std::size_t size, Fields fields) {
  constexpr std::size_t kSize = encoded_size<Record>(Fields{});
  if (image.size() != size || size != kSize) return false;
  ByteReader r(image.data());
  fields(r, record);
  return true;
}

template <typename Record, typename Fields>
std::vector<std::uint8_t> write_fixed_record(const Record& record, Fields fields) {
  // Sized by a counting run of the same field list (the lists are lambdas without captures).
  constexpr std::size_t kSize = encoded_size<Record>(Fields{});
  std::vector<std::uint8_t> image(kSize);
  ByteWriter w(image);
  fields(w, record);
  return image;
}

}  // namespace vellomar
