// The edit screen's pieces without a screen: the long description's lines, the address
// fields and the order of the fields.
#include "editing/echo_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellomar {
namespace {

std::string repeat(const std::string& word, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i ? " " : "") + word;
  return text;
}

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, CutsAfterFiftyAndFillsToSixtyFour) {
  EXPECT_EQ(split_long_description(GetParam().text), GetParam().lines);
}

// "abcdefg" is 7 characters: six words and their blanks take 48 places, so the seventh
// word is cut at place 50 and completed (55); one more word (63) still fits, a ninth not.
INSTANTIATE_TEST_SUITE_P(
    LongDescription, SplitTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"Short", "A short one.", {"A short one."}},
        SplitCase{"CutWordCompletedThenOneMore", repeat("abcdefg", 10),
                  {repeat("abcdefg", 8), repeat("abcdefg", 2)}},
        // Five words of 9 and their blanks end exactly at place 50: nothing is cut, and the
        // next word joins the line without a second blank.
        SplitCase{"CutBehindABlank", repeat("abcdefghi", 7), {repeat("abcdefghi", 6), "abcdefghi"}},
        // 25 + 25 characters: the cut falls on a blank, no word is divided; the next word
        // (50 + 1 + 13 = 64) still fits, the one after it does not.
        SplitCase{"CutOnABlank",
                  std::string(25, 'x') + " " + std::string(24, 'y') + " " + std::string(13, 'z') + " tail",
                  {std::string(25, 'x') + " " + std::string(24, 'y') + " " + std::string(13, 'z'), "tail"}},
        // A word longer than the room left: cut at 64, its rest starts the next line.
        SplitCase{"OverlongWord", std::string(70, 'w'), {std::string(64, 'w'), std::string(6, 'w')}},
        SplitCase{"WordThatDoesNotFitStartsTheNextLine",
                  std::string(50, 'a') + " " + std::string(14, 'b'),
                  {std::string(50, 'a'), std::string(14, 'b')}}),
    [](const auto& info) { return info.param.name; });

TEST(LongDescription, KeepsAtMostFifteenLines) {
  const std::vector<std::string> lines = split_long_description(repeat("abcdefghi", 200));
  ASSERT_EQ(lines.size(), 15u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 64u);
}

TEST(LongDescription, SplitAndJoinGiveTheTextBack) {
  const std::string text = repeat("Vellomar keeps echoes", 20);
  EXPECT_EQ(join_long_description(split_long_description(text)), text);
}

struct JoinCase {
  const char* name;
  std::vector<std::string> lines;
  std::string text;
};

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, JoinsNonEmptyLinesWithOneBlank) { EXPECT_EQ(join_long_description(GetParam().lines), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    LongDescription, JoinTest,
    ::testing::Values(JoinCase{"EmptyLinesSkipped", {"one", "", "two", ""}, "one two"},
                      // The first line is taken as it is, so an empty one leaves a leading blank.
                      JoinCase{"EmptyFirstLine", {"", "two"}, " two"},
                      JoinCase{"CutTo77", {std::string(80, 'a'), std::string(80, 'b')},
                               std::string(77, 'a') + " " + std::string(77, 'b')}),
    [](const auto& info) { return info.param.name; });

TEST(LongDescription, StopsAppendingOnceTheTextReaches896) {
  // 11 full lines: 77 + 10 x 78 = 857 < 896, the 12th makes 935, the 13th is dropped.
  std::vector<std::string> lines(15, std::string(77, 'q'));
  const std::string text = join_long_description(lines);
  EXPECT_EQ(text.size(), 77u + 11u * 78u);
  // Just below the limit one more line is still appended, past it none.
  lines = {std::string(895, 'r'), "s", "t"};
  EXPECT_EQ(join_long_description(lines), std::string(77, 'r') + " s t");
}

TEST(LongDescription, LimitIsMeasuredOnTheTextSoFar) {
  std::vector<std::string> lines(14, std::string(63, 'p'));  // 63 + 13 x 64 = 895
  lines.push_back("last");
  const std::string text = join_long_description(lines);
  EXPECT_EQ(text.size(), 895u + 5u);
  lines.insert(lines.begin(), std::string(1, 'x'));  // now 897 before "last": dropped
  lines.back() = "more";
  EXPECT_THAT(join_long_description(lines), ::testing::Not(::testing::HasSubstr("more")));
}

TEST(LongDescription, LinesCountAsUneditedUnlessTheirTextChanged) {
  const std::vector<std::string> offered = {"one two ", std::string(64, 'w'), ""};
  // The editor stores a line without its trailing blanks: that is no edit.
  EXPECT_TRUE(description_lines_unchanged(offered, {"one two", std::string(64, 'w'), ""}));
  EXPECT_TRUE(description_lines_unchanged(offered, offered));
  EXPECT_FALSE(description_lines_unchanged(offered, {"one two ", std::string(63, 'w'), ""}));
  EXPECT_FALSE(description_lines_unchanged(offered, {"one two", std::string(64, 'w'), "x"}));
  EXPECT_FALSE(description_lines_unchanged(offered, {" one two", std::string(64, 'w'), ""}));
}

struct AddressCase {
  const char* text;
  std::uint16_t zone, net, node, point;
  const char* domain;
};

class AddressField : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressField, RoundTripsThroughItsText) {
  const AddressCase& c = GetParam();
  NODE n;
  n.name.assign("Joe Moderator");
  n.email.assign("joe@example.org");
  take_address_field(n, c.text, 2);
  EXPECT_EQ(n.zone, c.zone);
  EXPECT_EQ(n.net, c.net);
  EXPECT_EQ(n.node, c.node);
  EXPECT_EQ(n.point, c.point);
  EXPECT_EQ(n.domain.view(), c.domain);
  EXPECT_EQ(n.name.view(), "Joe Moderator");
  EXPECT_EQ(n.email.view(), "joe@example.org");
  EXPECT_EQ(address_field_text(n), c.text);
}

INSTANTIATE_TEST_SUITE_P(Form, AddressField,
                         ::testing::Values(AddressCase{"2:250/100", 2, 250, 100, 0, ""},
                                           AddressCase{"1:123/45.6", 1, 123, 45, 6, ""},
                                           AddressCase{"2:250/100.5@fidonet", 2, 250, 100, 5, "fidonet"},
                                           AddressCase{"Internet", 2, 0, 0, 0, "Internet"},
                                           AddressCase{"", 0, 0, 0, 0, ""}));

TEST(AddressField, AnEmptiedFieldClearsTheAddress) {
  NODE n;
  take_address_field(n, "2:250/100", 2);
  take_address_field(n, "", 2);
  EXPECT_EQ(n.net, 0);
  EXPECT_EQ(n.node, 0);
  EXPECT_EQ(address_field_text(n), "");
}

TEST(FieldCycle, RunsFromTwoToTwentyTwoAndRound) {
  const auto& fields = form_fields();
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].number, static_cast<int>(i) + 2);
  EXPECT_EQ(wrap_field(23), 2);   // on from the rule file name
  EXPECT_EQ(wrap_field(1), 22);   // Up in the description
  EXPECT_EQ(wrap_field(0), 22);
  EXPECT_EQ(wrap_field(12), 12);
}

struct PlaceCase {
  int number, row, column, width;
  const char* label;
  FieldKind kind;
};

class FieldPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FieldPlace, StandsWhereTheFormShowsIt) {
  const PlaceCase& c = GetParam();
  const FormField& f = form_field(c.number);
  EXPECT_EQ(f.row, c.row);
  EXPECT_EQ(f.column, c.column);
  EXPECT_EQ(f.width, c.width);
  EXPECT_STREQ(f.label, c.label);
  EXPECT_EQ(f.kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Form, FieldPlace,
                         ::testing::Values(PlaceCase{2, 2, 2, 70, "", FieldKind::kText},
                                           PlaceCase{4, 3, 38, 34, "", FieldKind::kAddress},
                                           PlaceCase{5, 4, 3, 70, "email: ", FieldKind::kText},
                                           PlaceCase{12, 9, 2, 5, "Traffic: ", FieldKind::kNumber},
                                           PlaceCase{15, 12, 38, 5, "Group: ", FieldKind::kText},
                                           PlaceCase{19, 15, 38, 34, "", FieldKind::kAddress},
                                           PlaceCase{22, 17, 38, 13, "Rule file: ", FieldKind::kText}));

TEST(FormDescription, WrapsAtFiftyFiveAndKeepsSixLines) {
  const std::vector<std::string> lines = form_description_lines(repeat("abcdefghi", 60), 6);
  ASSERT_EQ(lines.size(), 6u);
  // 55 characters end inside the sixth word (places 51-59): its rest follows.
  EXPECT_EQ(lines[0], repeat("abcdefghi", 6));
}

}  // namespace
}  // namespace vellomar
