/*
 * Takes zones, points, a domain and a reply address out of the control lines of a message. One
 * reader handles a single line wherever it stands and also fills in the sender; the other walks
 * the control lines at the start of a text and reports where the body begins. Both store each
 * number as soon as it is read, so when several lines give the same field, the last one read wins.
 */
#include "netmail/control_lines.h"

#include <cstdint>

#include "netmail/text_scan.h"

namespace vellomar {
namespace {

constexpr std::string_view kMsgid = "MSGID:";
constexpr std::string_view kIntl = "INTL";
constexpr std::string_view kFmpt = "FMPT";
constexpr std::string_view kTopt = "TOPT";
constexpr std::string_view kReplyAddr = "REPLYADDR";

// Numbers land in 16-bit header fields the way a C int stored into them would.
std::uint16_t as_u16(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)); }

// " %*s %d": the zone of the second address of an INTL line.
bool intl_origin_zone(TextScanner& scan, std::int32_t& zone) {
  std::string_view destination;
  // For "INTL 8:1/2 9:3/4" the word takes "8:1/2" and the number is 9.
  return scan.word(destination) && scan.number(zone);
}

}  // namespace

void read_submission_control_line(std::string_view line, MessageHeader& header, NODE& sender) {
  if (line.empty() || line[0] != kControlLineStart) return;
  const std::string_view kludge = line.substr(1);
  std::int32_t number = 0;
  if (kludge.starts_with(kMsgid)) {
    // " %d:%*[^@\r\n]@%s": the zone is taken even when the rest of the address is missing.
    TextScanner scan(kludge.substr(kMsgid.size()));
    if (!scan.number(number)) return;
    // Stored before the rest of the address is tried, so a line without a domain still sets the
    // zone. The conversion wraps to 16 bits: 65537 becomes 1 and -1 becomes 65535.
    header.orig_zone = sender.zone = as_u16(number);
    std::string_view skipped, domain;
    if (scan.literal(':') && scan.run_until("@\r\n", skipped) && scan.literal('@') && scan.word(domain)) {
      sender.domain.assign_clean(domain.substr(0, kDomainLimit));
    }
  } else if (kludge.starts_with(kIntl)) {
    TextScanner scan(kludge.substr(kIntl.size()));
    if (intl_origin_zone(scan, number)) header.orig_zone = sender.zone = as_u16(number);
  } else if (kludge.starts_with(kFmpt)) {
    TextScanner scan(kludge.substr(kFmpt.size()));
    if (scan.number(number)) header.orig_point = sender.point = as_u16(number);
  } else if (kludge.starts_with(kTopt)) {
    TextScanner scan(kludge.substr(kTopt.size()));
    // The sender is left alone, as this point belongs to the destination.
    if (scan.number(number)) header.dest_point = as_u16(number);
  }
}

LeadingControlLines read_leading_control_lines(std::string_view text, MessageHeader& header) {
  LeadingControlLines result;
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == kControlLineStart) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    TextScanner scan(text.substr(pos + 1, end - pos - 1));
    std::string_view keyword, word;
    std::int32_t number = 0;
    if (scan.word(keyword)) {
      // The whole word has to match here, while the submission reader accepts any line that starts
      // with the keyword.
      if (keyword == kMsgid) {
        if (scan.number(number)) header.orig_zone = as_u16(number);
      } else if (keyword == kIntl) {
        if (intl_origin_zone(scan, number)) header.orig_zone = as_u16(number);
      } else if (keyword == kFmpt) {
        if (scan.number(number)) header.orig_point = as_u16(number);
      } else if (keyword == kTopt) {
        if (scan.number(number)) header.dest_point = as_u16(number);
      } else if (keyword == kReplyAddr) {
        if (scan.word(word)) result.reply_address = std::string(word.substr(0, kReplyAddressLimit));
      }
    }
    pos = end;
    while (pos < text.size() && is_scan_space(text[pos])) ++pos;
  }
  // White space behind the last control line is already passed, including blank lines and the
  // indent of the first body line: for SOH, "FMPT 5", CR LF and "  Hello" the offset is 11, the
  // "H". A text that doesn't begin with SOH gives 0.
  result.body_start = pos;
  return result;
}

}  // namespace vellomar
