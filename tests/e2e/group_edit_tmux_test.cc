// ADD GROUP on a real terminal: the abbreviation prompt, the edit screen, and a change saved
// with "Save changes (Y/n)?", driven through tmux.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/config_record.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/tmux.h"

namespace vellomar::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GroupEditOnATerminal, AddsAGroupAndSavesTheNetworkName) {
  if (!Tmux::available()) {
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_TRUE(Tmux::available()) << "tmux is missing and scripts/install-deps.sh could not install it";
  TempDir box;
  const std::string keeper = box.file("keeper");
  std::filesystem::create_directory(keeper);
  {
    // One echo: an empty database would stop at start-up for a key.
    ECHO e;
    e.version = kRecordVersion;
    e.areatag.assign("FIDO.TALK");
    const std::vector<std::uint8_t> image = write_echo_record(e);
    std::ofstream(keeper + "/VELLOMAR.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  // A first run writes the default configuration, so the run on the terminal starts plainly.
  ASSERT_EQ(run_program(keeper, "vellomar", {"LIST", "SHORT"}).exit_code, 0);

  Tmux tmux(box.path());
  const std::string program = binary_dir() + "/vellomar";
  ASSERT_TRUE(tmux.start("cd " + shell_quote(keeper) + " && LC_ALL=C.UTF-8 " + shell_quote(program) +
                         " ADD GROUP; echo \"[exit $?]\"; read done"));
  ASSERT_TRUE(tmux.wait_for("Enter Group name")) << tmux.capture();
  for (const char* k : {"f", "n", "Enter"}) ASSERT_TRUE(tmux.send(k));
  ASSERT_TRUE(tmux.wait_for("Editing group FN")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("Group Abbr:  FN")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("Network Name:")) << screen;
  EXPECT_THAT(screen, ::testing::HasSubstr("GroupKeeper:")) << screen;
  ASSERT_TRUE(tmux.send("Enter"));  // on to the network name
  for (const char* k : {"F", "i", "d", "o", "N", "e", "t", "Enter", "Escape"}) ASSERT_TRUE(tmux.send(k));
  ASSERT_TRUE(tmux.wait_for("Save changes (Y/n)?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("y"));
  ASSERT_TRUE(tmux.wait_for("[exit ")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::HasSubstr("[exit 0]")) << tmux.capture();

  const std::string bytes = slurp(keeper + "/VELLOMAR.GRP");
  ASSERT_EQ(bytes.size(), kGroupSize);
  GROUP g;
  ASSERT_TRUE(read_group_record(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kGroupSize), g));
  EXPECT_EQ(g.version, 3);
  EXPECT_EQ(g.abbr.str(), "FN");
  EXPECT_EQ(g.network.str(), "FidoNet");
}

}  // namespace
}  // namespace vellomar::testing
