// VELLOMAR.HIS may be cut short, padded or written by another version. The input is the
// HISTORY command and the file: the first byte's low bit asks for PACK, the text up to the
// first line end is the command's date or tag word, and every byte behind it is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/history.h"
#include "shell/command_line.h"
#include "core/text_stream.h"
#include "fuzz/fuzz_support.h"
#include "core/context.h"

namespace vellomar {
namespace {

constexpr std::size_t kHeadingLimit = 80;     // "\nReading history from " and a date or tag
constexpr std::size_t kEntryLineLimit = 100;  // "\n    " 20 " was " 9 " by " 20 " on " and a date

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  if (size == 0) return 0;
  testing::TestContext& t = fuzzing::fresh_context();
  Context& ctx = *t.ctx;
  const bool pack = (data[0] & 1) != 0;
  std::string_view rest = fuzzing::as_text(data + 1, size - 1);
  const std::size_t line_end = rest.find('\n');
  // The word reaches HISTORY through one slot of the shell's argument table, as it would
  // from the command line: at most 39 characters, ending at a NUL.
  FixedText<kParmWidth> slot;
  slot.assign(rest.substr(0, line_end));
  const std::string_view word = slot.view();
  const std::string_view file = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);

  t.write(kHistoryFile, file);

  StringStream out;
  fuzzing::require(show_history(ctx, out, word, pack) == 0, "an existing history file is listed or packed");
  const std::size_t entries = file.size() / kHistEntrySize;
  if (pack) {
    const std::string packed = t.read(kHistoryFile);
    fuzzing::require(packed.size() % kHistEntrySize == 0, "the packed file holds whole entries");
    fuzzing::require(packed.size() / kHistEntrySize <= entries, "packing never adds entries");
    fuzzing::require(!t.exists(kPackedHistoryFile), "the packed file took the history file's place");
  } else {
    fuzzing::require(t.read(kHistoryFile) == file, "listing leaves the file as it was");
    // A heading of at most a word and each entry on one line of bounded width: nothing runs away.
    fuzzing::require(out.str().size() <= kHeadingLimit + entries * kEntryLineLimit, "the listing stays bounded");
  }
  return 0;
}
