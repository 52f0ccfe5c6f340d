#pragma once
// Writes the three recipe database files for tests, byte by byte from their stored layout
// (offsets as the recipe program lays them out), independent of the readers under test.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vellomar::testing {

struct TestIngredient {
  std::array<std::uint8_t, 6> quantity{};
  std::string unit;  // empty for a heading
  std::string text;
};

struct TestRecipe {
  std::string title;
  std::vector<std::string> categories;  // up to five
  std::int16_t yield = 0;
  std::string unit;
  std::vector<TestIngredient> ingredients;  // slots 0 upwards
  std::vector<std::string> directions;      // slots 99 downwards
};

// A length byte and the text at `offset`; the rest of the field stays as it is.
inline void put_text(std::string& record, std::size_t offset, const std::string& text) {
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, text.size(), text);
}

inline void put_le(std::string& record, std::size_t offset, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

class RecipeFileBuilder {
 public:
  // The header record (never read as a recipe) carries a title, so a lookup that did not
  // skip it would show.
  RecipeFileBuilder() : index_(634, '\0') { put_text(index_, 0, "HEADER RECORD"); }

  // Adds one recipe; its lines go to the end of INGRED.MME and DIRECT.MME.
  RecipeFileBuilder& add(const TestRecipe& r) {
    std::string rec(634, '\0');
    put_text(rec, 0, r.title);
    for (std::size_t i = 0; i < r.categories.size(); ++i) put_text(rec, 61 + 12 * i, r.categories[i]);
    put_le(rec, 121, static_cast<std::uint16_t>(r.yield), 2);
    put_text(rec, 123, r.unit);
    for (std::size_t i = 0; i < r.ingredients.size(); ++i) {
      rec[134 + i] = 'I';
      put_le(rec, 234 + 4 * i, static_cast<std::uint32_t>(ingredients_.size() / 38), 4);
      ingredients_ += ingredient_record(r.ingredients[i]);
    }
    for (std::size_t i = 0; i < r.directions.size(); ++i) {
      const std::size_t slot = 99 - i;
      rec[134 + slot] = 'D';
      put_le(rec, 234 + 4 * slot, static_cast<std::uint32_t>(directions_.size() / 76), 4);
      std::string line(76, '\0');
      put_text(line, 0, r.directions[i]);
      directions_ += line;
    }
    index_ += rec;
    return *this;
  }

  static std::string ingredient_record(const TestIngredient& ingredient) {
    std::string line(38, '\0');
    for (std::size_t b = 0; b < 6; ++b) line[b] = static_cast<char>(ingredient.quantity[b]);
    put_text(line, 6, ingredient.unit);
    put_text(line, 9, ingredient.text);
    return line;
  }

  // The index record of recipe `n` (1 for the first added), for tests that bend its bytes.
  std::string& index_bytes() { return index_; }
  std::size_t index_offset(std::size_t n) const { return 634 * n; }
  std::string& ingredient_bytes() { return ingredients_; }
  std::string& direction_bytes() { return directions_; }

 private:
  std::string index_;
  std::string ingredients_;
  std::string directions_;
};

}  // namespace vellomar::testing
