/*
 * Answers a cookbook query by walking the recipe index once from front to back and appending the
 * matching recipes to the caller's text. lookup_recipes opens the index and the two line files,
 * discards the header record, then has write_recipe turn a selected index record into a heading,
 * ingredient lines and direction lines. The index is read in sequence through its own file
 * position, while line records are fetched by seeking to their number times the record size.
 * Trouble in a line file costs only the recipe that needs the line; trouble in the index ends the
 * walk.
 */
#include "search/recipe_lookup.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/format.h"
#include "search/pattern_matcher.h"

namespace vellomar {
namespace {

// Fills `buffer` from the file's position; `got` falls short only at the end of the file.
Status read_full(File& file, std::span<std::uint8_t> buffer, std::size_t& got) {
  got = 0;
  // A read may deliver less than was asked for, so the loop goes on from `got`. A read of zero
  // bytes counts as the end of the file and is no error; the caller judges the short count.
  while (got < buffer.size()) {
    std::size_t n = 0;
    Status s = file.read(buffer.subspan(got), n);
    if (!s.ok()) return s;
    if (n == 0) break;
    got += n;
  }
  return Status::ok_status();
}

// Record `number` of a file of `size`-byte records, refused unless it lies whole in the file.
template <std::size_t Size>
Status read_line_record(File* file, const Status& open_status, const char* name, std::int32_t number,
                        std::array<std::uint8_t, Size>& image) {
  // A null file with an ok status must still yield an error, hence the not-found fallback: the
  // code below dereferences the pointer.
  if (file == nullptr) return open_status.ok() ? Status::not_found(name) : open_status;
  if (number < 0) return Status::corrupt(format_text("%s: record %ld does not exist", name, static_cast<long>(number)));
  std::size_t got = 0;
  // Both factors are widened before multiplying: record 60,000,000 of 38 bytes starts at
  // 2,280,000,000, which a signed 32-bit product could not hold.
  Status s = file->seek(static_cast<std::int64_t>(number) * static_cast<std::int64_t>(Size));
  if (s.ok()) s = read_full(*file, image, got);
  if (!s.ok()) return s;
  if (got == 0) {
    return Status::corrupt(format_text("%s: record %ld lies past the end of the file", name, static_cast<long>(number)));
  }
  if (got < Size) return Status::corrupt(format_text("%s: record %ld is cut short", name, static_cast<long>(number)));
  return Status::ok_status();
}

Status ingredient_line(RecipeLineFiles& lines, std::int32_t number, std::string& out) {
  std::array<std::uint8_t, kIngredientRecordSize> image{};
  Status s = read_line_record(lines.ingredients.get(), lines.ingredients_status, kRecipeIngredientFile, number, image);
  if (!s.ok()) return s;
  IngredientRecord ingredient;
  (void)read_ingredient(image, ingredient);  // a whole record always reads
  if (ingredient.unit.empty()) {
    out += "\n\n ==========" + ingredient.text + "==========";
  } else {
    // Quantity 1.5, unit "c" and text "flour" give a new line with one blank, " 1 1/2", another
    // blank and "c flour".
    out += "\n " + quantity_column(ingredient_quantity(ingredient.quantity)) + " " + ingredient.unit + " " +
           ingredient.text;
  }
  return s;
}

Status direction_line(RecipeLineFiles& lines, std::int32_t number, std::string& out) {
  std::array<std::uint8_t, kDirectionRecordSize> image{};
  Status s = read_line_record(lines.directions.get(), lines.directions_status, kRecipeDirectionFile, number, image);
  if (!s.ok()) return s;
  DirectionRecord direction;
  (void)read_direction(image, direction);
  out += "\n " + direction.text;
  return s;
}

void write_heading(const RecipeIndexRecord& recipe, std::string& out) {
  out += "\nMMMMM----- Recipe from Meal-Master database\n";
  out += "\n      Title: " + recipe.title + " ";
  out += "\n Categories: " + recipe.categories[0];
  // The first category is written even when empty. After it the first empty one ends the list,
  // whatever the later ones hold.
  for (std::size_t i = 1; i < kRecipeCategories && !recipe.categories[i].empty(); ++i) {
    out += ", " + recipe.categories[i];
  }
  out += format_text("\n      Yield: %d ", static_cast<int>(recipe.yield_amount)) + recipe.yield_unit + "\n";
}

// Only the result 1 of the matcher counts as a match. `query` is not const because the matcher may
// rewrite it, and the next title is then compared with the rewritten text.
bool selected(std::string& query, const std::string& title) {
  return query == kAllRecipes || pmatch(query, title) == 1;
}

// A failed open does not stop the lookup: its status is kept beside the file, and read_line_record
// hands it out once a recipe asks for a line.
void open_line_files(FileSystem& fs, const std::string& cookpath, RecipeLineFiles& lines) {
  lines.ingredients_status = fs.open(cookpath + kRecipeIngredientFile, OpenMode::kRead, lines.ingredients);
  lines.directions_status = fs.open(cookpath + kRecipeDirectionFile, OpenMode::kRead, lines.directions);
}

// The next whole index record; false at the end of the file (or of its last whole record).
bool next_index_record(File& index, long number, RecipeIndexRecord& recipe, Status& problem) {
  std::array<std::uint8_t, kRecipeIndexRecordSize> image{};
  std::size_t got = 0;
  Status s = read_full(index, image, got);
  if (!s.ok()) {
    problem = s;
    return false;
  }
  // Ending exactly between two records leaves `problem` untouched. That is how the caller tells
  // the normal end from a read error or a cut record, since all of them return false.
  if (got == 0) return false;
  if (got < image.size()) {
    problem = Status::corrupt(format_text("%s: record %ld is cut short", kRecipeIndexFile, number));
    return false;
  }
  return read_recipe_index(image, recipe);
}

}  // namespace

// The recipe grows in a local text that joins `out` only after its last line was read, so an early
// return leaves no partial recipe behind.
bool write_recipe(const RecipeIndexRecord& recipe, RecipeLineFiles& lines, std::string& out, Status& problem) {
  std::string text;
  write_heading(recipe, text);
  for (std::size_t slot = 0; slot < kRecipeLineSlots && recipe.line_kinds[slot] == kIngredientLine; ++slot) {
    Status s = ingredient_line(lines, recipe.line_records[slot], text);
    if (!s.ok()) {
      problem = s;
      return false;
    }
  }
  text += "\n";
  // Directions are stored from the last slot downwards. With 'I' in slots 0 and 1 and 'D' in slots
  // 98 and 99, the lines come out in the order 0, 1, 99, 98. The test `slot >= 1` also stops the
  // unsigned counter before it could wrap below zero.
  for (std::size_t slot = kRecipeLineSlots - 1; slot >= 1 && recipe.line_kinds[slot] == kDirectionLine; --slot) {
    Status s = direction_line(lines, recipe.line_records[slot], text);
    if (!s.ok()) {
      problem = s;
      return false;
    }
  }
  text += "\n\nMMMMM\n";
  out += text;
  return true;
}

RecipeLookup lookup_recipes(FileSystem& fs, const std::string& cookpath, std::string& query, std::string& out) {
  RecipeLookup result;
  std::unique_ptr<File> index;
  result.problem = fs.open(cookpath + kRecipeIndexFile, OpenMode::kRead, index);
  if (!result.problem.ok()) return result;
  RecipeLineFiles lines;
  open_line_files(fs, cookpath, lines);

  RecipeIndexRecord recipe;
  Status problem;
  // Reading the header is what moves the index on to record 1. False with an ok `problem` means
  // that the file is empty.
  if (!next_index_record(*index, 0, recipe, problem)) {  // the header record, not a recipe
    result.problem = problem.ok() ? Status::corrupt(format_text("%s: no header record", kRecipeIndexFile)) : problem;
    return result;
  }
  // `number` serves only the error text; the file itself keeps the position.
  for (long number = 1; next_index_record(*index, number, recipe, problem); ++number) {
    if (!selected(query, recipe.title)) continue;
    Status line_problem;
    if (write_recipe(recipe, lines, out, line_problem)) {
      ++result.written;
    } else {
      ++result.left_out;
      if (result.problem.ok()) result.problem = line_problem;
    }
  }
  // Trouble in the index comes after the recipes already handled, so it is reported only when none
  // of them failed first. After a normal end `problem` is ok and nothing changes.
  if (result.problem.ok()) result.problem = problem;
  return result;
}

}  // namespace vellomar
