#pragma once
// What the handlers of one incoming message (or one submission text file) share while it is
// handled. Reset at the start of every message.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellomar {

inline constexpr int kMaxErrors = 10;
inline constexpr std::size_t kErrorTextLimit = 119;
inline constexpr std::size_t kNewPasswordLimit = 35;
inline constexpr int kMaxSubmittedModerators = 3;

// One collected error: the offending line ("\n> line", or "\n") and what was wrong with it.
struct ErrorEntry {
  std::string line;
  std::string message;
};

struct MessageState {
  int error_count = 0;  // 0 to kMaxErrors: the entries of `errors` in use
  std::array<ErrorEntry, kMaxErrors> errors{};
  bool new_echo = false;   // the submission added a new echo
  bool deletion = false;   // the message asks for a deletion
  bool help = false;       // the moderators' help file goes with the reply
  bool error_log = false;  // the reply was an error reply; saving is noted in the error log too
  bool rule_name = false;  // the echo's rule file got a new name during this message
  int moderator_count = 0;             // 0 to kMaxSubmittedModerators moderator lines taken
  std::uint16_t extra_attribute = 0;   // added to the confirmation replies (Hold)
  std::string new_password;            // empty: no password change asked for

  void reset() { *this = MessageState{}; }
  // Adds an entry, each text cut to kErrorTextLimit characters. False, with nothing added,
  // when the list already holds kMaxErrors entries.
  bool add_error(std::string_view line, std::string_view message);
};

}  // namespace vellomar
