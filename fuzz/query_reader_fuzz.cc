// Query messages arrive in netmail from anyone. The input is a query's text; it is read word
// by word as the answer reads it, and every bound is checked: search words and reply
// addresses are single bounded words, the format text stays below its buffer, the reading
// ends in fewer steps than the text has bytes, and reading the same text twice gives the
// same steps. Each search word is also run against an empty keeper's folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_stream.h"
#include "fuzz/fuzz_support.h"
#include "netmail/queries.h"
#include "netmail/query_reader.h"
#include "netmail/text_scan.h"

namespace vellomar {
namespace {

bool single_word(std::string_view word) {
  for (char c : word) {
    if (is_scan_space(c)) return false;
  }
  return !word.empty();
}

std::vector<std::string> read_steps(std::string_view text, QuerySettings& settings, Context* ctx) {
  QueryReader reader(text);
  std::vector<std::string> steps;
  std::string word;
  StringStream answer;
  for (;;) {
    const QueryReader::Step step = reader.next(word);
    fuzzing::require(steps.size() <= text.size(), "every step uses up at least one byte of the text");
    if (step == QueryReader::Step::kEnd) break;
    if (step == QueryReader::Step::kSearch) {
      fuzzing::require(single_word(word) && word.size() <= kQueryWordLimit, "a search word is one bounded word");
      for (char c : word) fuzzing::require(c < 'a' || c > 'z', "a search word is upper case");
      fuzzing::require(word[0] != '/' && word[0] != '-', "a switch is never a search word");
      if (ctx != nullptr) query_search(*ctx, reader.settings(), word, answer);
    }
    if (step == QueryReader::Step::kToLine) {
      fuzzing::require(single_word(word) && word.size() <= kQueryReplyAddressLimit, "a reply address is one bounded word");
    }
    fuzzing::require(reader.settings().format.text.size() < kFormatBufferSize, "the format text stays below 1024");
    steps.push_back(std::to_string(static_cast<int>(step)) + word);
  }
  std::string after;
  fuzzing::require(reader.next(after) == QueryReader::Step::kEnd && after.empty(), "the end stays the end");
  settings = reader.settings();
  return steps;
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  const std::string_view text = fuzzing::as_text(data, size);
  Context& ctx = *fuzzing::fresh_context().ctx;
  QuerySettings first, again;
  const std::vector<std::string> steps = read_steps(text, first, &ctx);
  fuzzing::require(read_steps(text, again, nullptr) == steps && again.format.text == first.format.text &&
                       again.mode == first.mode && again.form == first.form && again.help == first.help,
                   "reading the same text twice gives the same steps");
  return 0;
}
