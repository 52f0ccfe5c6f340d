/*
 * Reads a rule-change message in one line loop with two phases: form keywords first, then, once a
 * Rule line sets in_rules, raw lines collected as the new rule text. The sender is filled in from
 * the header before the loop, so control lines and keywords work on a complete one.
 */
#include "netmail/modrul_reader.h"

#include "netmail/control_lines.h"
#include "netmail/line_reader.h"
#include "netmail/submission_reader.h"
#include "platform/path.h"

namespace vellomar {

ModRulBody read_modrul_body(std::string_view text, std::uint16_t keeper_zone, MessageHeader& header, ECHO& work,
                            MessageState& state, ReaderNotes& notes) {
  work.clear();
  NODE& sender = work.Msgr;
  sender.name.assign_clean(header.from_name.view());
  sender.zone = header.orig_zone != 0 ? header.orig_zone : keeper_zone;
  sender.net = header.orig_net;
  sender.node = header.orig_node;

  ModRulBody body;
  LineReader lines(text);
  std::string_view line;
  bool in_rules = false;
  while (lines.next(line)) {
    // Tested before in_rules, so a control line inside the rule text never becomes a rule. Reading
    // line[0] relies on the reader skipping empty lines.
    if (line[0] == kControlLineStart) {
      read_submission_control_line(line, header, work.Msgr);
      continue;
    }
    if (in_rules) {
      // Leaves only the loop: the form stays kRuleText even when no rule was collected.
      if (line.starts_with("---")) break;
      body.rules.emplace_back(line);
      continue;
    }
    const FormLine form = split_form_line(line);
    if (form.keyword.starts_with("---")) {
      body.form = ModRulForm::kTearLine;
      return body;
    }
    if (starts_with_ignoring_case(form.keyword, "Tag")) {
      apply_tag(form.value, work);
    } else if (starts_with_ignoring_case(form.keyword, "From")) {
      apply_from(form.value, keeper_zone, header, work, notes);
    } else if (starts_with_ignoring_case(form.keyword, "Pass")) {
      apply_pass(form.value, work, state);
    } else if (starts_with_ignoring_case(form.keyword, "Rule")) {
      in_rules = true;
      body.form = ModRulForm::kRuleText;
    }
  }
  return body;
}

}  // namespace vellomar
