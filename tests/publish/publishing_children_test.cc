// The keeper's archive and hatch commands run as real child processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "platform/process_runner.h"
#include "publish/echolist_publishing.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::TestContext;

// Runs publish_echolist and publish_uplink against a temporary folder holding a one-record
// database, with the POSIX process runner starting real child processes. What a child did is
// judged from the marker files it leaves, and what the publisher made of it from the return value
// and the captured terminal text. Each test sets its environment variable and commands first,
// because both must be in place when the publish call starts the child.
class ChildCommands : public ::testing::Test {
 protected:
  ChildCommands() : runner(make_posix_process_runner(nullptr)), ctx(*tc.fs, tc.clock, tc.terminal, *runner) {
    ECHO e;
    e.version = kRecordVersion;
    e.areatag.assign("TAG");
    e.update = {2026, 1, 12};
    tc.write("VELLOMAR.DAT", testing::echo_image(e));
    // An ASSERT_ macro returns from its function and so cannot be used in a constructor; a failure
    // here is recorded, but the test body still runs.
    EXPECT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
    ctx.cfg.listfile.assign("ECHOLIST.TXT");
    ctx.cfg.uplinkfile.assign("UPLINK.LST");
    ctx.cfg.PurgePeriod = 180;
  }
  // A shell command that leaves `name` in the test's folder.
  std::string touch(const std::string& name) { return "touch '" + tc.dir.file(name) + "'"; }

  // Members are initialised in declaration order, and ctx is built from tc and *runner, so both
  // must stay declared above it.
  TestContext tc;
  std::unique_ptr<ProcessRunner> runner;
  Context ctx;
  NetmailState frames;
};

TEST_F(ChildCommands, ArchiveThenHatchThroughTheShell) {
  ScopedEnv comspec("COMSPEC", nullptr);
  // The list is complete and in place when the archiver sees it.
  const std::string archive = "cd '" + tc.dir.path() + "' && test -s ECHOLIST.TXT && touch archived";
  // The temporary folder's path is part of the command, so its length varies between machines; 79
  // characters is the most accepted here.
  ASSERT_LT(archive.size(), 80u);
  ctx.cfg.list_archivecmd.assign(archive.c_str());
  ctx.cfg.list_hatchcmd.assign(touch("hatched").c_str());
  ASSERT_EQ(publish_echolist(ctx, frames), 0);
  // The && chain reaches touch only if test -s found a non-empty list, so this marker also proves
  // the list was written first.
  EXPECT_TRUE(tc.exists("archived"));
  EXPECT_TRUE(tc.exists("hatched"));
  EXPECT_EQ(tc.terminal.errors, "");
}

TEST_F(ChildCommands, AnInterpreterThatCannotStartMeansNoHatch) {
  ScopedEnv comspec("COMSPEC", "/nonexistent/interpreter");
  ctx.cfg.list_archivecmd.assign("archive");
  ctx.cfg.list_hatchcmd.assign(touch("hatched").c_str());
  // A command that cannot be started gives 1 and ends the run before hatching, unlike one that
  // starts and then exits with a non-zero status.
  EXPECT_EQ(publish_echolist(ctx, frames), 1);
  EXPECT_FALSE(tc.exists("hatched"));
  EXPECT_EQ(tc.terminal.errors, " error in archive command: No such file or directory\n");
}

TEST_F(ChildCommands, EmptyArchiveCommandIsSkippedSilently) {
  ScopedEnv comspec("COMSPEC", "");  // empty: the shell
  ctx.cfg.list_hatchcmd.assign(touch("hatched").c_str());
  ASSERT_EQ(publish_echolist(ctx, frames), 0);
  EXPECT_TRUE(tc.exists("hatched"));
  EXPECT_EQ(tc.terminal.errors, "");
}

TEST_F(ChildCommands, AFailingCommandIsNotAnError) {
  ScopedEnv comspec("COMSPEC", nullptr);
  ctx.cfg.list_archivecmd.assign("exit 3");
  ctx.cfg.list_hatchcmd.assign(touch("hatched").c_str());
  ASSERT_EQ(publish_echolist(ctx, frames), 0);  // the command's own status is not examined
  EXPECT_TRUE(tc.exists("hatched"));
}

TEST_F(ChildCommands, UplinkHatchProgramFoundAlongPath) {
  TempDir bin;
  const std::string marker = tc.dir.file("uplink-hatched");
  {
    // The inner block closes the stream, so the script is fully written and no longer open for
    // writing when it is executed.
    std::ofstream script(bin.file("hatchuplink"));
    script << "#!/bin/sh\n[ $# -eq 0 ] && touch '" << marker << "'\n";
  }
  std::filesystem::permissions(bin.file("hatchuplink"), std::filesystem::perms::owner_all);
  // The script itself calls touch, so the system folders must stay on the path behind the test's
  // own.
  const std::string path = bin.path() + ":/usr/bin:/bin";
  ScopedEnv env("PATH", path.c_str());
  ctx.cfg.upl_hatchcmd.assign("hatchuplink");
  ASSERT_EQ(publish_uplink(ctx), 0);
  EXPECT_TRUE(std::filesystem::exists(marker));  // started, and with no arguments
}

TEST_F(ChildCommands, MissingHatchProgramLeavesTheListsInPlace) {
  ScopedEnv env("PATH", "/nonexistent");
  ctx.cfg.upl_hatchcmd.assign("no-such-hatch-program");
  // A hatch program that fails to start still gives 0, whereas an archiver that fails to start
  // gives 1.
  EXPECT_EQ(publish_uplink(ctx), 0);
  EXPECT_TRUE(tc.exists("UPLINK.LST"));
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("(no-such-hatch-program)"));
  // Not passed off as hatched: the start failure is told with the system's reason.
  EXPECT_EQ(tc.terminal.errors, " error in hatch command: No such file or directory\n");
}

}  // namespace
}  // namespace vellomar
