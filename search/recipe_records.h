#pragma once
// The records of the recipe program's database files, read only. Integers are little-endian;
// a text is a length byte and that many characters inside a field of fixed width.
//
// INDEX.MME, 634 bytes a record; record 0 is a header we skip.
//   offset width
//        0    61  title (up to 60 characters)
//       61    60  5 categories of 12 bytes each (up to 11 characters); an empty one ends them
//      121     2  yield amount, signed
//      123    11  yield unit (up to 10 characters)
//      134   100  line kinds, one per line slot: 'I' ingredient, 'D' direction
//      234   400  line record numbers, 100 signed 32-bit numbers, one per slot
// INGRED.MME, 38 bytes a record, at record number x 38:
//        0     6  quantity: byte 0 an exponent, bytes 1 to 5 a mantissa, low byte first
//        6     3  unit (up to 2 characters); empty for a heading line
//        9    29  text (up to 28 characters)
// DIRECT.MME, 76 bytes a record, at record number x 76: one text of up to 75 characters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vellomar {

inline constexpr std::size_t kRecipeIndexRecordSize = 634;
inline constexpr std::size_t kIngredientRecordSize = 38;
inline constexpr std::size_t kDirectionRecordSize = 76;
inline constexpr std::size_t kRecipeLineSlots = 100;
inline constexpr std::size_t kRecipeCategories = 5;
inline constexpr char kIngredientLine = 'I';
inline constexpr char kDirectionLine = 'D';

// Texts are kept as read: a length byte larger than its field takes the whole field, and
// a text stops at a NUL byte, which would otherwise end the reply message's body there.
struct RecipeIndexRecord {
  std::string title;
  std::array<std::string, kRecipeCategories> categories;
  std::int16_t yield_amount = 0;
  std::string yield_unit;
  std::array<char, kRecipeLineSlots> line_kinds{};
  std::array<std::int32_t, kRecipeLineSlots> line_records{};
};

struct IngredientRecord {
  std::array<std::uint8_t, 6> quantity{};
  std::string unit;
  std::string text;
};

struct DirectionRecord {
  std::string text;
};

// Each is false, with the record untouched, unless the image holds exactly one record.
bool read_recipe_index(std::span<const std::uint8_t> image, RecipeIndexRecord& record);
bool read_ingredient(std::span<const std::uint8_t> image, IngredientRecord& record);
bool read_direction(std::span<const std::uint8_t> image, DirectionRecord& record);

// The stored quantity in single precision: a start value from the exponent byte, then the
// few mantissa patterns the recipe program writes for thirds and eighths.
float ingredient_quantity(const std::array<std::uint8_t, 6>& quantity);

// The quantity as written before the unit: six characters ("    12", " 1 1/3", "   2/3",
// six blanks), or three blanks and nothing when the fraction is none the program knows.
std::string quantity_column(float quantity);

}  // namespace vellomar
