#pragma once
// The text of a "MOD RUL" message: a few keyword lines (Tag, From, Pass) up to a line whose
// keyword begins with "Rule"; every line after it, up to a tear line or the end, is the new
// rule text. Pure: the caller writes the file and answers the sender.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/echo_record.h"
#include "netmail/message_state.h"
#include "netmail/reader_notes.h"
#include "core/message_header.h"

namespace vellomar {

enum class ModRulForm {
  kRuleText,    // a Rule line came; `rules` holds the lines after it
  kTearLine,    // a tear line came before any Rule line
  kNoRuleLine,  // the text ended without a Rule line or a tear line
};

struct ModRulBody {
  ModRulForm form = ModRulForm::kNoRuleLine;
  std::vector<std::string> rules;  // each without its line end
};

// Clears `work` and gives its Msgr the sender from `header` as the submission form does, then
// reads `text` line by line the way submissions are read (empty lines and leading blanks
// vanish, over-long lines are passed over, control lines give the sender's zone and points).
// Only "Tag", "From" and "Pass" count among the keywords; others are passed over without an
// error. Control lines inside the rule text are read for the sender, never copied as rules.
ModRulBody read_modrul_body(std::string_view text, std::uint16_t keeper_zone, MessageHeader& header, ECHO& work,
                            MessageState& state, ReaderNotes& notes);

}  // namespace vellomar
