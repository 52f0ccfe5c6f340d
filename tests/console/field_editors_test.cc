/*
 * Runs each field editor on scripted keys and checks what it stores, which key code it returns,
 * how it moves the field index and what it draws. Each case builds its own Editor, whose context
 * sends output through a capturing terminal to the scripted one. screen_at_read then shows the
 * screen as it was at a given key read, and VirtualScreen the final state. Insert mode, field
 * index and last key live in the context's input, so the tests preset or check them there. Most
 * behaviour is listed in tables, each row pairing a start value and keys with the expected
 * outcome.
 */
#include "console/field_editors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/context.h"
#include "tests/console/virtual_screen.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::TestContext;
using testing::CapturingTerminal;
using testing::VirtualScreen;

// An extended key arrives as two characters, a NUL and a code. The s suffix is needed because it
// keeps the NUL, where a plain literal would give an empty string. The editors return the second
// character: Down is 'P', so 80, and F1 is ';', so 59.
const std::string kHome = "\0G"s, kLeft = "\0K"s, kRight = "\0M"s, kEnd = "\0O"s, kUp = "\0H"s, kDown = "\0P"s,
                  kIns = "\0R"s, kDel = "\0S"s, kPgUp = "\0I"s, kPgDn = "\0Q"s, kF1 = "\0;"s;
const std::string kFill(1, kFillChar);

struct Editor {
  explicit Editor(const std::string& keys, bool insert = false) : tc(keys, true), snap(tc.terminal) {
    // A new context is built on snap because the one inside tc would write to its own terminal,
    // past the capture.
    context = std::make_unique<Context>(*tc.fs, tc.clock, snap, tc.runner);
    context->input.insert_mode = insert;
    // Starting at 5 makes a step in either direction visible as 4 or 6, clear of the stop at zero.
    context->input.field_index = 5;
  }
  Context& ctx() { return *context; }
  VirtualScreen screen() const { return VirtualScreen(snap.output()); }
  int field_index() const { return context->input.field_index; }
  // The order of these three members matters: snap wraps tc's terminal and the context uses both,
  // so they are built in this order and destroyed in reverse.
  TestContext tc;
  CapturingTerminal snap;
  std::unique_ptr<Context> context;
};

struct TextCase {
  const char* name;
  std::string start;
  int length;
  bool insert;
  std::string keys;
  std::string stored;
};

TEST(EditText, EditsAndStoresAsTheKeysSay) {
  // The cursor starts behind the text, so X on ABC gives ABCX unless Home comes first. After one
  // Left it stands on C: backspace then removes B in insert mode (AC) but only blanks it in
  // overwrite mode (A C). Tab needs three free places, and ABCDEFGH in a field of ten has two, so
  // only the X is added.
  const TextCase cases[] = {
      {"overwrite behind the text", "ABC", 10, false, "X\r", "ABCX"},
      {"overwrite from the start", "ABC", 10, false, kHome + "X\r", "XBC"},
      {"insert from the start", "ABC", 10, true, kHome + "X\r", "XABC"},
      {"insert into a full field loses the last", "ABCDE", 5, true, kHome + "X\r", "XABCD"},
      {"typing behind a full field does nothing", "ABCDE", 5, false, "X\r", "ABCDE"},
      {"backspace at the start does nothing", "ABC", 10, false, kHome + "\b\r", "ABC"},
      {"backspace in insert mode closes up", "ABC", 10, true, kLeft + "\b\r", "AC"},
      {"backspace in overwrite mode leaves a blank", "ABC", 10, false, kLeft + "\b\r", "A C"},
      {"trailing blanks are dropped", "AB", 10, false, "  \r", "AB"},
      {"tab inserts three blanks", "AB", 10, true, kHome + "\t\r", "   AB"},
      {"tab needs three places", "ABCDEFGH", 10, true, "\tX\r", "ABCDEFGHX"},
      {"tab does nothing in overwrite mode", "AB", 10, false, kHome + "\tX\r", "XB"},
      {"ctrl-y empties the field", "ABC", 10, false, "\x19Z\r", "Z"},
      {"del removes under the cursor", "ABC", 10, false, kHome + kDel + "\r", "BC"},
      {"del behind the text does nothing", "ABC", 10, false, kDel + "\r", "ABC"},
      {"right stops at the end of the text", "AB", 10, false, kHome + kRight + kRight + kRight + "X\r", "ABX"},
      {"left, right and end", "ABC", 10, false, kHome + kRight + "X" + kEnd + "Y\r", "AXCY"},
      {"ins toggles insert mode", "ABC", 10, false, kHome + kIns + "X\r", "XABC"},
      {"a longer value is cut first", "ABCDEFGH", 4, false, "\r", "ABCD"},
      {"other control characters are ignored", "A", 10, false, "\x01\x07" "B\r", "AB"},
      {"ctrl-z stores", "A", 10, false, "B\x1a", "AB"},
      {"an extended key stores", "A", 10, false, "B" + kF1, "AB"},
  };
  for (const TextCase& c : cases) {
    // Ins switches a mode that outlives the edit, so sharing an editor between cases would carry
    // it over.
    Editor e(c.keys, c.insert);
    std::string text = c.start;
    edit_text(e.ctx().screen, e.ctx().input, 4, 1, "Tag: ", text, c.length);
    EXPECT_EQ(text, c.stored) << c.name;
  }
}

TEST(EditText, EscAndCtrlCKeepTheValueEvenAfterTyping) {
  // The third script simply runs out, and the end of input acts like Esc.
  for (const std::string& keys : {"XY\x1b"s, "XY\x03"s, "XY"s /* end of input */}) {
    Editor e(keys);
    std::string text = "ABC";
    const int result = edit_text(e.ctx().screen, e.ctx().input, 4, 1, "Tag: ", text, 10);
    EXPECT_EQ(text, "ABC") << keys;
    // Ctrl-C returns 0 and the other two return 27, so a caller can tell them apart though the
    // value is kept in each case.
    EXPECT_EQ(result, keys.back() == '\x03' ? 0 : 27) << keys;
    EXPECT_EQ(e.field_index(), 5) << keys;
    // The label "Tag: " takes columns 1 to 5, so the field begins at 6; ABC is followed by seven
    // blanks.
    EXPECT_EQ(e.screen().text(4, 6, 10), "ABC       ") << keys;  // the kept value is shown again
  }
}

TEST(EditText, ReturnsTheEndingKeyAndStepsTheFieldIndex) {
  struct Case {
    std::string key;
    int result;
    int field_index;
  } cases[] = {{"\r", 13, 6}, {kDown, 80, 6}, {kUp, 72, 4}, {"\x1a", 26, 5}, {kPgDn, 81, 5}, {kPgUp, 73, 5},
               {kF1, 59, 5}, {"\0D"s, 68, 5}};
  // Enter and Down step forward to 6 and Up back to 4. The other keys end the edit without moving
  // the index. Plain keys return their own character code, such as 26 for Ctrl-Z, and last_key
  // holds the same value as the result.
  for (const Case& c : cases) {
    Editor e(c.key);
    std::string text = "A";
    EXPECT_EQ(edit_text(e.ctx().screen, e.ctx().input, 1, 1, "", text, 5), c.result) << c.result;
    EXPECT_EQ(e.field_index(), c.field_index) << c.result;
    EXPECT_EQ(e.ctx().input.last_key, c.result == 0 ? 3 : c.result) << c.result;
  }
}

TEST(EditText, UpInTheFirstFieldLeavesTheIndexAtZero) {
  Editor e(kUp);
  // The index must not become negative, yet Up still ends the edit and returns 72.
  e.ctx().input.field_index = 0;
  std::string text;
  EXPECT_EQ(edit_text(e.ctx().screen, e.ctx().input, 1, 1, "", text, 5), 72);
  EXPECT_EQ(e.field_index(), 0);
}

TEST(EditText, ShowsFillWhileEditingAndBlanksAfterwards) {
  Editor e("X\r");
  std::string text = "AB";
  edit_text(e.ctx().screen, e.ctx().input, 7, 3, "Name: ", text, 6);
  // Read 0 is the moment before the first key is taken. The label covers columns 3 to 8 and AB 9
  // and 10, so the cursor waits in 11.
  const VirtualScreen first = screen_at_read(e.snap, 0);
  EXPECT_EQ(first.text(7, 3, 12), "Name: AB" + kFill + kFill + kFill + kFill);
  EXPECT_EQ(first.cursor_row(), 7);
  EXPECT_EQ(first.cursor_column(), 11);  // behind the last character
  const VirtualScreen second = screen_at_read(e.snap, 1);
  EXPECT_EQ(second.text(7, 3, 12), "Name: ABX" + kFill + kFill + kFill);
  EXPECT_EQ(second.cursor_column(), 12);
  EXPECT_EQ(e.screen().text(7, 3, 12), "Name: ABX   ");
}

TEST(EditNumber, StartsOnTheFirstPlace) {
  Editor e("\r");
  std::uint16_t n = 42;
  edit_number(e.ctx().screen, e.ctx().input, 2, 1, "Max: ", n, 4);
  const VirtualScreen first = screen_at_read(e.snap, 0);
  EXPECT_EQ(first.text(2, 1, 9), "Max: 42" + kFill + kFill);
  // A number starts with the cursor on its first digit, behind the five characters of the label,
  // so typing replaces the old value. In a text field it would start behind the last character.
  EXPECT_EQ(first.cursor_column(), 6);
}

TEST(EditText, ALabelWithALineEndPutsTheFieldOnTheNextRowTwoColumnsIn) {
  Editor e("\r");
  std::string text = "Hello";
  edit_text(e.ctx().screen, e.ctx().input, 5, 10, "Long description:\n", text, 8);
  VirtualScreen s(e.tc.terminal.output);
  EXPECT_EQ(s.text(5, 10, 17), "Long description:");
  // The field begins at column 12, two to the right of the label's column 10 and not of the
  // screen's edge.
  EXPECT_EQ(s.text(6, 12, 8), "Hello   ");
}

struct NumberCase {
  const char* name;
  std::uint16_t start;
  int length;
  std::string keys;
  std::uint16_t stored;
};

TEST(EditNumber, TypesFromTheFirstPlaceAndStoresModulo65536) {
  // In three places 7890 becomes 780, as the 0 overwrites the 9. 70001 is stored as 70001 - 65536
  // = 4465. Right and backspace turn 123 into " 23", read as 23, while one place further gives "1
  // 3", where reading stops at the blank and leaves 1. 65535 shown in four places is cut to 6553,
  // so even a plain Enter changes the value.
  const NumberCase cases[] = {
      {"three digits over 42", 42, 3, "789\r", 789},
      {"a fourth digit replaces the last", 42, 3, "7890\r", 780},
      {"70001 in five places", 0, 5, "70001\r", 4465},
      {"letters are not digits", 5, 3, "a1b2\r", 12},
      {"an empty field is 0", 123, 3, "\x19\r", 0},
      {"leading blanks are skipped", 123, 3, kRight + "\b\r", 23},
      {"reading stops at a blank", 123, 3, kRight + kRight + "\b\r", 1},
      {"the value is cut to the field", 65535, 4, "\r", 6553},
      {"end stays on the last place", 12, 4, kEnd + kEnd + "9\r", 129},
      {"esc keeps the value", 42, 3, "99\x1b", 42},
      {"tab is no digit", 42, 3, "\t1\r", 12},
  };
  for (const NumberCase& c : cases) {
    Editor e(c.keys, true);  // the number editors switch insert mode off themselves
    std::uint16_t n = c.start;
    edit_number(e.ctx().screen, e.ctx().input, 3, 1, "Purge period (days): ", n, c.length);
    EXPECT_EQ(n, c.stored) << c.name;
    EXPECT_FALSE(e.ctx().input.insert_mode) << c.name;
  }
}

TEST(EditNumber, InsertModeSwitchedOnDuringTheEditPushesDigitsRight) {
  // The edit starts with insert mode off, so Ins turns it on. The 9 then goes in before the 12
  // instead of replacing the 1.
  Editor e(kIns + "9\r");
  std::uint16_t n = 12;
  edit_number(e.ctx().screen, e.ctx().input, 3, 1, "", n, 4);
  EXPECT_EQ(n, 912);
}

TEST(EditNumber, ShowsTheNumberBehindTheLabel) {
  Editor e("\r");
  std::uint16_t n = 365;
  edit_number(e.ctx().screen, e.ctx().input, 3, 40, "Warning period (days): ", n, 4);
  VirtualScreen s(e.tc.terminal.output);
  // 27 columns are the 23 of the label and the four of the field, whose unused place ends up
  // blank.
  EXPECT_EQ(s.text(3, 40, 27), "Warning period (days): 365 ");
}

TEST(EditLong, StoresThirtyTwoBits) {
  struct Case {
    std::int32_t start;
    int length;
    std::string keys;
    std::int32_t stored;
  } cases[] = {{0, 9, "123456789\r", 123456789},
               {0, 10, "4294967297\r", 1},  // 2^32 + 1 wraps
               {0, 10, "2147483648\r", INT32_MIN},
               {7, 5, "70001\r", 70001},
               {-5, 5, "\r", 0},            // "-5": reading stops at the minus sign
               {55, 5, "1\x1b", 55}};
  for (const auto& c : cases) {
    Editor e(c.keys);
    std::int32_t n = c.start;
    // 70001, which edit_number would reduce to 4465, is kept whole here. 2147483648 is 2^31, just
    // the sign bit in 32 bits, and so comes back as INT32_MIN. Esc leaves the old number, as in
    // the other editors.
    edit_long(e.ctx().screen, e.ctx().input, 1, 1, "Nodes: ", n, c.length);
    EXPECT_EQ(n, c.stored) << c.keys;
  }
}

struct FlagCase {
  std::string keys;
  bool start;
  bool flag;
  int result;
  int field_index;
};

TEST(EditYesNo, SetsOrMovesAsTheKeySays) {
  // Y and N set the flag and finish at once, returning the capital letter and stepping forward.
  // Left acts like Up and Right like Down, since there is only one place to stand on. In the row
  // with x, a blank, F1 and Del, none of them ends the edit or changes the flag, and Enter finally
  // does.
  const FlagCase cases[] = {
      {"y", false, true, 'Y', 6},     {"N", true, false, 'N', 6},  {"\r", true, true, 13, 6},
      {"\x1b", true, true, 27, 5},     {kUp, false, false, 72, 4},  {kLeft, false, false, 75, 4},
      {kRight, false, false, 77, 6},   {kDown, false, false, 80, 6}, {kPgUp, true, true, 73, 5},
      {kPgDn, true, true, 81, 5},      {"x " + kF1 + kDel + "\r", true, true, 13, 6},
      {"", true, true, 27, 5},  // the end of input is Esc
  };
  for (const FlagCase& c : cases) {
    Editor e(c.keys);
    bool flag = c.start;
    EXPECT_EQ(edit_yes_no(e.ctx().screen, e.ctx().input, 5, 1, "New echoes active:    ", flag), c.result) << c.keys;
    EXPECT_EQ(flag, c.flag) << c.keys;
    EXPECT_EQ(e.field_index(), c.field_index) << c.keys;
  }
}

TEST(EditYesNo, ShowsTheLetterBehindTheLabelAndDelShowsTheFill) {
  // Del changes only what is shown, so the y is needed to end the edit and put a letter back.
  Editor e(kDel + "y");
  bool flag = false;
  edit_yes_no(e.ctx().screen, e.ctx().input, 5, 1, "Crash: ", flag);
  EXPECT_EQ(screen_at_read(e.snap, 0).text(5, 1, 8), "Crash: N");
  EXPECT_EQ(screen_at_read(e.snap, 2).text(5, 1, 8), "Crash: " + kFill) << "Del (two reads) shows the fill, the flag stays";
  VirtualScreen s(e.tc.terminal.output);
  EXPECT_EQ(s.text(5, 1, 8), "Crash: Y");
  EXPECT_EQ(yes_no_char(true), 'Y');
  EXPECT_EQ(yes_no_char(false), 'N');
}

TEST(EditCheck, ChangesTheMarkUntilAMovingKey) {
  // Unlike edit_yes_no, Y, N, the blank and Del change the flag and stay in the field until a
  // moving key comes. The blank toggles, so two of them give the start value again, and Del
  // clears. Esc does not undo a change: y and then Esc leaves the flag set.
  const FlagCase cases[] = {
      {"Y\r", false, true, 13, 6},     {"n\r", true, false, 13, 6},   {" \r", false, true, 13, 6},
      {"  \r", false, false, 13, 6},   {kDel + "\r", true, false, 13, 6}, {"y\x1b", false, true, 27, 5},
      {kUp, true, true, 72, 4},         {kLeft, true, true, 75, 4},    {kRight, true, true, 77, 6},
      {kDown, true, true, 80, 6},       {kPgUp, true, true, 73, 5},    {kPgDn, false, false, 81, 5},
      {"x" + kF1 + "\r", false, false, 13, 6}, {" ", false, true, 27, 5},  // end of input: Esc, flag kept
  };
  for (const FlagCase& c : cases) {
    Editor e(c.keys);
    bool flag = c.start;
    EXPECT_EQ(edit_check(e.ctx().screen, e.ctx().input, 19, 23, "Private", flag), c.result) << c.keys;
    EXPECT_EQ(flag, c.flag) << c.keys;
    EXPECT_EQ(e.field_index(), c.field_index) << c.keys;
  }
}

TEST(EditCheck, DrawsTheMarkBeforeTheLabel) {
  Editor e(" \r");
  bool flag = false;
  edit_check(e.ctx().screen, e.ctx().input, 19, 23, "Private", flag);
  const VirtualScreen before = screen_at_read(e.snap, 0);
  EXPECT_EQ(before.text(19, 23, 8), " Private");
  EXPECT_EQ(before.cursor_column(), 23) << "the cursor waits on the mark";
  // Read 1 comes after the blank has set the mark and before Enter is taken, so the edit is still
  // open.
  EXPECT_EQ(screen_at_read(e.snap, 1).text(19, 23, 8), std::string(1, kCheckMark) + "Private")
      << "the mark is redrawn while the edit goes on";
}

TEST(EditText, WorksOnARecordField) {
  // End changes nothing, as the cursor already stands behind the text. In overwrite mode backspace
  // blanks the final T, and X is then written in its place.
  Editor e(kEnd + "\bX\r");
  FixedText<14> rule;
  rule.assign("RULES.TXT");
  // The record's fixed-size text is handed over directly, so the result is stored in the field
  // without a detour through a string in the caller.
  edit_text(e.ctx().screen, e.ctx().input, 1, 1, "Rule: ", rule, 13);
  EXPECT_EQ(rule.view(), "RULES.TXX");
}

}  // namespace
}  // namespace vellomar
