// Submission forms arrive in netmail from anyone. The input is the text of a form (or of a
// submission text file); it is read as a message from a fixed sender, and every bound the
// reader promises is checked: the error list, the moderator slots, each field's width, the
// description limit, the rule file name, and the same result when the text is read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "netmail/line_reader.h"
#include "netmail/submission_reader.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr std::uint16_t kKeeperZone = 2;

// Compares with N itself: a text of N characters would have taken the place its NUL needs, so for
// N = 36 the longest that passes is 35.
template <std::size_t N>
bool terminated(const FixedText<N>& f) {
  return f.view().size() < N;
}

bool all_terminated(const NODE& n) {
  return terminated(n.name) && terminated(n.email) && terminated(n.domain);
}

void check_lines(std::string_view text) {
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) {
    fuzzing::require(!line.empty() && line.size() <= kMaxLineLength, "a line is 1 to 128 characters");
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
    // end before it and only CR and LF would be looked for.
    fuzzing::require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
                     "a line holds no CR, LF or NUL");
    fuzzing::require(line[0] != ' ' && line[0] != '\t', "a line never begins with white space");
  }
}

// What one reading takes and fills. Each reading starts from a new one with the same sender, so
// two readings of one text can differ only through the reader itself.
struct Reading {
  int result = 0;
  MessageHeader header;
  ECHO work;
  MessageState state;
  CollectedNotes notes;
};

void read(std::string_view text, Reading& r) {
  r.header.from_name.assign("Fuzz Sender");
  r.header.orig_net = 250;
  r.header.orig_node = 1;
  r.result = read_submission(text, kKeeperZone, r.header, r.work, r.state, r.notes);
}

void check(const Reading& r) {
  const ECHO& w = r.work;
  fuzzing::require(r.result == (w.areatag.empty() ? 1 : 0), "result 0 exactly when there is an areatag");
  for (char c : w.areatag.view()) fuzzing::require(c < 'a' || c > 'z', "the areatag is upper case");
  fuzzing::require(r.state.error_count >= 0 && r.state.error_count <= kMaxErrors, "at most ten errors");
  for (const ErrorEntry& e : r.state.errors) {
    fuzzing::require(e.line.size() <= kErrorTextLimit && e.message.size() <= kErrorTextLimit,
                     "error texts are at most 119 characters");
  }
  fuzzing::require(r.state.moderator_count >= 0 && r.state.moderator_count <= kMaxSubmittedModerators,
                   "at most three moderator lines");
  // Starts at the first slot the count does not cover: with a count of 1, the slots from 1 on must
  // still equal an empty NODE. A negative count has to be caught above, since the cast would make
  // it huge and the loop would check nothing.
  for (std::size_t i = static_cast<std::size_t>(r.state.moderator_count); i < w.Mod.size(); ++i) {
    fuzzing::require(w.Mod[i] == NODE{}, "no slot beyond the moderator count is touched");
  }
  for (const NODE& m : w.Mod) fuzzing::require(all_terminated(m), "moderator fields keep their terminators");
  fuzzing::require(all_terminated(w.Msgr), "messenger fields keep their terminators");
  fuzzing::require(w.ShortDesc.size() <= 55 && w.Restr.size() <= 65 && w.OrigNetw.size() <= 29 &&
                       w.distribution.size() <= 55 && w.gates.size() <= 35 && w.group.size() <= 5 &&
                       w.RuleFile.size() <= 13 && w.space.Language.size() <= 25 && w.password.size() <= 35,
                   "every value is cut to its limit");
  // Leaves room for one last line: a description of 895 bytes may still grow by 1 and by a full
  // line of 128, which gives 1024, the largest size that passes.
  fuzzing::require(w.LongDesc.size() < 896 + 1 + 128, "the description stops after reaching 896");
  fuzzing::require(r.state.new_password.size() <= kNewPasswordLimit, "the new password is at most 35");
  // 0x5F is bits 0 to 4 and bit 6, so a value with bit 5 (0x20) or bit 7 set fails.
  fuzzing::require((w.RestFlag & ~0x5F) == 0, "only known restriction bits");
  fuzzing::require(w.RuleFile.empty() || is_plain_file_name(w.RuleFile.view()), "a rule file is a plain name");
  fuzzing::require(r.header.from_name.size() <= 35, "the sender's name is at most 35");
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  const std::string_view text = fuzzing::as_text(data, size);
  check_lines(text);
  Reading first;
  read(text, first);
  check(first);
  Reading again;
  read(text, again);
  // The bounds were checked on the first reading only; equal work and header carry those findings
  // over to the second.
  fuzzing::require(again.work == first.work && again.header == first.header &&
                       again.state.error_count == first.state.error_count &&
                       again.notes.log_lines == first.notes.log_lines,
                   "reading the same text twice gives the same result");
  return 0;
}
