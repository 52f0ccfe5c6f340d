#pragma once
// Control lines (kludges) of an incoming message: a line beginning with SOH (0x01) and a
// keyword compared case-sensitively. They carry the sender's true zone and points, which the
// 190-byte header has no room for. Every scan stays inside its own control line, so a kludge
// with a missing field never takes a number from the line after it.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/echo_record.h"
#include "output/message_header.h"

namespace vellomar {

inline constexpr char kControlLineStart = '\x01';
inline constexpr std::size_t kDomainLimit = 23;

// The reading of the submission readers, for any line of the text that begins with SOH:
//   MSGID: zone:...@domain  origin zone (header and sender), the domain (sender, 23 characters)
//   INTL dest orig          origin zone from the second address (header and sender)
//   FMPT n                  origin point (header and sender)
//   TOPT n                  destination point (header)
// Other control lines, and lines not beginning with SOH, change nothing.
void read_submission_control_line(std::string_view line, MessageHeader& header, NODE& sender);

struct LeadingControlLines {
  std::size_t body_start = 0;  // offset of the first byte that does not begin a control line
  std::string reply_address;   // the word after REPLYADDR, when such a line came (bounded)
};
inline constexpr std::size_t kReplyAddressLimit = 127;

// The reading of the answer writers: only the control lines at the very start of `text`,
// each keyword taken as a whole word. MSGID: and INTL give the origin zone, FMPT the origin
// point, TOPT the destination point, all in `header`; REPLYADDR is handed back; the rest
// of any control line is passed over together with the white space behind it.
LeadingControlLines read_leading_control_lines(std::string_view text, MessageHeader& header);

}  // namespace vellomar
