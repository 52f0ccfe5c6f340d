// Stored messages in the netmail folder are written by other programs and by anyone who can
// send netmail. The input is a whole *.MSG file: its header and text are read, the control
// lines at the start of the text by the answer writers' rule, then the text as a submission.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "netmail/control_lines.h"
#include "netmail/message_file.h"
#include "netmail/submission_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  IncomingMessage message;
  const bool read = read_incoming_message(std::span<const std::uint8_t>(data, size), message);
  fuzzing::require(read == (size >= kMessageHeaderSize), "a header is read exactly when 190 bytes are there");
  if (!read) return 0;
  const std::string_view bytes = fuzzing::as_text(data, size);
  fuzzing::require(message.text.data() == bytes.data() + kMessageHeaderSize, "the text follows the header");
  fuzzing::require(message.text.find('\0') == std::string_view::npos, "the text ends before any NUL");

  MessageHeader answer_header = message.header;
  const LeadingControlLines leading = read_leading_control_lines(message.text, answer_header);
  fuzzing::require(leading.body_start <= message.text.size(), "the body starts inside the text");
  fuzzing::require(leading.body_start == message.text.size() || message.text[leading.body_start] != kControlLineStart,
                   "the body does not begin with a control line");
  fuzzing::require(leading.reply_address.size() <= kReplyAddressLimit, "the reply address is bounded");
  fuzzing::require(answer_header.from_name == message.header.from_name &&
                       answer_header.subject == message.header.subject &&
                       answer_header.orig_net == message.header.orig_net,
                   "control lines touch only zones and points");

  MessageHeader header = message.header;
  ECHO work;
  MessageState state;
  CollectedNotes notes;
  const int result = read_submission(message.text, 2, header, work, state, notes);
  fuzzing::require(result == (work.areatag.empty() ? 1 : 0), "result 0 exactly when there is an areatag");
  fuzzing::require(state.error_count >= 0 && state.error_count <= kMaxErrors, "at most ten errors");
  fuzzing::require(header.to_name == message.header.to_name && header.subject == message.header.subject,
                   "the form never changes the recipient or the subject");
  return 0;
}
