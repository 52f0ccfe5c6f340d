/*
 * Reads and writes the version 2 records through the same field lists, each wrapped in a lambda
 * without captures so that the shared routines can create one at compile time and count its bytes.
 * All of them deal in whole records; shortening or padding a configuration is left to the caller.
 */
#include "converters/v2_records.h"

namespace vellomar {
namespace {

constexpr auto kNodeFields = [](auto& io, auto& n) { v2_node_fields(io, n); };
constexpr auto kEchoFields = [](auto& io, auto& e) { v2_echo_fields(io, e); };
constexpr auto kGroupFields = [](auto& io, auto& g) { v2_group_fields(io, g); };
constexpr auto kConfigFields = [](auto& io, auto& c) { v2_config_fields(io, c); };

// 36 + 24 + 4 * 2 = 68 for a node. An echo holds six nodes and a configuration holds an echo, so a
// slip in an inner list trips the outer checks too.
static_assert(encoded_size<v2Node>(kNodeFields) == kV2NodeSize, "v2Node field list and stored size disagree");
static_assert(encoded_size<v2echo>(kEchoFields) == kV2EchoSize, "v2echo field list and stored size disagree");
static_assert(encoded_size<v2group>(kGroupFields) == kV2GroupSize, "v2group field list and stored size disagree");
static_assert(encoded_size<v2Config>(kConfigFields) == kV2ConfigSize,
              "v2Config field list and stored size disagree");

}  // namespace

bool read_v2_node(std::span<const std::uint8_t> image, v2Node& n) {
  return read_fixed_record(image, n, kV2NodeSize, kNodeFields);
}
bool read_v2_echo(std::span<const std::uint8_t> image, v2echo& e) {
  return read_fixed_record(image, e, kV2EchoSize, kEchoFields);
}
bool read_v2_group(std::span<const std::uint8_t> image, v2group& g) {
  return read_fixed_record(image, g, kV2GroupSize, kGroupFields);
}
// Needs all 3633 bytes: the 3528-byte short form is refused until it has been padded.
bool read_v2_config(std::span<const std::uint8_t> image, v2Config& c) {
  return read_fixed_record(image, c, kV2ConfigSize, kConfigFields);
}
std::vector<std::uint8_t> write_v2_node(const v2Node& n) { return write_fixed_record(n, kNodeFields); }
std::vector<std::uint8_t> write_v2_echo(const v2echo& e) { return write_fixed_record(e, kEchoFields); }
std::vector<std::uint8_t> write_v2_group(const v2group& g) { return write_fixed_record(g, kGroupFields); }
std::vector<std::uint8_t> write_v2_config(const v2Config& c) { return write_fixed_record(c, kConfigFields); }

}  // namespace vellomar
