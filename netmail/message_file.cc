/*
 * Splits a stored message's bytes into header and text without copying the text, so the caller's
 * bytes must outlive the result.
 */
#include "netmail/message_file.h"

namespace vellomar {

bool read_incoming_message(std::span<const std::uint8_t> bytes, IncomingMessage& message) {
  if (bytes.size() < kMessageHeaderSize) return false;
  MessageHeader header;
  if (!read_message_header(bytes.first(kMessageHeaderSize), header)) return false;
  const std::span<const std::uint8_t> rest = bytes.subspan(kMessageHeaderSize);
  std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  message.header = header;
  // Without a NUL, find gives npos and substr keeps everything.
  message.text = text.substr(0, text.find('\0'));
  return true;
}

}  // namespace vellomar
