// vellomar on a real terminal (tmux): record texts are shown, not obeyed; Ctrl-C breaks at a
// question or a picker but keeps its meaning in a field editor; Ctrl-Z suspends and fg
// brings back raw keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/echo_record.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/tmux.h"

namespace vellomar::testing {
namespace {

// A title that would clear the screen and retitle the window if it reached the terminal.
const std::string kEvilTitle = "Evil\x1b[2J\x1b]0;HACKED\a title";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BreakKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmux::available()) << "tmux is not installed: run scripts/install-deps.sh";
    std::filesystem::create_directory(keeper);
    std::ofstream out(keeper + "/VELLOMAR.DAT", std::ios::binary | std::ios::trunc);
    for (const auto& [tag, title] : std::vector<std::pair<std::string, std::string>>{
             {"AAA_FIRST", "Plain first"}, {"BETA", kEvilTitle}}) {
      ECHO e;
      e.version = kRecordVersion;
      e.areatag.assign(tag);
      e.ShortDesc.assign(title);
      e.ActiveStatus = kStatusActive;
      const std::vector<std::uint8_t> image = write_echo_record(e);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
  }
  std::string vellomar(const std::string& args) const {
    return "LC_ALL=C.UTF-8 TERM=xterm " + shell_quote(binary_dir() + "/vellomar") + " " + args;
  }
  // After the run: its exit code and whether the keyboard is back in normal (canonical,
  // echoing) mode.
  std::string after() const { return "; echo \"[exit $?]\"; stty -a | grep -o -- '-\\?icanon'; read done"; }
  std::string record(int n) const { return slurp(keeper + "/VELLOMAR.DAT").substr(n * kEchoSize, kEchoSize); }

  TempDir box;
  const std::string keeper = box.file("keeper");
  Tmux tmux{box.path()};
};

TEST_F(BreakKeys, ControlBytesOfARecordAreShownAsGlyphsOnTheTerminalAndKeptInAFile) {
  ASSERT_TRUE(tmux.start("cd " + shell_quote(keeper) + " && " + vellomar("LIST") + after()));
  ASSERT_TRUE(tmux.wait_for("[exit ")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("[exit 0]")) << screen;
  // The line before the title is still there (no clear), and ESC shows as its glyph.
  EXPECT_THAT(screen, ::testing::HasSubstr("AAA_FIRST           Plain first")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("Evil\u2190[2J\u2190]0;HACKED")) << screen;
  EXPECT_THAT(tmux.pane_title(), ::testing::Not(::testing::HasSubstr("HACKED"))) << tmux.pane_title();

  const ProgramRun piped = run_program(keeper, "vellomar", {"LIST"});
  EXPECT_THAT(piped.out, ::testing::HasSubstr("BETA                " + kEvilTitle)) << piped.out;
}

TEST_F(BreakKeys, ControlCAtAQuestionEndsTheRunWithTheRecordWhole) {
  ASSERT_TRUE(tmux.start("cd " + shell_quote(keeper) + " && " + vellomar("DROP BETA") + after()));
  ASSERT_TRUE(tmux.wait_for("Announce the deletion (Y/n)?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("C-c"));
  ASSERT_TRUE(tmux.wait_for("[exit ")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("[exit 130]")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("\nicanon")) << "keyboard left raw:\n" << screen;
  EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("Notify the moderator"))) << screen;
  // The record was written before the question, whole.
  ECHO e;
  const std::string image = record(1);
  ASSERT_TRUE(read_echo_record(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), kEchoSize), e));
  EXPECT_EQ(e.ActiveStatus, kStatusDeleted);
  EXPECT_EQ(e.ShortDesc.str(), kEvilTitle);
}

TEST_F(BreakKeys, ControlCInAFieldEditorIsTheEditorsAndThePickerBreaks) {
  ASSERT_TRUE(tmux.start("cd " + shell_quote(keeper) + " && " + vellomar("DATABASE") + after()));
  ASSERT_TRUE(tmux.wait_for("Files: ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.send("C-c"));  // the editor drops the typed text; the picker follows
  ASSERT_TRUE(tmux.wait_for("VELLOMAR.DAT")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::Not(::testing::HasSubstr("[exit "))) << tmux.capture();
  ASSERT_TRUE(tmux.send("C-c"));
  ASSERT_TRUE(tmux.wait_for("[exit ")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("[exit 130]")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("\nicanon")) << screen;
}

TEST_F(BreakKeys, ControlZThenFgAtAQuestionReadsKeysRawAgain) {
  ASSERT_TRUE(tmux.start("bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux.send(shell_quote("cd " + shell_quote(keeper) + " && " + vellomar("DROP BETA"))));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("Announce the deletion (Y/n)?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("C-z"));
  ASSERT_TRUE(tmux.wait_for("Stopped")) << tmux.capture();
  ASSERT_TRUE(tmux.send(shell_quote("stty -a | grep -o -- '-\\?icanon' | sed 's/^/mode:/'")));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("mode:icanon")) << tmux.capture();
  ASSERT_TRUE(tmux.send("fg"));
  ASSERT_TRUE(tmux.send("Enter"));
  // One key, no Enter: only raw input answers at once.
  ASSERT_TRUE(tmux.send("n"));
  ASSERT_TRUE(tmux.wait_for("Notify the moderator (Y/n)?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("n"));
  ASSERT_TRUE(tmux.send("n"));
  ASSERT_TRUE(tmux.wait_for("Forward this submission (Y/n)? N")) << tmux.capture();
  ASSERT_TRUE(tmux.send(shell_quote("echo \"[exit $?]\"")));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("[exit 0]")) << tmux.capture();
}

}  // namespace
}  // namespace vellomar::testing
