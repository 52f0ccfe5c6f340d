#pragma once
// The submission form: one keyword per line followed by its value, read into the work echo.
#include <cstdint>
#include <string_view>

#include "core/echo_record.h"
#include "netmail/message_state.h"
#include "netmail/reader_notes.h"
#include "output/message_header.h"

namespace vellomar {

// The closing text of the error reply a form without an areatag gets.
inline constexpr std::string_view kNoAreatagText = "\nAn areaTAG was not found in your submission.\n";

// Clears `work`, gives its Msgr the sender from `header` (a zone of 0 becomes `keeper_zone`),
// and reads `text` (to its end, its first NUL or its tear line) into `work` and `state`.
// Control lines put the sender's zone, point and domain into `header` and `work.Msgr`; a
// "From" line makes its person the sender in both. `keeper_zone` is also the default zone
// of the addresses given in the form.
// Result 0 when the form gave an areatag; 1 when it did not: the caller then sends the
// error reply ending in kNoAreatagText, and nothing of the form may be applied.
int read_submission(std::string_view text, std::uint16_t keeper_zone, MessageHeader& header, ECHO& work,
                    MessageState& state, ReaderNotes& notes);

// A line of the form split into its keyword and value (the value without trailing blanks).
struct FormLine {
  std::string_view keyword;
  std::string_view value;
};
FormLine split_form_line(std::string_view line);

// The keyword actions the rule-text reader shares with the form.
// "Tag": areatag = the value's first 35 characters in upper case.
void apply_tag(std::string_view value, ECHO& work);
// "Pass": password = the text before the first comma; the word after it, when there is one,
// is the new password in `state` (cleared otherwise).
void apply_pass(std::string_view value, ECHO& work, MessageState& state);
// "From": up to three fields (address, email or name) into work.Msgr, which then becomes the
// header's sender; the console gets " from net/node".
void apply_from(std::string_view value, std::uint16_t keeper_zone, MessageHeader& header, ECHO& work,
                ReaderNotes& notes);

}  // namespace vellomar
