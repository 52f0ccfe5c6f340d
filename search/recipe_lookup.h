#pragma once
// Cookbook answers: the recipes of the recipe program's database in `cookpath` whose titles
// match a query, written in the program's export form ("MMMMM----- ...") as text that the
// caller puts into its reply. Line ends are "\n"; the reply's writer turns them into CR LF.
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"
#include "search/recipe_records.h"

namespace vellomar {

inline constexpr const char* kRecipeIndexFile = "INDEX.MME";
inline constexpr const char* kRecipeIngredientFile = "INGRED.MME";
inline constexpr const char* kRecipeDirectionFile = "DIRECT.MME";
// The one query text (exactly, in capitals) that selects every recipe.
inline constexpr const char* kAllRecipes = "ALL";

// INGRED.MME and DIRECT.MME, open for reading; a file that could not be opened stays empty
// and every line asked of it is refused.
struct RecipeLineFiles {
  std::unique_ptr<File> ingredients;
  std::unique_ptr<File> directions;
  Status ingredients_status;
  Status directions_status;
};

// Appends the recipe of `recipe` to `out`. A recipe is written whole or not at all: when one
// of its lines cannot be read (a record number that is negative or past the end of its file,
// a record cut short, a file missing) nothing is appended, `problem` names the line, and the
// result is false.
bool write_recipe(const RecipeIndexRecord& recipe, RecipeLineFiles& lines, std::string& out, Status& problem);

struct RecipeLookup {
  int written = 0;   // recipes appended to the answer
  int left_out = 0;  // matching recipes not written because a line could not be read
  Status problem;    // the first thing wrong with the files; ok when nothing was
};

// Reads INDEX.MME from `cookpath` (joined to the file names as it is, so it ends with a
// separator: "COOKBOOK\"), skips its header record and appends to `out` every recipe whose
// title matches `query` (every recipe for "ALL"). The matcher may turn a leading "*" of the
// query into ".". Files that are missing or cut short never stop the answer: the index ends
// at its last whole record, and recipes whose lines cannot be read are left out.
RecipeLookup lookup_recipes(FileSystem& fs, const std::string& cookpath, std::string& query, std::string& out);

}  // namespace vellomar
