#pragma once
// The echomail packet in the secure inbound folder: a type-2 packet from ListKeeper to
// ListKeeper, which the local tosser imports into the named areas. Every posting appends one
// message and leaves a complete packet behind.
//
// Packet header (58 bytes), all 16-bit little-endian unless noted:
//    0 orig_node     2 dest_node     4 year (since 1900, UTC)  6 month (0-11)  8 day
//   10 hour         12 minute       14 second     16 baud      18 packet_type (2)
//   20 orig_net     22 dest_net     24 product_code (1 byte, 0x7B)  25 revision (1 byte)
//   26 password (8 bytes)           34 qm_orig_zone (8)        36 qm_dest_zone (8)
//   38 aux (8 bytes)                46 orig_zone  48 dest_zone  50 orig_point  52 dest_point
//   54 product_data (4 bytes)
// Packed message header (14 bytes): message_type (2), orig_node, dest_node, orig_net,
// dest_net, attribute (0x0064), cost; then the date text, to, from and subject, each with
// its NUL, and the text ending with one NUL. The packet ends with two NUL bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_record.h"
#include "core/text_stream.h"
#include "core/message_header.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace vellomar {

inline constexpr std::size_t kPacketHeaderSize = 58;
inline constexpr std::size_t kPackedMessageHeaderSize = 14;

struct PacketHeader {
  std::uint16_t orig_node = 0, dest_node = 0;
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint16_t baud = 0, packet_type = 2;
  std::uint16_t orig_net = 0, dest_net = 0;
  std::uint8_t product_code = 0x7B, revision = 0;
  std::array<std::uint8_t, 8> password{};
  std::uint16_t qm_orig_zone = 8, qm_dest_zone = 8;  // the constant 8, whatever the zone
  std::array<std::uint8_t, 8> aux{};
  std::uint16_t orig_zone = 0, dest_zone = 0, orig_point = 0, dest_point = 0;
  std::array<std::uint8_t, 4> product_data{};
  bool operator==(const PacketHeader&) const = default;
};

struct PackedMessageHeader {
  std::uint16_t message_type = 2, orig_node = 0, dest_node = 0, orig_net = 0, dest_net = 0,
                attribute = 0x0064, cost = 0;
  bool operator==(const PackedMessageHeader&) const = default;
};

std::vector<std::uint8_t> write_packet_header(const PacketHeader& header);
bool read_packet_header(std::span<const std::uint8_t> image, PacketHeader& header);
std::vector<std::uint8_t> write_packed_message_header(const PackedMessageHeader& header);
bool read_packed_message_header(std::span<const std::uint8_t> image, PackedMessageHeader& header);

// `secure` and "%04x%04x.PKT" of ListKeeper's net and node: net 8101, node 999 give
// "1fa503e7.PKT".
std::string packet_path(const CFG& cfg);

// Opens the packet (creating it with its header, or placing the new message over the old
// terminator), writes one message's headers, the AREA line and the MSGID and PID lines, and
// returns the packet opened for the body in text mode. Sets the message header buffer's
// origin and destination to ListKeeper. Null when nothing could be opened or written; then
// the packet on disk is as complete as before, and `why` (when given) says what failed.
std::unique_ptr<TextFileStream> start_pkt_msg(FileSystem& fs, Clock& clock, const CFG& cfg, MessageHeader& header,
                                              std::string_view to_name, std::string_view from_name,
                                              std::string_view subject, std::string_view area,
                                              Status* why = nullptr);
// The tear line, the origin, SEEN-BY and PATH, the message's NUL and the packet terminator;
// closes the packet. The result tells whether the message reached the file.
Status end_pkt_msg(std::unique_ptr<TextFileStream> packet, const CFG& cfg);

}  // namespace vellomar
