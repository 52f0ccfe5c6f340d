// The MOD RUL body reader on any text: it must stay inside the text, keep every rule line
// within the line limit and never take a control line or a tear line as a rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "netmail/line_reader.h"
#include "netmail/modrul_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MessageHeader header;
  header.from_name.assign("Fuzz");
  header.orig_net = 250;
  header.orig_node = 100;
  ECHO work;
  MessageState state;
  CollectedNotes notes;
  const ModRulBody body = read_modrul_body(text, 2, header, work, state, notes);
  if (body.form != ModRulForm::kRuleText && !body.rules.empty()) std::abort();
  for (const std::string& line : body.rules) {
    if (line.empty() || line.size() > kMaxLineLength) std::abort();
    if (line[0] == '\x01' || line.starts_with("---")) std::abort();
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  if (state.error_count != 0) std::abort();  // the reader collects no errors
  return 0;
}
