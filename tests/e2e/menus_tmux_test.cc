// The letter menu, the pull-down menu and the edit screen on a real terminal (tmux, 80 x 25,
// UTF-8), under two terminal types; after every run the keyboard is back in normal mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/echo_record.h"
#include "tests/support/keeper_on_tmux.h"
#include "tests/support/run_program.h"
#include "tests/support/text_files.h"
#include "tests/support/tmux.h"

namespace vellomar::testing {
namespace {

class MenusOnATerminal : public SeededKeeperOnTmux, public ::testing::WithParamInterface<const char*> {
 protected:
  ECHO seed() const override {
    ECHO e = SeededKeeperOnTmux::seed();
    e.ShortDesc.assign("The seed echo of the menu test");
    e.LongDesc.assign(std::string(60, 'a') + " " + std::string(70, 'b') + " long tail words");
    e.Mod[0].name.assign("Ann Moderator");
    return e;
  }

  // The program under the terminal type of the test, between two snapshots of the keyboard
  // mode; the window stays open after it.
  bool start(const std::string& args) {
    const std::string program = "LC_ALL=C.UTF-8 TERM=" + std::string(GetParam()) + " " +
                                shell_quote(binary_dir() + "/vellomar") + " " + args;
    return tmux.start("cd " + shell_quote(keeper) + " && stty -g > before.txt; " + program +
                      "; echo \"[exit $?]\"; stty -g > after.txt; read done");
  }
  void expect_normal_mode_after() {
    ASSERT_TRUE(tmux.wait_for("[exit 0]")) << tmux.capture();
    ASSERT_TRUE(tmux.wait_for("[exit 0]"));
    // stty has run once the line behind the exit code shows; poll the file.
    for (int i = 0; i < 200 && file_bytes(keeper + "/after.txt").empty(); ++i) (void)tmux.capture();
    EXPECT_EQ(file_bytes(keeper + "/after.txt"), file_bytes(keeper + "/before.txt"));
  }
};

TEST_P(MenusOnATerminal, LetterMenuShowsItsLinesIgnoresF1AndFindsALongEntry) {
  ASSERT_TRUE(start(""));
  ASSERT_TRUE(tmux.wait_for(" - any key - ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.wait_for("Option:")) << tmux.capture();
  const std::string menu = tmux.capture();
  for (const char* line : {"Main Menu", "A - Add echo to list", "C - Change database (VELLOMAR.DAT)",
                           "E - Edit echoes", "F - Find echo in list", "Z - Echomail Announcement",
                           "? - Command line syntax", "Q - Quit"}) {
    EXPECT_THAT(menu, ::testing::HasSubstr(line)) << line << "\n" << menu;
  }
  // F1 runs nothing: the menu comes again, with no "any key" wait behind a choice.
  ASSERT_TRUE(tmux.send("F1"));
  ASSERT_TRUE(tmux.send("f"));
  ASSERT_TRUE(tmux.wait_for("Enter areatag to find : ")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::Not(::testing::HasSubstr("Option:  \n - any key - ")));
  ASSERT_TRUE(tmux.send("SEED"));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("long tail words")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::HasSubstr("The seed echo of the menu test"));
  ASSERT_TRUE(tmux.wait_for(" - any key - "));
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.wait_for("Option:"));
  ASSERT_TRUE(tmux.send("q"));
  expect_normal_mode_after();
}

TEST_P(MenusOnATerminal, PullDownMovesAcrossTheEndsAndLeavesWithTwoEscapes) {
  ASSERT_TRUE(start("MENU"));
  ASSERT_TRUE(tmux.wait_for("Processing")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::HasSubstr("  Areas  Lists  Processing  Operations  Messages  Special"))
      << tmux.capture();
  ASSERT_TRUE(tmux.send("s"));  // the hot letter of Special, in lower case
  ASSERT_TRUE(tmux.wait_for("About...")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Right"));  // from the last title round to the first
  ASSERT_TRUE(tmux.wait_for("Browse/Tag")) << tmux.capture();
  std::string areas = tmux.capture();
  EXPECT_THAT(areas, ::testing::Not(::testing::HasSubstr("About..."))) << areas;
  // The side lines (179) and the bottom line (192, 196, 217) as box characters.
  EXPECT_THAT(areas, ::testing::HasSubstr("\u2502 Add echo   \u2502")) << areas;
  EXPECT_THAT(areas, ::testing::HasSubstr("\u2514" + [] {
              std::string s;
              for (int i = 0; i < 12; ++i) s += "\u2500";
              return s;
            }() + "\u2518"))
      << areas;
  ASSERT_TRUE(tmux.send("Left"));  // from the first title round to the last
  ASSERT_TRUE(tmux.wait_for("About...")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::Not(::testing::HasSubstr("Browse/Tag")));
  // The first Esc closes the box and returns to the bar: a hot letter still opens a box.
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(tmux.send("o"));
  ASSERT_TRUE(tmux.wait_for(" Import ")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::Not(::testing::HasSubstr("[exit")));
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(tmux.send("Escape"));
  expect_normal_mode_after();
}

TEST_P(MenusOnATerminal, NonHotLetterLeavesTheDropDownOpen) {
  ASSERT_TRUE(start("MENU"));
  ASSERT_TRUE(tmux.wait_for("Processing")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("Browse/Tag")) << tmux.capture();
  ASSERT_TRUE(tmux.send("z"));
  ASSERT_TRUE(tmux.send("Down"));
  ASSERT_TRUE(tmux.send("Down"));
  ASSERT_TRUE(tmux.send("Enter"));  // Find echo: still the Areas box after the "z"
  ASSERT_TRUE(tmux.wait_for("Enter areatag to find : ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("SEED"));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("long tail words")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.wait_for("Processing"));
  ASSERT_TRUE(tmux.send("Escape"));
  expect_normal_mode_after();
}

TEST_P(MenusOnATerminal, EditScreenTogglesAFlagAndSavesOnEsc) {
  ASSERT_TRUE(start("EDIT SEED"));
  ASSERT_TRUE(tmux.wait_for("F1-Tag F2-Status")) << tmux.capture();
  const std::string form = tmux.capture();
  EXPECT_THAT(form, ::testing::HasSubstr(" Moderator: Ann Moderator")) << form;
  ASSERT_TRUE(tmux.send("F7"));
  ASSERT_TRUE(tmux.wait_for("5-RealNames:")) << tmux.capture();
  ASSERT_TRUE(tmux.send("5"));
  ASSERT_TRUE(tmux.wait_for("<Real Names>")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(tmux.wait_for("Save changes (Y/n)?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("y"));
  ASSERT_TRUE(tmux.wait_for(" - any key - ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  expect_normal_mode_after();
  const std::string bytes = file_bytes(keeper + "/VELLOMAR.DAT");
  ASSERT_EQ(bytes.size(), kEchoSize);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[1069]), kRestRealNames);  // RestFlag
}

// F4: the long description as lines of at most 64 characters cut after 50 (a word that
// does not fit starts the next line, a word longer than a line is cut at 64), edited on the
// screen and joined again at F4, each line after one blank.
TEST_P(MenusOnATerminal, LongDescriptionEditorSplitsEditsAndJoins) {
  ASSERT_TRUE(start("EDIT SEED"));
  ASSERT_TRUE(tmux.wait_for("F1-Tag F2-Status")) << tmux.capture();
  ASSERT_TRUE(tmux.send("F4"));
  ASSERT_TRUE(tmux.wait_for("(F4 to end description edit)")) << tmux.capture();
  // The capture holds the lines scrolled away too: the editor is what follows its heading.
  std::string editor = tmux.capture();
  editor = editor.substr(editor.rfind("(F4 to end description edit)"));
  EXPECT_THAT(editor, ::testing::HasSubstr("\n> " + std::string(60, 'a'))) << editor;  // the line being edited
  EXPECT_THAT(editor, ::testing::HasSubstr("\n> " + std::string(64, 'b') + " ")) << editor;
  EXPECT_THAT(editor, ::testing::HasSubstr("\n> bbbbbb long tail words")) << editor;
  EXPECT_THAT(editor, ::testing::Not(::testing::HasSubstr("F1-Tag F2-Status"))) << "the form is cleared away\n" << editor;
  // The third line, the cursor behind its text: add a word, then end the editor.
  ASSERT_TRUE(tmux.send("Down"));
  ASSERT_TRUE(tmux.send("Down"));
  ASSERT_TRUE(tmux.send("Space"));
  ASSERT_TRUE(tmux.send("more"));
  ASSERT_TRUE(tmux.wait_for("long tail words more")) << tmux.capture();
  ASSERT_TRUE(tmux.send("F4"));
  ASSERT_TRUE(tmux.wait_for("F1-Tag F2-Status")) << tmux.capture();
  for (int i = 0; i < 200; ++i) {  // the form is drawn again behind the editor
    const std::string screen = tmux.capture();
    if (screen.rfind("F1-Tag F2-Status") > screen.rfind("(F4 to end description edit)")) break;
  }
  const std::string form = tmux.capture();
  const std::string redrawn = form.substr(form.rfind("(F4 to end description edit)"));
  EXPECT_THAT(redrawn, ::testing::HasSubstr("F1-Tag F2-Status")) << form;
  EXPECT_THAT(redrawn, ::testing::HasSubstr("long tail words more")) << form;
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(tmux.wait_for("Save changes (Y/n)?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("y"));
  ASSERT_TRUE(tmux.wait_for(" - any key - ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  expect_normal_mode_after();
  const std::string bytes = file_bytes(keeper + "/VELLOMAR.DAT");
  ASSERT_EQ(bytes.size(), kEchoSize);
  ECHO e;
  ASSERT_TRUE(read_echo_record(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), kEchoSize), e));
  EXPECT_EQ(e.LongDesc.str(),
            std::string(60, 'a') + " " + std::string(64, 'b') + " " + "bbbbbb long tail words more");
}

// End and PgUp inside a drop-down: End reaches the last item, PgUp the first again.
TEST_P(MenusOnATerminal, EndAndPgUpMoveInsideTheDropDown) {
  ASSERT_TRUE(start("MENU"));
  ASSERT_TRUE(tmux.wait_for("Processing")) << tmux.capture();
  ASSERT_TRUE(tmux.send("L"));  // the Lists box
  ASSERT_TRUE(tmux.wait_for("Publish Lists")) << tmux.capture();
  ASSERT_TRUE(tmux.send("End"));
  ASSERT_TRUE(tmux.send("PageUp"));
  ASSERT_TRUE(tmux.send("Down"));
  ASSERT_TRUE(tmux.send("Enter"));  // the second item: the long list
  ASSERT_TRUE(tmux.wait_for("long tail words")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for(" - any key - ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.wait_for("Processing"));
  ASSERT_TRUE(tmux.send("Escape"));
  expect_normal_mode_after();
}

INSTANTIATE_TEST_SUITE_P(Terminals, MenusOnATerminal, ::testing::Values("xterm-256color", "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace vellomar::testing
