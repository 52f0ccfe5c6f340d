/*
 * Turns version 1 record images into structs and back by handing the header's field lists to the
 * shared fixed-record routines. The lambdas at the top wrap those lists, because a function
 * template cannot itself be passed as an argument. Reader, writer and size check of a record all
 * use the same wrapper, so they cannot disagree on its layout.
 */
#include "converters/v1_records.h"

namespace vellomar::v1 {
namespace {

constexpr auto kAddressFields = [](auto& io, auto& a) { net_address_fields(io, a); };
constexpr auto kEchoFields = [](auto& io, auto& e) { v1_echo_fields(io, e); };
constexpr auto kGroupFields = [](auto& io, auto& g) { v1_group_fields(io, g); };
constexpr auto kConfigFields = [](auto& io, auto& c) { v1_config_fields(io, c); };

// 50 bytes of domain and four 2-byte numbers make 58. The sum catches a field left out or listed
// twice, but not two fields of equal width in the wrong order.
static_assert(encoded_size<NetAddress>(kAddressFields) == kNetAddressSize,
              "NetAddress field list and stored size disagree");
static_assert(encoded_size<echo>(kEchoFields) == kEchoSize, "version 1 echo field list and stored size disagree");
static_assert(encoded_size<group>(kGroupFields) == kGroupSize, "version 1 group field list and stored size disagree");
static_assert(encoded_size<Config>(kConfigFields) == kConfigSize,
              "version 1 Config field list and stored size disagree");

}  // namespace

bool read_net_address(std::span<const std::uint8_t> image, NetAddress& a) {
  return read_fixed_record(image, a, kNetAddressSize, kAddressFields);
}
bool read_echo(std::span<const std::uint8_t> image, echo& e) {
  return read_fixed_record(image, e, kEchoSize, kEchoFields);
}
bool read_group(std::span<const std::uint8_t> image, group& g) {
  return read_fixed_record(image, g, kGroupSize, kGroupFields);
}
bool read_config(std::span<const std::uint8_t> image, Config& c) {
  return read_fixed_record(image, c, kConfigSize, kConfigFields);
}
std::vector<std::uint8_t> write_net_address(const NetAddress& a) { return write_fixed_record(a, kAddressFields); }
std::vector<std::uint8_t> write_echo(const echo& e) { return write_fixed_record(e, kEchoFields); }
std::vector<std::uint8_t> write_group(const group& g) { return write_fixed_record(g, kGroupFields); }
std::vector<std::uint8_t> write_config(const Config& c) { return write_fixed_record(c, kConfigFields); }

}  // namespace vellomar::v1
