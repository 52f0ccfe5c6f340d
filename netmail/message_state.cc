/*
 * Fills a message's fixed error list, with error_count as the next free index.
 */
#include "netmail/message_state.h"

namespace vellomar {

bool MessageState::add_error(std::string_view line, std::string_view message) {
  // A negative count would become a huge index in the cast.
  if (error_count < 0 || error_count >= kMaxErrors) return false;
  ErrorEntry& entry = errors[static_cast<std::size_t>(error_count)];
  entry.line = std::string(line.substr(0, kErrorTextLimit));
  entry.message = std::string(message.substr(0, kErrorTextLimit));
  ++error_count;
  return true;
}

}  // namespace vellomar
