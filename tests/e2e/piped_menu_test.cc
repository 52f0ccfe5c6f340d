// The letter menu and the commands behind the start-up waits scripted through a pipe: each
// byte is a key, and no wait throws away the keys meant for the waits after it.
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
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

// Bounds a run whose script went astray: a menu waiting on a key it lost would otherwise
// end the test only at the keyboard timeout; timeout's 124 then fails the test.
constexpr const char* kNoHang = "timeout 30 ";

class PipedMenu : public ::testing::Test {
 protected:
  TempDir dir;

  void SetUp() override {
    // A first run writes the default configuration, so the runs of the tests start plainly.
    (void)run_program(dir.path(), "vellomar", {"CLS"}, "", "", kNoHang);
    ASSERT_TRUE(std::filesystem::exists(dir.file("VELLOMAR.CFG")));
  }

  ProgramRun run(const std::vector<std::string>& args, const std::string& keys) {
    return run_program(dir.path(), "vellomar", args, keys, "", kNoHang);
  }
  static ECHO record(const char* tag, const char* group, const char* title, const char* description) {
    ECHO e;
    e.version = 3;
    e.areatag.assign(tag);
    e.group.assign(group);
    e.ShortDesc.assign(title);
    e.LongDesc.assign(description);
    return e;
  }
  void write_records(const std::vector<ECHO>& echoes) {
    const std::string bytes = testing::database_bytes(echoes);
    std::ofstream(dir.file("VELLOMAR.DAT"), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(PipedMenu, FindsListsAndQuitsFromAScript) {
  write_records({record("ALPHA", "COOK", "Cooking talk", "Recipes and kitchen tales"),
                 record("BETA", "", "Beta talk", "")});
  const std::string keys = std::string("x") +  // the timed pause at the start
                           "f" "beta\r" "x" +    // find BETA: its long entry, then any key
                           "s" "x" +             // the short list, then any key
                           "l" "x" +             // the long list, then any key
                           "q";
  const ProgramRun r = run({}, keys);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // Once at the start, then skipped: a key was pressed at it.
  EXPECT_EQ(count(r.out, " - any key - "), 1u + 3u) << r.out;
  EXPECT_EQ(count(r.out, "Option:  "), 4u) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  F\nEnter areatag to find : beta")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nBETA                \n     Beta talk")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n          No Description given")) << r.out;
  const std::string short_lines = "\nALPHA               (COOK) Cooking talk\nBETA                Beta talk";
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  S" + short_lines)) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  L")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n          Recipes and kitchen tales")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  Q")) << r.out;
}

TEST_F(PipedMenu, AnEchoNotFoundSaysSoAndTheMenuGoesOn) {
  write_records({record("ALPHA", "", "Cooking talk", "")});
  const ProgramRun r = run({}, std::string("x") + "e" "nosuch\r" "x" "q");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Enter areatag to find : nosuch")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Can't find area; get short list and retry\n")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  Q")) << r.out;
}

TEST_F(PipedMenu, ClosedInputEndsTheMenuWithoutHanging) {
  write_records({record("ALPHA", "", "Cooking talk", "")});
  const ProgramRun r = run({}, "x");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  ")) << r.out;
}

// An empty database stops for a key before the command; the keys behind it are the
// command's own. ADD then stores the echo the script typed.
TEST_F(PipedMenu, ACommandAfterTheEmptyDatabasePauseGetsItsKeys) {
  write_records({});
  const std::string keys = std::string("x") +                     // "No entries in selected database"
                           "piped\r" "Piped echo\r" "Pat Mod\r" "2:250/7\r" "pat@example.org\r"
                           "\r"                                    // no co-moderator
                           "\r"                                    // no description
                           "12\r" "FidoNet\r" "World\r"
                           "n" "n";                                // no edit, no notification
  const ProgramRun r = run({"ADD"}, keys);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("No entries in selected database")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nEnter areatag    : ")) << r.out;
  const std::string bytes = read("VELLOMAR.DAT");
  ASSERT_EQ(bytes.size(), kEchoSize) << r.out;
  ECHO stored;
  ASSERT_TRUE(read_echo_record(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), kEchoSize), stored));
  EXPECT_EQ(stored.areatag.str(), "PIPED");
  EXPECT_EQ(stored.ShortDesc.str(), "Piped echo");
  EXPECT_EQ(stored.Mod[0].name.str(), "Pat Mod");
  EXPECT_EQ(stored.Mod[0].net, 250);
  EXPECT_EQ(stored.Mod[0].node, 7);
  EXPECT_EQ(stored.Mod[0].email.str(), "pat@example.org");
  EXPECT_EQ(stored.traffic, 12u);
  EXPECT_EQ(stored.OrigNetw.str(), "FidoNet");
  EXPECT_EQ(stored.distribution.str(), "World");
}

// The letter menu on an empty database: the database's wait, then the timed pause, each
// take one key; the menu gets the rest.
TEST_F(PipedMenu, TheLetterMenuAfterTheEmptyDatabasePause) {
  write_records({});
  const ProgramRun r = run({}, std::string("x") + "y" + "s" "x" + "q");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  S")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Option:  Q")) << r.out;
}

}  // namespace
}  // namespace vellomar::testing
