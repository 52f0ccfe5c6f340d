/*
 * Converts a message header between its 190 stored bytes and the struct, with one field list
 * driving both directions.
 */
#include "core/message_header.h"

#include "core/byte_io.h"

namespace vellomar {
namespace {

constexpr auto kMessageHeaderFields = [](auto& io, auto& h) { message_header_fields(io, h); };

static_assert(encoded_size<MessageHeader>(kMessageHeaderFields) == kMessageHeaderSize,
              "message header field list and stored size disagree");

}  // namespace

bool read_message_header(std::span<const std::uint8_t> image, MessageHeader& header) {
  // Decoded into a local first, so an image of the wrong size cannot leave the caller's header
  // half filled.
  MessageHeader read;
  if (!read_fixed_record(image, read, kMessageHeaderSize, kMessageHeaderFields)) return false;
  header = read;
  return true;
}

std::vector<std::uint8_t> write_message_header(const MessageHeader& header) {
  return write_fixed_record(header, kMessageHeaderFields);
}

}  // namespace vellomar
