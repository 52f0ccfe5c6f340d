/*
 * Drives the console pick list, tag list, name sorter and file picker with scripted keys and
 * checks the answer, the marks and the drawn screen. A test builds a Lists from its key string,
 * runs one list to its end, then reads the final screen, or the screen as it stood at an earlier
 * key read. Screen rows and columns count from 1, and the list's items from 0. Cases in a table
 * get a fresh Lists wherever a screen is involved, because keys and output are used up by a run. A
 * key string has to end the list with Enter, Esc or a key the list hands back, or simply run out,
 * which counts as Esc.
 */
#include "console/pick_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "tests/console/virtual_screen.h"
#include "tests/support/results.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::CapturingTerminal;
using testing::TestContext;
using testing::VirtualScreen;

// An extended key arrives as two bytes, a zero and then its scan code. The s suffix keeps that
// leading zero, where a plain C string would end at once and leave the key empty.
const std::string kHome = "\0G"s, kUp = "\0H"s, kPgUp = "\0I"s, kLeft = "\0K"s, kRight = "\0M"s, kEnd = "\0O"s,
                  kDown = "\0P"s, kPgDn = "\0Q"s, kF1 = "\0;"s, kF2 = "\0<"s;
// Each of these is a single byte, so the length of an expected string is also its width in screen
// columns.
const std::string kTopLeft = "\xD5", kTopLine = "\xCD", kTopRight = "\xB8", kSide = "\xB3", kShadow = "\xB1",
                  kBottomLeft = "\xC0", kBottomLine = "\xC4", kBottomRight = "\xD9";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The items all start with I, so a test that jumps by letter has to replace some of them. They are
// 5 characters long up to ITEM9 and 6 up to ITEM99.
std::vector<std::string> numbered(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back("ITEM" + std::to_string(i));
  return items;
}

// The keys are matched to the items by position, so an empty item still gets a blank; leaving it
// out would shift the letters of the items behind it.
std::string first_letters(const std::vector<std::string>& items) {
  std::string keys;
  for (const auto& i : items) keys += i.empty() ? ' ' : i[0];
  return keys;
}

// A context whose screen output is recorded, together with the list calls the tests make on it.
// The order of the members matters: snap is built on tc.terminal and the context on both, so tc
// has to be constructed first and the context destroyed first.
struct Lists {
  explicit Lists(const std::string& keys) : tc(keys, true), snap(tc.terminal) {
    context = std::make_unique<Context>(*tc.fs, tc.clock, snap, tc.runner);
  }
  Context& ctx() { return *context; }
  int pick(int row, int column, std::string_view title, const std::vector<std::string>& items, int width) {
    return testing::answered(pick_list(ctx().screen, row, column, title, items, first_letters(items), width));
  }
  // The list changes marks in place, so the caller's vector holds the result afterwards, whatever
  // the returned number is.
  int tag(int row, int column, const std::vector<std::string>& items, std::vector<std::uint8_t>& marks,
          int width) {
    return testing::answered(tag_list(ctx().screen, row, column, "Tags", items, first_letters(items), marks, width));
  }
  // Builds the screen anew from what has been captured so far, so after a list has returned it
  // shows the list as it was left.
  VirtualScreen screen() const { return VirtualScreen(snap.output()); }
  TestContext tc;
  CapturingTerminal snap;
  std::unique_ptr<Context> context;
};

// The row of the screen that shows the highlighted item, or 0.
int highlighted_row(const VirtualScreen& s, int top_row, int column, int visible) {
  // The colour of the frame's corner serves as the normal colour. The first row whose cell just
  // inside the left border differs from it is taken as the highlighted one.
  const std::string& frame = s.colours(top_row, column);
  for (int r = top_row + 1; r <= top_row + visible; ++r) {
    if (s.colours(r, column + 1) != frame) return r;
  }
  // The search starts below top_row, so 0 can't be mistaken for a row that was found.
  return 0;
}

TEST(PickList, DrawsAFramedListWithAShadow) {
  Lists l("\r");
  const std::vector<std::string> items = {"ALPHA", "BETA", "A_VERY_LONG_NAME"};
  EXPECT_EQ(l.pick(5, 10, "Groups", items, 8), 0);
  const VirtualScreen s = l.screen();
  EXPECT_EQ(s.text(5, 10, 10), kTopLeft + kTopLine + "Groups" + kTopLine + kTopRight);
  // The text is read one column wider than the frame to take in the shadow: border, 8 columns,
  // border and shadow make 11.
  EXPECT_EQ(s.text(6, 10, 11), kSide + "ALPHA   " + kSide + kShadow);
  EXPECT_EQ(s.text(7, 10, 11), kSide + "BETA    " + kSide + kShadow);
  EXPECT_EQ(s.text(8, 10, 11), kSide + "A_VERY_L" + kSide + kShadow);
  EXPECT_EQ(s.text(9, 10, 11), kBottomLeft + repeat(kBottomLine, 8) + kBottomRight + kShadow);
  // The lower shadow is as wide as the frame but one column to the right: the frame covers columns
  // 10 to 19, the shadow 11 to 20.
  EXPECT_EQ(s.text(10, 11, 10), repeat(kShadow, 10));
  EXPECT_EQ(s.cursor_row(), 23);  // the list ends with the cursor at row 23, column 1
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(PickList, ClampsItsPlaceAndEvensItsWidth) {
  struct Case {
    int row, column, width;
    // Where the frame must appear. inner is the width between the borders, so the right border
    // stands at drawn_column + inner + 1, for the last case 57 + 20 + 1 = 78.
    int drawn_row, drawn_column, inner;
  } cases[] = {
      {2, 10, 8, 3, 10, 8},     // a list at row 2 is drawn from row 3
      {22, 10, 8, 20, 10, 8},   // and at most from row 20
      {5, 1, 8, 5, 3, 8},       // at least at column 3
      {5, 10, 7, 5, 10, 8},     // an odd width gets one more
      {5, 70, 20, 5, 57, 20},   // the right border moves to column 78
  };
  for (const Case& c : cases) {
    Lists l("\x1b");
    // Esc leaves the list at once and the answer doesn't matter here, only the frame that was
    // drawn.
    l.pick(c.row, c.column, "", {"A", "B", "C"}, c.width);
    const VirtualScreen s = l.screen();
    const std::string where = std::to_string(c.row) + "," + std::to_string(c.column);
    EXPECT_EQ(s.text(c.drawn_row, c.drawn_column, 1), kTopLeft) << where;
    EXPECT_EQ(s.text(c.drawn_row, c.drawn_column + c.inner + 1, 1), kTopRight) << where;
    EXPECT_EQ(s.text(c.drawn_row + 1, c.drawn_column, 1), kSide) << where;
  }
}

TEST(PickList, ShowsAsManyLinesAsFitBelowItsTop) {
  Lists l("\x1b");
  l.pick(20, 10, "", numbered(10), 8);  // 25 - 20 - 3 = 2 lines
  const VirtualScreen s = l.screen();
  // The two items stand on rows 21 and 22, the bottom border on 23 and the shadow on 24, which
  // keeps the list within 25 rows.
  EXPECT_EQ(s.text(22, 11, 8), "ITEM1   ");
  EXPECT_EQ(s.text(23, 10, 1), kBottomLeft);
  EXPECT_EQ(s.text(24, 11, 1), kShadow);
}

TEST(PickList, CutsALongTitleToItsTail) {
  struct Case {
    const char* title;
    // What stands between the corners, 14 columns wide. A long path keeps the part from its last
    // backslash behind four dots: 4 + 10 characters for \FILES.LST. For ABC there are 11 columns
    // left over, 5 before the title and 6 behind it.
    std::string shown;
  } cases[] = {
      {"D:\\DATA\\ECHOES\\FILES.LST", "....\\FILES.LST"},
      {"ABCDEFGHIJKLMNOPQRST", "GHIJKLMNOPQRST"},  // no backslash: the last characters
      {"ABC", repeat(kTopLine, 5) + "ABC" + kTopLine + repeat(kTopLine, 5)},  // odd: one more line
      {"FOURTEEN_CHARS", "FOURTEEN_CHARS"},
  };
  for (const Case& c : cases) {
    Lists l("\x1b");
    l.pick(3, 10, c.title, {"X"}, 14);
    EXPECT_EQ(l.screen().text(3, 10, 16), kTopLeft + c.shown + kTopRight) << c.title;
  }
}

// One run of the keys over a list of count items. result is the index of the chosen item, or -1
// when the list was left without a choice.
struct MoveCase {
  const char* name;
  int count;
  std::string keys;
  int result;
  int top_item;  // the item shown on the first line when the list ended
};

// With 18 lines and 40 items the last full page starts at item 40 - 18 = 22. PgDn first goes to
// the bottom line (17), then a page on (35, with 18 on top), then stops at 39 with the page held
// at 22. PgUp mirrors this: from 39 to 22, to 22 - 18 = 4, to 0.
TEST(PickList, MovesAsTheKeysSay) {
  // Row 4 leaves 18 visible lines.
  const MoveCase cases[] = {
      {"enter takes the first", 40, "\r", 0, 0},
      {"down", 40, kDown + kDown + "\r", 2, 0},
      {"right is down", 40, kRight + "\r", 1, 0},
      {"down past the page scrolls by one", 40, repeat(kDown, 18) + "\r", 18, 1},
      {"down on the last goes to the first page", 40, kEnd + kDown + "\r", 0, 0},
      {"up on the first goes to the last page", 40, kUp + "\r", 39, 22},
      {"left is up", 40, kDown + kLeft + "\r", 0, 0},
      {"end shows the last page full", 40, kEnd + "\r", 39, 22},
      {"home", 40, kEnd + kHome + "\r", 0, 0},
      {"pgdn to the last visible line", 40, kPgDn + "\r", 17, 0},
      {"pgdn again a page on", 40, kPgDn + kPgDn + "\r", 35, 18},
      {"pgdn at the end keeps the last page full", 40, kPgDn + kPgDn + kPgDn + "\r", 39, 22},
      {"pgup to the first visible line", 40, kEnd + kPgUp + "\r", 22, 22},
      {"pgup again a page back", 40, kEnd + kPgUp + kPgUp + "\r", 4, 4},
      {"pgup not before the first", 40, kEnd + kPgUp + kPgUp + kPgUp + "\r", 0, 0},
      {"esc", 40, kDown + "\x1b", -1, 0},
      {"the end of input is esc", 40, kDown, -1, 0},
      {"f2 is ignored", 40, kF2 + kDown + "\r", 1, 0},
      {"short list wraps", 3, kUp + "\r", 2, 0},
  };
  for (const MoveCase& c : cases) {
    Lists l(c.keys);
    const std::vector<std::string> items = numbered(c.count);
    EXPECT_EQ(l.pick(4, 10, "", items, 10), c.result) << c.name;
    const VirtualScreen s = l.screen();
    // The item is padded to the inner width of 10, so leftovers of a longer item drawn there
    // before would be noticed.
    EXPECT_EQ(s.text(5, 11, 10), items[static_cast<std::size_t>(c.top_item)] +
                                     std::string(10 - items[static_cast<std::size_t>(c.top_item)].size(), ' '))
        << c.name;
  }
}

// The answer 0 alone wouldn't show that the page was drawn again, so the screens between the keys
// are checked too. The count given to screen_at_read is in bytes read, two for an extended key.
TEST(PickList, DownOnTheLastOfFortyShowsTheFirstPageHighlighted) {
  Lists l(kEnd + kDown + "\r");
  const std::vector<std::string> items = numbered(40);
  ASSERT_EQ(l.pick(4, 10, "", items, 10), 0);
  const VirtualScreen at_end = screen_at_read(l.snap, 2);  // after End (two reads), before Down
  EXPECT_EQ(at_end.text(5, 11, 6), "ITEM22");
  // Row 22 is the bottom line, 4 + 18, and shows item 39.
  EXPECT_EQ(highlighted_row(at_end, 4, 10, 18), 22);
  const VirtualScreen after = screen_at_read(l.snap, 4);  // after Down, before Enter
  EXPECT_EQ(after.text(5, 11, 6), "ITEM0 ");
  EXPECT_EQ(after.text(22, 11, 6), "ITEM17");
  EXPECT_EQ(highlighted_row(after, 4, 10, 18), 5);
}

// The search isn't limited to the items below: from D, the letter c goes back up to CA. Once a C
// item is highlighted, a further c moves to the next one and stays on the last. Typed lower-case
// letters match the upper-case keys.
TEST(PickList, JumpsToItemsByTheirFirstLetterWithoutWrapping) {
  const std::vector<std::string> items = {"CA", "CB", "D"};
  struct Case {
    std::string keys;
    int result;
  } cases[] = {
      {kEnd + "c\r", 0},     // from D, C finds CA
      {kEnd + "cc\r", 1},    // then CB
      {kEnd + "ccc\r", 1},   // and stays on CB: no further C, no wrap
      {"d\r", 2},
      {"x\r", 0},            // not found: ignored
  };
  for (const auto& c : cases) {
    Lists l(c.keys);
    EXPECT_EQ(l.pick(3, 10, "", items, 4), c.result) << c.keys;
  }
}

TEST(PickList, ALetterBeyondThePageBringsItToTheTop) {
  std::vector<std::string> items = numbered(30);
  // The other items start with I, so z and m have exactly one target each.
  items[25] = "ZULU";
  items[12] = "MIKE";
  Lists l("zm\r");
  EXPECT_EQ(l.pick(4, 10, "", items, 10), 12);
  // Z: item 25 is not on the page, the last page is shown full (top 12); M is then on the page.
  const VirtualScreen after_z = screen_at_read(l.snap, 1);
  EXPECT_EQ(after_z.text(5, 11, 6), "MIKE  ");
  // Item 25 stands 25 - 12 = 13 lines below the first item row, which is row 5.
  EXPECT_EQ(highlighted_row(after_z, 4, 10, 18), 5 + 13);
  // Item 12 is already the top line of that page, so m only moves the highlight up to row 5.
  EXPECT_EQ(highlighted_row(screen_at_read(l.snap, 2), 4, 10, 18), 5);
}

TEST(PickList, WithoutItemsDrawsAnEmptyFrameAndReturns) {
  Lists l("\r");
  // An empty list gives the same -1 as Esc, so the result alone doesn't tell the two apart.
  EXPECT_EQ(l.pick(5, 10, "None", {}, 8), -1);
  const VirtualScreen s = l.screen();
  EXPECT_EQ(s.text(5, 10, 1), kTopLeft);
  EXPECT_EQ(s.text(6, 10, 1), kBottomLeft);
  EXPECT_TRUE(l.tc.terminal.key_waiting());  // no key was read
}

TEST(PickList, TakesRecordTagsAsItems) {
  std::vector<FixedText<36>> tags(2);
  tags[0].assign("FIDO_SYSOP");
  tags[1].assign("FIDONEWS");
  Lists l(kDown + "\r");
  // Calls pick_list directly because Lists::pick takes strings only. The keys are one letter per
  // tag, and as both are F, the test moves with Down.
  EXPECT_EQ(pick_list(l.ctx().screen, 3, 10, "Tags", std::span<const FixedText<36>>(tags), "FF", 20), 1);
  EXPECT_EQ(l.screen().text(5, 11, 8), "FIDONEWS");
}

// The marks 0, 1 and 2 show as a blank, the byte FB and a star in a column of their own before the
// item. That column and the 7 for the text make 8 between the borders.
TEST(TagList, ShowsMarksAndAnOddWidth) {
  Lists l("\x1b");
  std::vector<std::uint8_t> marks = {0, 1, 2};
  l.tag(3, 10, {"AAA", "BBB", "CCC"}, marks, 8);  // 8 becomes 7, one more column for the mark
  const VirtualScreen s = l.screen();
  EXPECT_EQ(s.text(3, 10, 10), kTopLeft + kTopLine + kTopLine + "Tags" + kTopLine + kTopLine + kTopRight);
  EXPECT_EQ(s.text(4, 10, 11), kSide + " AAA    " + kSide + kShadow);
  // The literal is split because B is a hex digit: written in one piece, the escape would swallow
  // the letters that follow it.
  EXPECT_EQ(s.text(5, 10, 11), kSide + "\xFB" "BBB    " + kSide + kShadow);
  EXPECT_EQ(s.text(6, 10, 11), kSide + "*CCC    " + kSide + kShadow);
}

TEST(TagList, TheRightBorderMayReachColumn79) {
  Lists l("\x1b");
  std::vector<std::uint8_t> marks = {0};
  // 9 columns and the one for the mark make 10, so the frame moves left until its right border is
  // at 68 + 10 + 1 = 79, one column further than a pick list goes.
  l.tag(3, 75, {"A"}, marks, 9);
  const VirtualScreen s = l.screen();
  EXPECT_EQ(s.text(3, 68, 1), kTopLeft);
  EXPECT_EQ(s.text(3, 79, 1), kTopRight);
}

// An unused extended key ends the list with its negated scan code: F2 sends '<', which is 60, and
// so gives -60. Enter gives an index from 0 up, and -1 stands for Esc and the end of input.
TEST(TagList, ReturnsMinusTheCodeOfAKeyItDoesNotUse) {
  struct Case {
    std::string keys;
    int result;
  } cases[] = {{kF2, -60}, {kDown + kF1, -59}, {"\0D"s, -68}, {kDown + kDown + "\r", 2}, {"\x1b", -1}, {"", -1}};
  for (const auto& c : cases) {
    Lists l(c.keys);
    std::vector<std::uint8_t> marks(3, 0);
    EXPECT_EQ(l.tag(3, 10, {"A", "B", "C"}, marks, 9), c.result);
  }
}

// Enter ends most cases, so the result also shows where the highlight stood: space, plus, minus, N
// and J move it on by one, while the control keys leave it alone. The item names start with A, B,
// J and N so that the commands N and J can be told from a jump to those letters.
TEST(TagList, MarkKeysChangeTheMarks) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::uint8_t> before, after;
    int result;
  } cases[] = {
      {"space marks and moves on", " \r", {0, 0, 0, 0}, {1, 0, 0, 0}, 1},
      {"space clears a 1", " \r", {1, 0, 0, 0}, {0, 0, 0, 0}, 1},
      {"space clears a 2", " \r", {2, 0, 0, 0}, {0, 0, 0, 0}, 1},
      {"plus and N mark", "+N\r", {0, 0, 2, 0}, {1, 1, 2, 0}, 2},
      {"minus and J clear", "-J\r", {1, 2, 1, 0}, {0, 0, 1, 0}, 2},
      {"lower-case n jumps to N", "n\r", {0, 0, 0, 0}, {0, 0, 0, 0}, 3},
      {"the last mark wraps to the first", kEnd + " \r", {0, 0, 0, 0}, {0, 0, 0, 1}, 0},
      {"ctrl-t marks every 0", "\x14\r", {0, 2, 1, 0}, {1, 2, 1, 1}, 0},
      {"ctrl-u clears all", "\x15\r", {0, 2, 1, 0}, {0, 0, 0, 0}, 0},
      {"ctrl-f flips 0 and 1", "\x06\r", {0, 2, 1, 0}, {1, 2, 0, 1}, 0},
      {"ctrl-r turns 2 into 1", "\x12\r", {0, 2, 1, 2}, {0, 1, 1, 1}, 0},
      {"marks stay after esc", " \x1b", {0, 0, 0, 0}, {1, 0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    Lists l(c.keys);
    // A copy, as the list writes into the vector it gets and the cases are const.
    std::vector<std::uint8_t> marks = c.before;
    EXPECT_EQ(l.tag(3, 10, {"ALPHA", "BRAVO", "JULIET", "NOVEMBER"}, marks, 9), c.result) << c.name;
    EXPECT_EQ(marks, c.after) << c.name;
  }
}

TEST(TagList, RedrawsTheMarksItChanges) {
  Lists l("\x14\x1b");
  std::vector<std::uint8_t> marks = {0, 0};
  l.tag(3, 10, {"A", "B"}, marks, 9);
  // Row 5 is the second item, which was never highlighted, so its mark appears only if the other
  // lines are redrawn as well.
  EXPECT_EQ(l.screen().text(5, 11, 2), "\xFB" "B");
}

TEST(SortNames, SortsAscendingWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{}, {}},
      {{"b.dat"}, {"b.dat"}},
      {{"c.dat", "B.DAT", "a.dat"}, {"a.dat", "B.DAT", "c.dat"}},
      {{"ECHOES.DAT", "echo.dat", "Echo"}, {"Echo", "echo.dat", "ECHOES.DAT"}},
      {{"9", "10", "1", "z", "A"}, {"1", "10", "9", "A", "z"}},
  };
  for (auto& c : cases) {
    sort_names(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

// The pattern matches without regard to case and doesn't reach into subfolders. Row 2 is moved
// down to 3, as for any pick list, and the title is the pattern itself.
TEST(PickFile, OffersTheMatchingFilesSorted) {
  Lists l(kDown + "\r");
  l.tc.write("vellomar.dat", "");
  l.tc.write("Archive.DAT", "");
  l.tc.write("notes.txt", "");
  l.tc.write("sub/inner.dat", "");
  EXPECT_EQ(pick_file(l.ctx().screen, l.ctx().fs, 2, 25, "*.dat"), "vellomar.dat");
  const VirtualScreen s = l.screen();
  EXPECT_EQ(s.text(3, 25, 16), kTopLeft + repeat(kTopLine, 4) + "*.dat" + repeat(kTopLine, 5) + kTopRight);
  EXPECT_EQ(s.text(4, 26, 14), "Archive.DAT   ");
  EXPECT_EQ(s.text(5, 26, 14), "vellomar.dat  ");
  EXPECT_EQ(s.text(6, 25, 1), kBottomLeft);
}

// Both ends give an empty name. Without a match no list is drawn at all, whereas pick_list would
// draw an empty frame.
TEST(PickFile, GivesNoNameWithoutMatchesOrOnEsc) {
  Lists none("\r");
  EXPECT_EQ(pick_file(none.ctx().screen, none.ctx().fs, 2, 25, "*.dat"), "");
  EXPECT_EQ(none.tc.terminal.output, "");  // nothing drawn
  Lists esc("\x1b");
  esc.tc.write("a.dat", "");
  EXPECT_EQ(pick_file(esc.ctx().screen, esc.ctx().fs, 2, 25, "*.dat"), "");
}

TEST(PickFile, SearchesTheFolderOfThePattern) {
  Lists l("\r");
  l.tc.write("data/echoes.dat", "");
  // The pattern may use a backslash and another case than the folder on disk. The answer is the
  // bare file name, so a caller that opens it has to add the folder again.
  EXPECT_EQ(pick_file(l.ctx().screen, l.ctx().fs, 2, 25, "DATA\\*.DAT"), "echoes.dat");
}

TEST(PickFile, OffersAtMost255Files) {
  Lists l(kEnd + "\r");
  for (int i = 0; i < 260; ++i) {
    char name[16];
    // Three digits keep the order of the names the same as that of the numbers. End goes to the
    // last file offered, and f254 is the 255th.
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    l.tc.write(name, "");
  }
  EXPECT_EQ(pick_file(l.ctx().screen, l.ctx().fs, 2, 25, "*.dat"), "f254.dat");
}

}  // namespace
}  // namespace vellomar
