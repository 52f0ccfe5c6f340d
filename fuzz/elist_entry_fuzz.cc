// An EList is outside input: any bytes may stand where labelled lines are expected. The input
// is the EList file; every entry in it is read until the reader reports the end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/echo_record.h"
#include "fuzz/fuzz_support.h"
#include "imports/elist_entry.h"

namespace vellomar {
namespace {

void check_entry(const ECHO& e, const ElistInput& input) {
  fuzzing::require(e.areatag.size() <= 35 && e.key.size() <= 8, "tag and key within their widths");
  fuzzing::require(e.ShortDesc.size() <= 55, "the description is cut to 55");
  fuzzing::require(e.group.size() <= 5 && e.OrigNetw.size() <= 35 && e.gates.size() <= 35, "origin fields bounded");
  fuzzing::require(e.Restr.size() <= 71 && e.RuleFile.size() <= 12, "notes and rule file bounded");
  fuzzing::require(e.LongDesc.size() < 890 + 81, "the long description stops near 890");
  fuzzing::require(input.moderators >= 0 && input.moderators <= kElistModerators, "at most three moderators");
  fuzzing::require(e.Mod[3] == NODE{} && e.Mod[4] == NODE{}, "the fourth and fifth moderator stay empty");
  fuzzing::require(e.version == 0 && e.ActiveStatus == 0, "version and status left to the import");
  ECHO back;
  const auto bytes = write_echo_record(e);
  fuzzing::require(read_echo_record(bytes, back) && back == e, "an entry read is a whole record");
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  testing::TestContext& t = fuzzing::fresh_context();
  const std::string_view text = fuzzing::as_text(data, size);
  t.write("FUZZ.CUT", text);
  std::unique_ptr<File> file;
  fuzzing::require(t.fs->open("FUZZ.CUT", OpenMode::kRead, file).ok(), "the EList opens");
  ElistInput input(*file);
  const date today{2026, 22, 12};
  ECHO echo;
  std::size_t entries = 0;
  while (read_elist_entry(input, echo, today, 2) == 0) {
    check_entry(echo, input);
    fuzzing::require(echo.creation == today, "creation is today");
    // Every entry takes at least a tag line, a description and an "Origin:" line.
    fuzzing::require(++entries * 3 <= size, "each entry uses up lines of the input");
  }
  fuzzing::require(input.lines.status().ok(), "a file on disk reads without errors");
  return 0;
}
