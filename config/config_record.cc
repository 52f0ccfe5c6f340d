#include "config/config_record.h"

#include <utility>

namespace vellomar {
namespace {

// The field list runs through the real writer at compile time: a forgotten or doubled field
// stops the build instead of shifting every byte behind it.
constexpr std::size_t encoded_config_size() {
  const CFG blank{};
  ByteWriter w;
  config_fields(w, blank);
  return w.size();
}
static_assert(encoded_config_size() == kConfigSize, "CFG field list and stored size disagree");

}  // namespace

bool read_config_record(std::span<const std::uint8_t> image, CFG& c) {
  if (image.size() != kConfigSize) return false;  // refused before a byte of the record changes
  ByteReader r(image);
  config_fields(r, c);
  return r.ok();
}

std::vector<std::uint8_t> write_config_record(const CFG& c) {
  ByteWriter w;
  config_fields(w, c);
  return std::move(w).bytes();
}

}  // namespace vellomar
