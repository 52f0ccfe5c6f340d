// Which commands start with the tag index left to their pass over the file, and what a whole
// run of one reads and returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/echo_record.h"
#include "shell/command_table.h"
#include "shell/startup.h"
#include "tests/support/command_lines.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/records.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::command_line;
using testing::database_bytes;
using testing::FaultFileSystem;
using testing::TestContext;

TEST(StartupIndex, OnlyListsAndPublicationsLeaveTheIndexToTheirPass) {
  struct Case {
    std::vector<std::string> words;
    bool deferred;
  };
  const Case cases[] = {
      {{"LIST"}, true},          {{"list", "LONG"}, true},   {{"LISTX"}, true},
      {{"PUBLISH", "HTML"}, true}, {{"publish"}, true},      {{"DISPLAY", "A"}, false},
      {{"-fA"}, false},          {{"SORT"}, false},          {{"PACK"}, false},
      {{"BATCH", "X"}, false},   {{}, false},                {{"LIS"}, false},
  };
  for (const Case& c : cases) {
    const std::string line = c.words.empty() ? "(menu)" : c.words[0];
    EXPECT_EQ(runs_a_pass_over_the_database(command_line(c.words)), c.deferred) << line;
  }
}

class WholeRun : public ::testing::Test {
 protected:
  WholeRun() {
    for (int i = 0; i < 300; ++i) {
      ECHO e;
      e.version = 3;
      e.areatag.assign(("ECHO_" + std::to_string(i)).c_str());
      e.ShortDesc.assign("An echo");
      echoes_.push_back(e);
    }
    bytes_ = database_bytes(echoes_);
    tc_.write("VELLOMAR.DAT", bytes_);
  }
  int run(FaultFileSystem& fs, std::vector<std::string> words) {
    Context ctx(fs, tc_.clock, tc_.terminal, tc_.runner);
    std::vector<const char*> argv = {"vellomar"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    return run_vellomar(ctx, static_cast<int>(argv.size()), argv.data());
  }

  TestContext tc_;
  std::vector<ECHO> echoes_;
  std::string bytes_;
};

TEST_F(WholeRun, AListReadsTheDatabaseOnce) {
  for (const char* layout : {"SHORT", "LONG"}) {
    SCOPED_TRACE(layout);
    FaultFileSystem fs(*tc_.fs);
    tc_.terminal.output.clear();
    ASSERT_EQ(run(fs, {"LIST", layout}), 0);
    EXPECT_THAT(tc_.terminal.output, ::testing::HasSubstr("ECHO_299"));
    // Start-up reads the first record for its version and loads the last one; the rest is
    // the pass, which gathers the tags as it goes.
    EXPECT_LE(fs.bytes_read("VELLOMAR.DAT"), bytes_.size() + 2 * kEchoSize);
  }
}

// A record that cannot be read ends the run as a failed index build at start-up does, with
// code 1, though the list got as far as the record before it.
TEST_F(WholeRun, ARecordThatCannotBeReadEndsTheRunWithCodeOne) {
  FaultFileSystem fs(*tc_.fs);
  fs.bad_spot("VELLOMAR.DAT", 200 * static_cast<std::int64_t>(kEchoSize) + 40);
  EXPECT_EQ(run(fs, {"LIST"}), 1);
  EXPECT_THAT(tc_.terminal.output, ::testing::HasSubstr("ECHO_199"));
  EXPECT_THAT(tc_.terminal.output, ::testing::Not(::testing::HasSubstr("ECHO_200")));

  FaultFileSystem at_start(*tc_.fs);
  at_start.bad_spot("VELLOMAR.DAT", 200 * static_cast<std::int64_t>(kEchoSize) + 40);
  EXPECT_EQ(run(at_start, {"DISPLAY", "ECHO_1"}), 1) << "a command that builds the index first";
}

}  // namespace
}  // namespace vellomar
