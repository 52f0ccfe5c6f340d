#pragma once
// A record image laid out by hand, field by field at its offset, for golden tests.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellomar::testing {

class ByteImage {
 public:
  explicit ByteImage(std::size_t size, std::uint8_t fill = 0) : bytes_(size, static_cast<char>(fill)) {}
  // The text and its terminator, or the text alone when it fills the field (`terminated` false).
  ByteImage& text(std::size_t offset, std::string_view text, bool terminated = true) {
    bytes_.replace(offset, text.size(), text);
    if (terminated) bytes_[offset + text.size()] = '\0';
    return *this;
  }
  ByteImage& u8(std::size_t offset, std::uint8_t v) {
    bytes_[offset] = static_cast<char>(v);
    return *this;
  }
  ByteImage& u16(std::size_t offset, std::uint16_t v) {
    bytes_[offset] = static_cast<char>(v & 0xFF);
    bytes_[offset + 1] = static_cast<char>(v >> 8);
    return *this;
  }
  ByteImage& u32(std::size_t offset, std::uint32_t v) {
    u16(offset, static_cast<std::uint16_t>(v & 0xFFFF));
    return u16(offset + 2, static_cast<std::uint16_t>(v >> 16));
  }
  ByteImage& fill(std::size_t offset, std::size_t count, std::uint8_t v) {
    bytes_.replace(offset, count, count, static_cast<char>(v));
    return *this;
  }
  // A date: 16-bit year, day, month.
  ByteImage& date(std::size_t offset, std::uint16_t year, std::uint8_t day, std::uint8_t month) {
    u16(offset, year);
    u8(offset + 2, day);
    return u8(offset + 3, month);
  }
  const std::string& str() const { return bytes_; }
  std::span<const std::uint8_t> span() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

inline std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
inline std::vector<std::uint8_t> as_bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace vellomar::testing
