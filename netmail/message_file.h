#pragma once
// An incoming stored message (*.MSG) as read from its bytes: the 190-byte header, then the
// text up to its NUL terminator.
#include <cstdint>
#include <span>
#include <string_view>

#include "output/message_header.h"

namespace vellomar {

struct IncomingMessage {
  MessageHeader header;
  std::string_view text;  // views the given bytes: the text after the header, before any NUL
};

// False, with `message` untouched, when fewer than 190 bytes are given. A text without NUL
// runs to the end of the bytes; bytes behind the first NUL are not part of the text.
bool read_incoming_message(std::span<const std::uint8_t> bytes, IncomingMessage& message);

}  // namespace vellomar
