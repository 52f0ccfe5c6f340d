// DATABASE on a real terminal: the "Files: " field, the file picker's frame, and the switch
// to the chosen database, driven through tmux.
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

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_database(const std::string& path, const std::vector<std::string>& tags) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& tag : tags) {
    ECHO e;
    e.version = kRecordVersion;
    e.areatag.assign(tag);
    const std::vector<std::uint8_t> image = write_echo_record(e);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
}

TEST(DatabaseSwitchOnATerminal, PicksTheSecondFileAndUsesIt) {
  ASSERT_TRUE(Tmux::available()) << "tmux is not installed: run scripts/install-deps.sh";
  TempDir box;
  const std::string keeper = box.file("keeper");
  std::filesystem::create_directory(keeper);
  // No VELLOMAR.CFG: the first run writes the defaults, whose database is VELLOMAR.DAT.
  write_database(keeper + "/VELLOMAR.DAT", {"FIRST_ONE", "FIRST_TWO"});
  write_database(keeper + "/WIDE.DAT", {"WIDE_ONE", "WIDE_TWO", "WIDE_THREE"});

  Tmux tmux(box.path());
  const std::string program = binary_dir() + "/vellomar";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  // `read` keeps the window open after the program so its last screen can be captured.
  ASSERT_TRUE(tmux.start("cd " + shell_quote(keeper) + " && LC_ALL=C.UTF-8 " + shell_quote(program) +
                         " DATABASE; echo \"[exit $?]\"; read done"));

  ASSERT_TRUE(tmux.wait_for("Files: *.dat")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), ::testing::HasSubstr("Files: *.dat\u2591\u2591\u2591"))  // the fill 0xB0
      << tmux.capture();
  ASSERT_TRUE(tmux.send("Enter"));

  ASSERT_TRUE(tmux.wait_for("WIDE.DAT")) << tmux.capture();
  const std::string picker = tmux.capture();
  // The frame (0xD5, 0xCD, 0xB8, 0xB3, 0xB1 as box characters) titled with the pattern.
  EXPECT_THAT(picker, ::testing::HasSubstr("\u2552\u2550\u2550\u2550\u2550*.dat\u2550\u2550\u2550\u2550\u2550\u2555"))
      << picker;
  EXPECT_THAT(picker, ::testing::HasSubstr("\u2502VELLOMAR.DAT  \u2502\u2592")) << picker;
  EXPECT_THAT(picker, ::testing::HasSubstr("\u2502WIDE.DAT      \u2502\u2592")) << picker;

  ASSERT_TRUE(tmux.send("Down"));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.wait_for("[exit ")) << tmux.capture();
  const std::string end = tmux.capture();
  EXPECT_THAT(end, ::testing::HasSubstr("[exit 0]")) << end;
  // VELLOMAR.DAT holds 2 entries, WIDE.DAT 3: the index was built from the chosen file.
  EXPECT_THAT(end, ::testing::HasSubstr("Allocating index space for 3 entries in selected database")) << end;
  // The switch holds for the run only: the configuration still names VELLOMAR.DAT.
  const std::string cfg = slurp(keeper + "/VELLOMAR.CFG");
  EXPECT_THAT(cfg, ::testing::HasSubstr("VELLOMAR.DAT"));
  EXPECT_THAT(cfg, ::testing::Not(::testing::HasSubstr("WIDE.DAT")));
}

}  // namespace
}  // namespace vellomar::testing
