// The recipe program's files are read as they come from outside. Input: a flags byte (bit 0:
// no INGRED.MME, bit 1: no DIRECT.MME), two 16-bit lengths (the index, the ingredients),
// the query up to a line feed, then the bytes of the three files in that order. Whatever
// the files hold, the lookup ends, writes only whole recipes of bounded size and never a
// NUL byte into the answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "search/recipe_lookup.h"

namespace vellomar {
namespace {

constexpr char kHead[] = "\nMMMMM----- Recipe from Meal-Master database\n";
constexpr char kTail[] = "\n\nMMMMM\n";
// Heading, title, categories and yield lines, then 100 lines of at most 77 bytes each.
constexpr std::size_t kLongestRecipe = 400 + 100 * 77;

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  if (size < 5) return 0;
  testing::TestContext& t = fuzzing::fresh_context();
  const std::uint8_t flags = data[0];
  const std::size_t index_length = data[1] | data[2] << 8;
  const std::size_t ingredient_length = data[3] | data[4] << 8;
  std::string_view rest = fuzzing::as_text(data + 5, size - 5);
  const std::size_t line_end = rest.find('\n');
  std::string query(rest.substr(0, line_end));
  rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
  const std::string_view index = rest.substr(0, std::min(index_length, rest.size()));
  rest.remove_prefix(index.size());
  const std::string_view ingredients = rest.substr(0, std::min(ingredient_length, rest.size()));
  rest.remove_prefix(ingredients.size());

  t.write("cookbook/INDEX.MME", index);
  (void)t.fs->remove("cookbook/INGRED.MME");
  (void)t.fs->remove("cookbook/DIRECT.MME");
  if ((flags & 1) == 0) t.write("cookbook/INGRED.MME", ingredients);
  if ((flags & 2) == 0) t.write("cookbook/DIRECT.MME", rest);

  std::string out;
  const RecipeLookup found = lookup_recipes(*t.fs, "COOKBOOK\\", query, out);
  const std::size_t records = index.size() / kRecipeIndexRecordSize;
  fuzzing::require(found.written >= 0 && found.left_out >= 0, "counts are never negative");
  fuzzing::require(static_cast<std::size_t>(found.written + found.left_out) + 1 <= std::max<std::size_t>(records, 1),
                   "at most one recipe per index record behind the header");
  fuzzing::require(out.size() <= static_cast<std::size_t>(found.written) * kLongestRecipe, "each recipe stays bounded");
  fuzzing::require(out.find('\0') == std::string::npos, "no NUL byte reaches the answer");
  fuzzing::require((found.written == 0) == out.empty(), "only written recipes produce text");
  if (found.written > 0) {
    fuzzing::require(out.starts_with(kHead) && out.ends_with(kTail), "the answer holds whole recipes");
  }
  fuzzing::require(index.size() % kRecipeIndexRecordSize == 0 || !found.problem.ok(),
                   "an index cut short is reported");
  return 0;
}
