// The short options and the verbose words that do the same thing run the same handlers: the
// same text on the screen and the same change to the database, and each keeps the pause it
// always had (the options the timed one, EDIT its plain wait).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "shell/command_line.h"
#include "shell/command_table.h"
#include "shell/short_options.h"
#include "tests/support/records.h"
#include "tests/support/command_lines.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::TestContext;

ECHO stored(const char* tag, const char* title) {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign(title);
  e.ActiveStatus = kStatusActive;
  e.update = date{2026, 12, 1};
  return e;
}

// A keeper folder with two echoes; the keys answer any question the command asks.
struct Keeper {
  explicit Keeper(const std::string& keys) : t(keys) {
    t.write("VELLOMAR.DAT", testing::database_bytes({stored("ALPHA", "First"), stored("BETA", "Second")}));
    EXPECT_EQ(open_database(*t.ctx, "VELLOMAR.DAT"), 0);
    EXPECT_EQ(build_tag_index(*t.ctx), 0);
    t.terminal.output.clear();
  }
  std::string option(const std::vector<std::string>& w) {
    EXPECT_FALSE(run_short_options(*t.ctx, testing::command_line(w)).ended());
    return t.terminal.output;
  }
  std::string verbose(const std::vector<std::string>& w) {
    EXPECT_FALSE(verbose_dispatch(*t.ctx, testing::command_line(w)).ended());
    return t.terminal.output;
  }
  TestContext t;
};

constexpr const char* kPause = "\n - any key - ";

TEST(SharedHandlers, OptionAndWordShowTheSameListing) {
  struct Case {
    std::vector<std::string> option, verbose;
    std::string after_option;  // what the option adds behind the shared listing
  };
  const Case cases[] = {
      {{"-s"}, {"LIST", "SHORT"}, ""},
      {{"-s"}, {"LIST"}, ""},
      {{"-l"}, {"LIST", "LONG"}, kPause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verbose.size() > 1 ? c.verbose[1] : c.verbose[0]);
    const std::string listed = Keeper("x").verbose(c.verbose);
    EXPECT_THAT(listed, ::testing::HasSubstr("ALPHA"));
    EXPECT_THAT(listed, ::testing::HasSubstr("BETA"));
    EXPECT_EQ(Keeper("x").option(c.option), listed + c.after_option);
  }
}

TEST(SharedHandlers, EditNotFoundSaysSoWithItsOwnPause) {
  // EDIT with no tag looks for an empty tag; -e gives no tag at all.
  EXPECT_EQ(Keeper("x").verbose({"EDIT"}), std::string("Can't find area ; get short list and retry\n") + kPause);
  EXPECT_EQ(Keeper("x").verbose({"EDIT", "NOSUCH"}),
            std::string("Can't find area NOSUCH; get short list and retry\n") + kPause);
  EXPECT_EQ(Keeper("x").option({"-e"}), std::string("Can't find area; get short list and retry\n") + kPause);
}

TEST(SharedHandlers, DropByOptionAndByWordDropTheSameEcho) {
  Keeper by_option("yy\r\r"), by_word("yy\r\r");
  by_option.option({"-dBETA"});
  by_word.verbose({"DROP", "BETA"});
  EXPECT_EQ(by_option.t.terminal.output, by_word.t.terminal.output);
  const std::vector<ECHO> a = testing::database_records(by_option.t.read("VELLOMAR.DAT"));
  const std::vector<ECHO> b = testing::database_records(by_word.t.read("VELLOMAR.DAT"));
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[1].ActiveStatus, kStatusDeleted);
  EXPECT_EQ(a[0].ActiveStatus, kStatusActive);
}

}  // namespace
}  // namespace vellomar
