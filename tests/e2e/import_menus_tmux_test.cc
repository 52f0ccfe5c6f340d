// The menus' ways into the list imports on a real terminal: the letter menu's I runs the
// old-list import, and the pull-down menu's command shell runs ELIST and then CONVERT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/keeper_on_tmux.h"

namespace vellomar::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ImportMenus : public SeededKeeperOnTmux {
 protected:
  void SetUp() override {
    SeededKeeperOnTmux::SetUp();
    std::ofstream(keeper + "/OLD.LST", std::ios::binary)
        << "**FAMILY.CHAT *(CFN) Chat for families\r\nJohn Doe 123/45 / 123/46\r\n"
           " Traffic: 120/mo Rest: None\r\n Last Update: 3/99\r\n";
  }
};

// No ELIST ran before in this run, so the import has no list to read: it says so and, as a
// missing list always does, ends the run with code 0.
TEST_F(ImportMenus, LetterMenusIRunsTheOldListImport) {
  ASSERT_TRUE(start(""));
  ASSERT_TRUE(tmux.wait_for(" - any key - ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.wait_for("Option:")) << tmux.capture();
  ASSERT_TRUE(tmux.send("i"));
  ASSERT_TRUE(tmux.wait_for("[exit 0]")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("Option:  I")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("Please check your files or read")) << screen;
  EXPECT_THAT(slurp(keeper + "/VELLOMAR.LOG"), ::testing::HasSubstr("Importing  and creating \"CONVERTS.DAT\""));
  EXPECT_FALSE(std::filesystem::exists(keeper + "/CONVERTS.DAT"));
}

// Special, Operation Sys: ELIST names the list, CONVERT reads it and, in the menu, asks.
TEST_F(ImportMenus, PullDownCommandShellRunsElistThenConvertWithItsQuestion) {
  ASSERT_TRUE(start("MENU"));
  ASSERT_TRUE(tmux.wait_for("Special")) << tmux.capture();
  ASSERT_TRUE(tmux.send("s"));
  ASSERT_TRUE(tmux.wait_for("Operation Sys")) << tmux.capture();
  ASSERT_TRUE(tmux.send("o"));
  ASSERT_TRUE(tmux.wait_for("Vellomar OS: ")) << tmux.capture();
  for (const char* line : {"ELIST OLD.LST /N", "CONVERT"}) {
    ASSERT_TRUE(tmux.send(shell_quote(line)));  // one string with its blanks, not key names
    ASSERT_TRUE(tmux.send("Enter"));
  }
  ASSERT_TRUE(tmux.wait_for("Skip/Edit/Next/Quit? (s/e/N/q)")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::HasSubstr("Christian Fellowship Net")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.send("EXIT"));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("Exiting Vellomar Operating System")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(tmux.wait_for("[exit 0]")) << tmux.capture();
  const std::string bytes = slurp(keeper + "/CONVERTS.DAT");
  ASSERT_EQ(bytes.size(), kEchoSize);
  EXPECT_EQ(bytes[0], 0);  // the old list's records keep version 0
  EXPECT_EQ(bytes.substr(1, 12), std::string("FAMILY.CHAT") + '\0');
}

}  // namespace
}  // namespace vellomar::testing
