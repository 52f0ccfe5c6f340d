// vellomar on a real terminal, driven through tmux: the animated banner in colour, and the
// keyboard put back as it was however the program ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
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

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmux::available()) << "tmux is not installed: run scripts/install-deps.sh";
    std::filesystem::create_directory(keeper);
    std::ofstream out(keeper + "/VELLOMAR.DAT", std::ios::binary | std::ios::trunc);
    for (const char* tag : {"KEEPER_CHAT", "COOKING"}) {
      ECHO e;
      e.version = kRecordVersion;
      e.areatag.assign(tag);
      e.ShortDesc.assign("About " + std::string(tag));
      const std::vector<std::uint8_t> image = write_echo_record(e);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
  }
  // The shell line that runs vellomar in the keeper folder on the UTF-8 terminal.
  std::string vellomar(const std::string& args) const {
    return "LC_ALL=C.UTF-8 TERM=xterm " + shell_quote(binary_dir() + "/vellomar") + " " + args;
  }

  TempDir box;
  const std::string keeper = box.file("keeper");
  Tmux tmux{box.path()};
};

TEST_F(TerminalSession, BannerIsDrawnInColourAndTheListFollows) {
  ASSERT_TRUE(tmux.start("cd " + shell_quote(keeper) + " && " + vellomar("LIST") +
                         "; echo \"[exit $?]\"; read done"));
  ASSERT_TRUE(tmux.wait_for("[exit ")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("Vellomar Version 3.48")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("KEEPER_CHAT         About KEEPER_CHAT")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("COOKING             About COOKING")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("[exit 0]")) << screen;
  // The terminal answered the probe, so the title came through the ANSI writer in bright white.
  const std::string coloured = tmux.capture(/*escapes=*/true);
  EXPECT_THAT(coloured, ::testing::HasSubstr("\x1b[1m")) << coloured;
  EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("[6n"))) << "the probe's answer was swallowed";
}

TEST_F(TerminalSession, KeyboardModeIsRestoredAfterANormalEndAndAfterSigterm) {
  const std::string folder = shell_quote(keeper);
  ASSERT_TRUE(tmux.start("cd " + folder + " && stty -g > before.txt; " + vellomar("EDIT NOPE_ONE") +
                         "; stty -g > after_normal.txt; " + vellomar("EDIT NOPE_TWO") +
                         "; echo \"[second $?]\"; stty -g > after_term.txt; echo \"[done]\"; read done"));
  ASSERT_TRUE(tmux.wait_for("Can't find area NOPE_ONE")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));  // the key the edit command waits for
  ASSERT_TRUE(tmux.wait_for("Can't find area NOPE_TWO")) << tmux.capture();
  // The bracket keeps pkill from matching the shell that runs it.
  ASSERT_EQ(std::system("pkill -TERM -f 'vellomar EDIT NOPE_TW[O]'"), 0);
  ASSERT_TRUE(tmux.wait_for("[done]")) << tmux.capture();

  const std::string before = slurp(keeper + "/before.txt");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(slurp(keeper + "/after_normal.txt"), before);
  EXPECT_EQ(slurp(keeper + "/after_term.txt"), before);
  EXPECT_THAT(tmux.capture(), ::testing::HasSubstr("[second 143]")) << "ended by SIGTERM: " << tmux.capture();
}

}  // namespace
}  // namespace vellomar::testing
