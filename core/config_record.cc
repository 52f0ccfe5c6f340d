/*
 * Converts the configuration and group records to and from their stored bytes, with one field list
 * per record driving the size check, reading and writing alike.
 */
#include "core/config_record.h"

namespace vellomar {
namespace {

constexpr auto kConfigFields = [](auto& io, auto& c) { config_fields(io, c); };
// Only the total is checked: swapping two equally wide fields, such as mailpath and rcvdpath,
// still compiles but changes the stored layout.
static_assert(encoded_size<CFG>(kConfigFields) == kConfigSize, "CFG field list and stored size disagree");
constexpr auto kGroupFields = [](auto& io, auto& g) { group_fields(io, g); };
static_assert(encoded_size<GROUP>(kGroupFields) == kGroupSize, "GROUP field list and stored size disagree");

}  // namespace

bool read_config_record(std::span<const std::uint8_t> image, CFG& c) {
  return read_fixed_record(image, c, kConfigSize, kConfigFields);
}

std::vector<std::uint8_t> write_config_record(const CFG& c) { return write_fixed_record(c, kConfigFields); }

bool read_group_record(std::span<const std::uint8_t> image, GROUP& g) {
  return read_fixed_record(image, g, kGroupSize, kGroupFields);
}

std::vector<std::uint8_t> write_group_record(const GROUP& g) { return write_fixed_record(g, kGroupFields); }

}  // namespace vellomar
