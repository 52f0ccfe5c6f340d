/*
 * Checks the text, counts and error reports of a recipe lookup against a small three-file
 * database, then the quantity column and the record readers on their own. A typical lookup case
 * fills a builder in memory, sometimes bends its bytes, lets install() write the three files below
 * a temporary directory and calls lookup(). That helper returns the answer text and leaves the
 * counts, the problem and the rewritten query in the fixture, so those checks must follow the
 * lookup they belong to. Expected answers are composed from the same head and tail strings, and
 * the answer for several recipes is their texts joined with nothing between.
 */
#include "search/recipe_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "search/recipe_records.h"
#include "tests/search/recipe_file_builder.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::RecipeFileBuilder;
using testing::TestIngredient;
using testing::TestRecipe;

// Each written recipe opens with kHead and closes with kTail, also when several follow each other.
constexpr char kHead[] = "\nMMMMM----- Recipe from Meal-Master database\n";
constexpr char kTail[] = "\n\nMMMMM\n";

// Covers the line forms in one recipe: the entry without a unit comes out as a heading between
// equals signs with a blank line above it, and the quantities come out as 1, 1 1/3, 2/3 and blank.
// The zero quantity of the bay leaf still takes its full column, so the unit stays aligned.
TestRecipe chili() {
  return {"Texas Chili",
          {"Main dish", "Beef"},
          6,
          "servings",
          {{{0x81, 0, 0, 0, 0, 0}, "lb", "Ground beef"},
           {{}, "", "SAUCE"},
           {{0x81, 0xAB, 0, 0, 0, 0}, "c", "Water"},
           {{0x80, 0xAB, 0, 0, 0, 0}, "ts", "Salt"},
           {{0x00, 0, 0, 0, 0, 0}, "ea", "Bay leaf"}},
          {"Brown the beef.", "Simmer an hour."}};
}

// Chili as the answer shows it, written out by hand.
const std::string kChiliText = std::string(kHead) +
                               "\n      Title: Texas Chili "
                               "\n Categories: Main dish, Beef"
                               "\n      Yield: 6 servings\n"
                               "\n      1 lb Ground beef"
                               "\n\n ==========SAUCE=========="
                               "\n  1 1/3 c Water"
                               "\n    2/3 ts Salt"
                               "\n        ea Bay leaf"
                               "\n"
                               "\n Brown the beef."
                               "\n Simmer an hour." +
                               kTail;

// Uses no line slots, so it can be written whatever state INGRED.MME and DIRECT.MME are in. Cases
// about broken or absent line files rely on this for their unharmed neighbours.
TestRecipe plain(const std::string& title, const std::string& category = "Soups") {
  return {title, {category}, 4, "bowls", {}, {}};
}

// A recipe without lines: heading, the blank line between the two parts, and the end.
std::string plain_text(const std::string& title, const std::string& category = "Soups") {
  return std::string(kHead) + "\n      Title: " + title + " \n Categories: " + category + "\n      Yield: 4 bowls\n" +
         "\n" + kTail;
}

// Each test gets its own directory. result_ and query_after_ describe the latest lookup() alone,
// since the next call overwrites them.
class RecipeLookupTest : public ::testing::Test {
 protected:
  // Stored under lower-case names, as copied onto a Linux machine; the lookup asks in capitals.
  void install(RecipeFileBuilder& files) {
    put("index.mme", files.index_bytes());
    put("ingred.mme", files.ingredient_bytes());
    put("direct.mme", files.direction_bytes());
  }
  // Makes the folder on the first call and finds it there on later ones. The ASSERT macros return
  // from this function only, so after a failed write the test is marked failed but its body still
  // goes on to the lookup.
  void put(const std::string& name, const std::string& bytes) {
    if (!fs_->exists("cookbook")) {
      ASSERT_TRUE(fs_->make_directory("cookbook").ok());
    }
    ASSERT_TRUE(fs_->write_file("cookbook/" + name, bytes).ok()) << name;
  }
  // Takes the query by value because lookup_recipes may change the string it is handed; the
  // changed form is kept in query_after_.
  std::string lookup(std::string query) {
    std::string out;
    result_ = lookup_recipes(*fs_, "COOKBOOK\\", query, out);
    query_after_ = query;
    return out;
  }

  testing::TempDir dir_;
  // Must stay declared below dir_, as members are initialised in declaration order and this one
  // needs dir_.path().
  std::unique_ptr<FileSystem> fs_ = make_posix_file_system(dir_.path());
  RecipeLookup result_;
  std::string query_after_;
};

TEST_F(RecipeLookupTest, OneMatchingTitleIsWrittenInTheExportForm) {
  RecipeFileBuilder files;
  files.add(plain("Bean Soup")).add(chili()).add(plain("Pea Soup"));
  install(files);
  // The capital query finds "Texas Chili", so matching ignores case and need not start at the
  // beginning of the title.
  EXPECT_EQ(lookup("CHILI"), kChiliText);
  EXPECT_EQ(result_.written, 1);
  EXPECT_TRUE(result_.problem.ok()) << result_.problem.to_string();
}

TEST_F(RecipeLookupTest, SeveralMatchingTitlesFollowInFileOrder) {
  RecipeFileBuilder files;
  files.add(plain("Pea Soup")).add(chili()).add(plain("Bean soup")).add(plain("Soup of the day"));
  install(files);
  // The dollar sign anchors the pattern at the end of the title: "Pea Soup" and "Bean soup" match,
  // while "Soup of the day" does not.
  EXPECT_EQ(lookup("SOUP$"), plain_text("Pea Soup") + plain_text("Bean soup"));
  EXPECT_EQ(result_.written, 2);
  EXPECT_EQ(lookup("ALL"), plain_text("Pea Soup") + kChiliText + plain_text("Bean soup") + plain_text("Soup of the day"));
  // Four, not six: the count starts again with each lookup and does not add to the two written
  // before.
  EXPECT_EQ(result_.written, 4);
}

TEST_F(RecipeLookupTest, AQueryMatchingNoTitleWritesNothing) {
  RecipeFileBuilder files;
  files.add(plain("Bean Soup")).add(chili());
  install(files);
  EXPECT_EQ(lookup("PIE"), "");
  EXPECT_EQ(result_.written, 0);
  EXPECT_EQ(lookup("HEADER"), "");  // record 0 is never a recipe
  EXPECT_EQ(lookup("[abc"), "");    // a pattern that does not compile matches nothing
}

// "Meatballs" contains the letters "all" and "Bean Soup" does not, so a single recipe in the
// answer shows that the word was used as a pattern, where ALL would have given both.
TEST_F(RecipeLookupTest, OnlyAllInCapitalsSelectsEverything) {
  RecipeFileBuilder files;
  files.add(plain("Meatballs")).add(plain("Bean Soup"));
  install(files);
  EXPECT_EQ(lookup("all"), plain_text("Meatballs"));  // a pattern like any other
  EXPECT_EQ(lookup("All"), plain_text("Meatballs"));
  EXPECT_EQ(result_.written, 1);
}

// The dot stands for exactly one character, so ".SOUP" needs something in front of the word: the
// blank in "A Soup" serves, while the bare title "Soup" fails. The replacement is made in the
// caller's own string.
TEST_F(RecipeLookupTest, ALeadingAsteriskOfTheQueryBecomesADot) {
  RecipeFileBuilder files;
  files.add(plain("Soup")).add(plain("A Soup"));
  install(files);
  EXPECT_EQ(lookup("*SOUP"), plain_text("A Soup"));
  EXPECT_EQ(query_after_, ".SOUP");
}

// Five categories of 12 bytes fill bytes 61 to 120, and the yield starts at 121, so reading a
// sixth would take yield bytes for a length. In "Gap" the C behind the empty field must not
// appear. In "None" the yield is stored as 0xFFFE and has to be read back as signed, and the blank
// after it stays although the unit is empty.
TEST_F(RecipeLookupTest, CategoriesEndAtTheFirstEmptyOneAndStopAtFive) {
  RecipeFileBuilder files;
  files.add({"Five", {"A", "B", "C", "D", "E"}, 1, "pie", {}, {}});
  files.add({"Gap", {"A", "", "C"}, 1, "pie", {}, {}});
  files.add({"None", {}, -2, "", {}, {}});
  install(files);
  const std::string out = lookup("ALL");
  EXPECT_THAT(out, ::testing::HasSubstr("\n      Title: Five \n Categories: A, B, C, D, E\n      Yield: 1 pie\n")) << out;
  EXPECT_THAT(out, ::testing::HasSubstr("\n      Title: Gap \n Categories: A\n      Yield: 1 pie\n")) << out;
  EXPECT_THAT(out, ::testing::HasSubstr("\n      Title: None \n Categories: \n      Yield: -2 \n")) << out;
}

TEST_F(RecipeLookupTest, IngredientSlotsRunUpFromZeroAndDirectionSlotsDownFrom99) {
  RecipeFileBuilder files;
  files.add({"Slots", {"X"}, 1, "dish", {}, {}});
  // The recipe was added without lines, so its slots are all zero and the test can lay them out by
  // hand.
  std::string& index = files.index_bytes();
  const std::size_t rec = files.index_offset(1);
  // Fills one slot: its kind byte at 134 + s and its four-byte record number at 234 + 4 * s, both
  // counted from the start of the index record.
  const auto slot = [&](std::size_t s, char kind, std::uint32_t number) {
    index[rec + 134 + s] = kind;
    testing::put_le(index, rec + 234 + 4 * s, number, 4);
  };
  std::string& ingred = files.ingredient_bytes();
  for (const char* text : {"zero", "one", "two", "three"}) {
    ingred += RecipeFileBuilder::ingredient_record({{0x81, 0, 0, 0, 0, 0}, "g", text});
  }
  std::string& direct = files.direction_bytes();
  for (const char* text : {"first", "second", "third", "fourth"}) {
    std::string line(76, '\0');
    testing::put_text(line, 0, text);
    direct += line;
  }
  // Slot 0 names record 2 and slot 1 names record 0, so the answer lists "two" before "zero".
  // Slots 3 and 96 are well formed but lie behind the slot that ends their run, so "three" and
  // "fourth" must stay out.
  slot(0, 'I', 2);  // record numbers need not follow the slots
  slot(1, 'I', 0);
  slot(2, 'X', 1);  // not an ingredient: the ingredients end here
  slot(3, 'I', 3);
  slot(99, 'D', 1);
  slot(98, 'D', 0);
  slot(97, 'I', 2);  // not a direction: the directions end here
  slot(96, 'D', 3);
  install(files);
  EXPECT_EQ(lookup("SLOTS"), std::string(kHead) +
                                 "\n      Title: Slots \n Categories: X\n      Yield: 1 dish\n"
                                 "\n      1 g two"
                                 "\n      1 g zero"
                                 "\n"
                                 "\n second"
                                 "\n first" +
                                 kTail);
}

// The ingredients take slots 0 to 99. The directions start at slot 99, find an 'I' there and end
// at once, which leaves nothing after the blank line between the parts.
TEST_F(RecipeLookupTest, AHundredIngredientsLeaveNoSlotForDirections) {
  TestRecipe big{"Big", {"X"}, 1, "pot", {}, {}};
  for (int i = 0; i < 100; ++i) big.ingredients.push_back({{0x82, 0, 0, 0, 0, 0}, "oz", "item"});
  RecipeFileBuilder files;
  files.add(big);
  install(files);
  std::string expected = std::string(kHead) + "\n      Title: Big \n Categories: X\n      Yield: 1 pot\n";
  for (int i = 0; i < 100; ++i) expected += "\n      2 oz item";
  EXPECT_EQ(lookup("ALL"), expected + "\n" + kTail);
}

// With 'D' in slot 0 the ingredients end before the first one. The directions run from 99 down to
// 1, giving 99 lines and not 100. The record numbers are left at zero, so each of these slots
// names the same "stir" record.
TEST_F(RecipeLookupTest, DirectionSlotZeroIsNeverADirection) {
  RecipeFileBuilder files;
  files.add({"Odd", {"X"}, 1, "cup", {}, {}});
  std::string& index = files.index_bytes();
  const std::size_t rec = files.index_offset(1);
  for (std::size_t s = 0; s < 100; ++s) index[rec + 134 + s] = 'D';  // every slot a direction, record 0
  std::string line(76, '\0');
  testing::put_text(line, 0, "stir");
  files.direction_bytes() = line;
  install(files);
  std::string expected = std::string(kHead) + "\n      Title: Odd \n Categories: X\n      Yield: 1 cup\n\n";
  for (int i = 99; i >= 1; --i) expected += "\n stir";
  EXPECT_EQ(lookup("ALL"), expected + kTail);
}

// A length byte of 255 must be held to the field's width less the length byte: 60 for the title,
// 11 for a category, 10 for the yield unit, 2 and 28 for an ingredient's unit and text, 75 for a
// direction. The yield unit ends at byte 133, right before the slot kinds, so reading on would
// pull those into the text. "Second" shows that the following record is still found.
TEST_F(RecipeLookupTest, LengthBytesLargerThanTheirFieldTakeOnlyTheField) {
  RecipeFileBuilder files;
  files.add({"T", {"C"}, 1, "u", {{{0x81, 0, 0, 0, 0, 0}, "g", "x"}}, {"d"}});
  files.add(plain("Second"));
  std::string& index = files.index_bytes();
  const std::size_t rec = files.index_offset(1);
  // Claims 255 characters in the length byte, then fills the remaining width - 1 bytes, so the
  // text found shows exactly how far the reader went.
  const auto fill = [](std::string& bytes, std::size_t offset, std::size_t width, char c) {
    bytes[offset] = static_cast<char>(0xFF);
    for (std::size_t i = 1; i < width; ++i) bytes[offset + i] = c;
  };
  fill(index, rec + 0, 61, 't');
  fill(index, rec + 61, 12, 'c');
  index[rec + 73] = 0;  // second category empty
  fill(index, rec + 123, 11, 'u');
  fill(files.ingredient_bytes(), 6, 3, 'g');
  fill(files.ingredient_bytes(), 9, 29, 'i');
  fill(files.direction_bytes(), 0, 76, 'd');
  install(files);
  EXPECT_EQ(lookup("ALL"), std::string(kHead) + "\n      Title: " + std::string(60, 't') + " \n Categories: " +
                               std::string(11, 'c') + "\n      Yield: 1 " + std::string(10, 'u') + "\n" +
                               "\n      1 gg " + std::string(28, 'i') + "\n" + "\n " + std::string(75, 'd') + kTail +
                               plain_text("Second"));
}

TEST_F(RecipeLookupTest, ATextStopsAtANulByte) {
  RecipeFileBuilder files;
  // The explicit 9 keeps the NUL and the word behind it; without it the string would already end
  // at "Bean" and the stored length byte would be 4.
  files.add(plain(std::string("Bean\0Soup", 9)));
  install(files);
  EXPECT_EQ(lookup("ALL"), plain_text("Bean"));
  EXPECT_EQ(lookup("SOUP"), "");  // the title the matcher sees stops there too
}

TEST_F(RecipeLookupTest, AnIndexCutShortEndsAtItsLastWholeRecord) {
  RecipeFileBuilder files;
  files.add(plain("One")).add(plain("Two"));
  // Leaves the header, recipe 1 and the first 100 of the 634 bytes of recipe 2. The whole recipe
  // is still written, and the problem is reported beside it.
  files.index_bytes().resize(files.index_offset(2) + 100);
  install(files);
  EXPECT_EQ(lookup("ALL"), plain_text("One"));
  EXPECT_EQ(result_.written, 1);
  EXPECT_EQ(result_.problem.code(), Status::Code::kCorrupt);
  EXPECT_EQ(result_.problem.message(), "INDEX.MME: record 2 is cut short");
}

// Each case bends one record number of the middle recipe. The number is read as signed, so
// 0xFFFFFFFF becomes -1, and 0x7FFFFFFF times 38 bytes is an offset that does not fit in 32 bits.
// In the direction cases the ingredient reads well, yet no part of the recipe may reach the
// answer, and the recipes around it must.
TEST_F(RecipeLookupTest, RecipesWithUnreadableLinesAreLeftOutWhole) {
  const struct {
    const char* name;
    std::size_t slot_offset;  // the line record number to bend, inside the index record
    std::uint32_t number;
    const char* message;
  } cases[] = {
      {"ingredient past the end", 234 + 4 * 0, 5, "INGRED.MME: record 5 lies past the end of the file"},
      {"negative ingredient", 234 + 4 * 0, 0xFFFFFFFF, "INGRED.MME: record -1 does not exist"},
      {"huge ingredient", 234 + 4 * 0, 0x7FFFFFFF, "INGRED.MME: record 2147483647 lies past the end of the file"},
      {"direction past the end", 234 + 4 * 99, 1, "DIRECT.MME: record 1 lies past the end of the file"},
      {"negative direction", 234 + 4 * 99, 0x80000000, "DIRECT.MME: record -2147483648 does not exist"},
  };
  for (const auto& c : cases) {
    RecipeFileBuilder files;
    files.add(plain("Before"));
    files.add({"Broken", {"X"}, 1, "u", {{{0x81, 0, 0, 0, 0, 0}, "g", "x"}}, {"d"}});
    files.add(plain("After"));
    testing::put_le(files.index_bytes(), files.index_offset(2) + c.slot_offset, c.number, 4);
    install(files);
    EXPECT_EQ(lookup("ALL"), plain_text("Before") + plain_text("After")) << c.name;
    EXPECT_EQ(result_.written, 2) << c.name;
    EXPECT_EQ(result_.left_out, 1) << c.name;
    EXPECT_EQ(result_.problem.message(), c.message) << c.name;
  }
}

// INGRED.MME keeps 20 of the 38 bytes of record 0. A record that starts inside the file but does
// not end there has its own message, distinct from one lying past the end, and the next recipe is
// still written.
TEST_F(RecipeLookupTest, ALineRecordCutShortIsRefused) {
  RecipeFileBuilder files;
  files.add({"Short", {"X"}, 1, "u", {{{0x81, 0, 0, 0, 0, 0}, "g", "x"}}, {}});
  files.add({"Fine", {"X"}, 1, "u", {}, {"d"}});
  files.ingredient_bytes().resize(20);
  files.direction_bytes().resize(76);
  install(files);
  EXPECT_EQ(lookup("ALL"), std::string(kHead) + "\n      Title: Fine \n Categories: X\n      Yield: 1 u\n\n\n d" + kTail);
  EXPECT_EQ(result_.problem.message(), "INGRED.MME: record 0 is cut short");
}

TEST_F(RecipeLookupTest, MissingFilesRefuseOnlyWhatNeedsThem) {
  RecipeFileBuilder files;
  files.add(plain("No lines"));
  files.add({"Ingredient", {"X"}, 1, "u", {{{0x81, 0, 0, 0, 0, 0}, "g", "x"}}, {}});
  // Only the index is stored. The recipe without lines is written, while the one that needs an
  // ingredient is left out and the absent file is reported.
  put("index.mme", files.index_bytes());
  EXPECT_EQ(lookup("ALL"), plain_text("No lines"));
  EXPECT_EQ(result_.left_out, 1);
  EXPECT_EQ(result_.problem.code(), Status::Code::kNotFound);

  // Uses a second directory because the fixture's own already holds an index; without one there is
  // nothing to select from.
  testing::TempDir empty;
  std::unique_ptr<FileSystem> nothing = make_posix_file_system(empty.path());
  std::string query = "ALL";
  std::string out;
  const RecipeLookup missing = lookup_recipes(*nothing, "COOKBOOK\\", query, out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(missing.problem.code(), Status::Code::kNotFound);
}

// 600 bytes are fewer than one record of 634, and an empty file has not even begun one, so the two
// get different messages.
TEST_F(RecipeLookupTest, AnIndexWithoutItsHeaderRecordHoldsNoRecipes) {
  put("index.mme", std::string(600, 'x'));
  EXPECT_EQ(lookup("ALL"), "");
  EXPECT_EQ(result_.problem.message(), "INDEX.MME: record 0 is cut short");
  put("index.mme", "");
  EXPECT_EQ(lookup("ALL"), "");
  EXPECT_EQ(result_.problem.message(), "INDEX.MME: no header record");
}

// The first byte sets the power of two: 0x81 is 1, 0x82 is 2, 0x80 is a half. For 0x82 with a last
// byte of 0x40 the value is 2 times 1.5, written as 3. A fraction without a known text leaves just
// the three blanks of the whole part, so that result is shorter than the six blanks written for
// zero.
TEST(QuantityColumn, WritesWholePartsAndKnownFractionsInSixCharacters) {
  const struct {
    std::array<std::uint8_t, 6> bytes;
    const char* written;
  } cases[] = {
      {{0x81, 0, 0, 0, 0, 0}, "     1"},
      {{0x86, 0, 0, 0, 0, 0}, "    32"},
      {{0x81, 0xAB, 0, 0, 0, 0}, " 1 1/3"},  // one and a third
      {{0x80, 0xAB, 0, 0, 0, 0}, "   2/3"},  // two thirds
      {{0x82, 0xAB, 0, 0, 0, 0}, " 2 2/3"},
      {{0x81, 0, 0, 0, 0, 0x15}, " 1 1/3"},
      {{0x84, 0, 0, 0, 0, 0x15}, " 8 1/3"},
      {{0x81, 0, 0, 0, 0, 0x10}, " 1 1/8"},
      {{0x81, 0, 0, 0, 0, 0x20}, " 1 1/4"},
      {{0x81, 0, 0, 0, 0, 0x30}, " 1 3/8"},
      {{0x82, 0, 0, 0, 0, 0x40}, "     3"},
      {{0x81, 0, 0, 0, 0, 0x50}, " 1 5/8"},
      {{0x81, 0, 0, 0, 0, 0x60}, " 1 3/4"},
      {{0x81, 0, 0, 0, 0, 0x70}, " 1 7/8"},
      {{0x80, 0, 0, 0, 0, 0}, "   1/2"},
      {{0x7F, 0, 0, 0, 0, 0}, "   1/4"},
      {{0x7E, 0, 0, 0, 0, 0}, "   1/8"},
      {{0x80, 0, 0, 0, 0, 0x30}, "   "},  // 0.5 times 1.375 is 0.6875, no known fraction
      {{0x7D, 0, 0, 0, 0, 0}, "   "},     // a sixteenth has no text
      {{0x80, 0, 0, 0, 0, 0x70}, "   "},
      {{0x00, 0, 0, 0, 0, 0}, "      "},
      {{0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "      "},  // an exponent outside the table counts as 0
      {{0x83, 0, 0, 0, 0, 0x99}, "     4"},              // a mantissa byte outside the table changes nothing
  };
  for (const auto& c : cases) {
    // The casts to int make a failure print the bytes as hexadecimal numbers; a uint8_t would be
    // streamed as a character.
    EXPECT_EQ(quantity_column(ingredient_quantity(c.bytes)), c.written)
        << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[5]);
  }
}

// The size must match exactly: 633 is one byte short of an index record and 39 one too many for an
// ingredient. A refused index image leaves the record passed in as it was, which the title "kept"
// shows.
TEST(RecipeRecords, ImagesOfTheWrongSizeAreRefused) {
  RecipeIndexRecord index;
  index.title = "kept";
  const std::string short_index(633, '\0');
  EXPECT_FALSE(read_recipe_index({reinterpret_cast<const std::uint8_t*>(short_index.data()), short_index.size()}, index));
  EXPECT_EQ(index.title, "kept");
  IngredientRecord ingredient;
  const std::string long_ingredient(39, '\0');
  EXPECT_FALSE(read_ingredient({reinterpret_cast<const std::uint8_t*>(long_ingredient.data()), 39}, ingredient));
  DirectionRecord direction;
  EXPECT_FALSE(read_direction({}, direction));
}

}  // namespace
}  // namespace vellomar
