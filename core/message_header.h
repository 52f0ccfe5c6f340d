#pragma once
// The 190-byte header of a stored netmail message (*.MSG), as written and as read.
// All integers are unsigned 16-bit little-endian; texts are NUL-terminated inside their
// fixed width.
//
//   offset width field
//     0    36  from_name    (at most 35 characters)
//    36    36  to_name      (at most 35 characters)
//    72    72  subject      (at most 71 characters)
//   144    20  date_text    ("05 Mar 03  14:07:08" and a NUL)
//   164     2  times_read
//   166     2  dest_node
//   168     2  orig_node
//   170     2  cost
//   172     2  orig_net
//   174     2  dest_net
//   176     2  dest_zone
//   178     2  orig_zone
//   180     2  dest_point
//   182     2  orig_point
//   184     2  reply_to
//   186     2  attribute
//   188     2  next_reply
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/fixed_text.h"

namespace vellomar {

inline constexpr std::size_t kMessageHeaderSize = 190;

// Attribute bits of a stored message.
inline constexpr std::uint16_t kAttrPrivate = 0x0001, kAttrCrash = 0x0002, kAttrReceived = 0x0004,
                               kAttrFileAttached = 0x0010, kAttrKillSent = 0x0080, kAttrLocal = 0x0100,
                               kAttrHold = 0x0200;

struct MessageHeader {
  FixedText<36> from_name;
  FixedText<36> to_name;
  FixedText<72> subject;
  FixedText<20> date_text;
  std::uint16_t times_read = 0;
  std::uint16_t dest_node = 0;
  std::uint16_t orig_node = 0;
  std::uint16_t cost = 0;
  std::uint16_t orig_net = 0;
  std::uint16_t dest_net = 0;
  std::uint16_t dest_zone = 0;
  std::uint16_t orig_zone = 0;
  std::uint16_t dest_point = 0;
  std::uint16_t orig_point = 0;
  std::uint16_t reply_to = 0;
  std::uint16_t attribute = 0;
  std::uint16_t next_reply = 0;
  bool operator==(const MessageHeader&) const = default;
};

// The stored layout in file order, one list for both directions.
template <typename Io, typename Header>
constexpr void message_header_fields(Io& io, Header& h) {
  io.text(h.from_name);
  io.text(h.to_name);
  io.text(h.subject);
  io.text(h.date_text);
  io.u16(h.times_read);
  io.u16(h.dest_node);
  io.u16(h.orig_node);
  io.u16(h.cost);
  io.u16(h.orig_net);
  io.u16(h.dest_net);
  io.u16(h.dest_zone);
  io.u16(h.orig_zone);
  io.u16(h.dest_point);
  io.u16(h.orig_point);
  io.u16(h.reply_to);
  io.u16(h.attribute);
  io.u16(h.next_reply);
}

// False, with `header` untouched, unless the image holds exactly 190 bytes.
bool read_message_header(std::span<const std::uint8_t> image, MessageHeader& header);
// Exactly 190 bytes.
std::vector<std::uint8_t> write_message_header(const MessageHeader& header);

}  // namespace vellomar
