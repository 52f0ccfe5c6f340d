// The pull-down menu's drop-down box and bar on their own, driven with scripted keys: what
// each key chooses, and what the bar does with the box's answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "core/context.h"
#include "shell/menus.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::TestContext;

const std::string kHome = "\0G"s, kEnd = "\0O"s, kPgUp = "\0I"s, kPgDn = "\0Q"s, kUp = "\0H"s, kDown = "\0P"s,
                  kLeft = "\0K"s, kRight = "\0M"s, kF1 = "\0;"s;

constexpr std::array<const char*, 5> kItems = {" Add echo   ", " Edit echo  ", " Find echo  ", " Drop echo  ",
                                               " Browse/Tag "};

struct KeyCase {
  const char* name;
  std::string keys;
  int chosen;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DropDownKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DropDownKeys, ChooseTheItemTheKeysLeadTo) {
  TestContext tc(GetParam().keys);
  const OrEnd<int> chosen = drop_down(*tc.ctx, 2, 2, kItems, "AEFDB", 12);
  ASSERT_FALSE(chosen.ended());
  EXPECT_EQ(chosen.value(), GetParam().chosen);
  EXPECT_FALSE(tc.terminal.key_waiting()) << "the box stopped before the last key";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, DropDownKeys,
    ::testing::Values(KeyCase{"EnterTakesTheFirst", "\r", 0}, KeyCase{"EndTakesTheLast", kEnd + "\r", 4},
                      KeyCase{"PgDnTakesTheLast", kPgDn + "\r", 4},
                      KeyCase{"HomeFromTheLast", kEnd + kHome + "\r", 0},
                      KeyCase{"PgUpFromTheMiddle", kDown + kDown + kPgUp + "\r", 0},
                      KeyCase{"DownFromTheLastGoesRound", kEnd + kDown + "\r", 0},
                      KeyCase{"UpFromTheFirstGoesRound", kUp + "\r", 4},
                      KeyCase{"UpperHotLetter", "F", 2}, KeyCase{"LowerHotLetter", "d", 3},
                      KeyCase{"HotLetterWherEverTheBarStands", kEnd + "e", 1},
                      KeyCase{"OtherLettersAndKeysAreIgnored", "zq1" + kF1 + kDown + "\r", 1},
                      KeyCase{"EscGivesMinusOne", "\x1b", kMenuEsc}, KeyCase{"LeftGives100", kLeft, kMenuLeft},
                      KeyCase{"RightGives101", kDown + kRight, kMenuRight},
                      KeyCase{"ClosedInputReadsAsEsc", "", kMenuEsc}),
    [](const auto& info) { return std::string(info.param.name); });

// Hot letters in either case on the bar: each opens its title's box; Esc in the box ends
// the bar's round with the title used (the pull-down menu then draws the bar again).
TEST(MenuBar, HotLettersOfEitherCaseOpenTheirTitle) {
  for (const char* key : {"l", "L"}) {
    TestContext tc(std::string(key) + "\x1b");
    const OrEnd<int> result = menu_bar(*tc.ctx, menu_titles());
    ASSERT_FALSE(result.ended());
    EXPECT_EQ(result.value(), 1) << key << ": the Lists title was the one used";
    EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr(" Publish Lists ")) << key;
    EXPECT_THAT(tc.terminal.output, ::testing::Not(::testing::HasSubstr(" Add echo "))) << key;
    EXPECT_FALSE(tc.terminal.key_waiting()) << key;
  }
}

// About... shows the banner and waits for one key, with no prompt of its own.
TEST(MenuBar, AboutShowsTheBannerUntilAKey) {
  TestContext tc("sax");
  const OrEnd<int> result = menu_bar(*tc.ctx, menu_titles());
  ASSERT_FALSE(result.ended());
  EXPECT_EQ(result.value(), 5);
  EXPECT_NE(tc.terminal.output.find("Vellomar Version 3.48"), std::string::npos) << tc.terminal.output;
  EXPECT_EQ(tc.terminal.output.find("any key"), std::string::npos) << tc.terminal.output;
  EXPECT_FALSE(tc.terminal.key_waiting());
}

TEST(MenuBar, EscOnTheBarLeavesAtOnce) {
  TestContext tc("\x1b");
  const OrEnd<int> result = menu_bar(*tc.ctx, menu_titles());
  ASSERT_FALSE(result.ended());
  EXPECT_EQ(result.value(), kMenuEsc);
  EXPECT_THAT(tc.terminal.output, ::testing::Not(::testing::HasSubstr(" Add echo ")));
}

}  // namespace
}  // namespace vellomar
