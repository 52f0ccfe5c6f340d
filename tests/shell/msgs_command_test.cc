// MSGS and -m from the command line: the folder word, and the end of the run when the
// database cannot be written (its texts are written by the program's entry, see the e2e test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/logs.h"
#include "core/message_header.h"
#include "shell/command_table.h"
#include "shell/short_options.h"
#include "shell/command_line.h"
#include "tests/netmail/mail_test_fixture.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/command_lines.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::command_line;
using testing::TestContext;

// The bytes of one .MSG file: a header written by write_message_header, then a body whose lines
// end in a carriage return. The destination 8101/999 is the net and node that SetUp gives the list
// keeper, so the two have to change together.
std::string update_message(const char* tag) {
  MessageHeader h;
  h.from_name.assign("Ann Moderator");
  h.to_name.assign("ECHOLIST");
  h.subject.assign("MODERATOR UPDATE");
  h.dest_net = 8101;
  h.dest_node = 999;
  h.orig_net = 250;
  h.orig_node = 100;
  const std::vector<std::uint8_t> head = write_message_header(h);
  // The NUL is added as a character of its own, since appending a string literal stops before its
  // terminator.
  return std::string(head.begin(), head.end()) + "TAG " + tag + "\rTITLE Something\rMOD Ann, 2:250/100\r" + '\0';
}

class MsgsCommand : public ::testing::Test {
 protected:
  // The names and paths come first because the logs are opened from the configuration, and the
  // index is built last because it needs the open database. An ASSERT that fails here keeps the
  // test body from running.
  void SetUp() override {
    Context& c = *t.ctx;
    c.cfg.ListKeeper.name.assign("Echo Keeper");
    c.cfg.ListKeeper.zone = 8;
    c.cfg.ListKeeper.net = 8101;
    c.cfg.ListKeeper.node = 999;
    c.cfg.mailpath.assign("MAIL\\");
    c.cfg.rcvdpath.assign("RCVD\\");
    c.cfg.logfile.assign("VELLOMAR.LOG");
    ASSERT_EQ(open_activity_log(c), 0);
    ASSERT_EQ(open_error_log(c), 0);
    ASSERT_EQ(open_database(c, "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(c), 0);
  }
  TestContext t;
};

// Both folders hold a valid update, and MAIL is the configured mailpath, so a command that ignored
// its word would take the wrong message. find_echo returns 0 for a tag it finds.
TEST_F(MsgsCommand, TheWordAfterMsgsNamesTheFolder) {
  t.write("OTHER/3.MSG", update_message("FROMOTHER"));
  t.write("MAIL/3.MSG", update_message("FROMMAIL"));
  EXPECT_TRUE(verbose_dispatch(*t.ctx, command_line({"msgs", "OTHER"})) == 0);
  EXPECT_FALSE(t.exists("OTHER/3.MSG"));
  EXPECT_TRUE(t.exists("MAIL/3.MSG"));
  EXPECT_EQ(find_echo(*t.ctx, "FROMOTHER"), 0);
  EXPECT_NE(find_echo(*t.ctx, "FROMMAIL"), 0);
}

TEST_F(MsgsCommand, ADatabaseThatCannotBeWrittenEndsTheRunWith13AndNoLaterOptionRuns) {
  // The database can be read, not written: the disk is full.
  testing::FaultFileSystem no_writes(*t.fs);
  no_writes.full_after("VELLOMAR.DAT", 0);
  // SetUp opened the database through the plain file system, so it has to be switched to the
  // faulty one before the limit can apply.
  ASSERT_TRUE(t.ctx->db.switch_to(no_writes, "VELLOMAR.DAT").ok());
  const std::string message = update_message("NEWECHO");
  t.write("MAIL/3.MSG", message);
  MaybeEnd ran = run_short_options(*t.ctx, command_line({"-ms"}));
  ASSERT_TRUE(ran.ended());
  EXPECT_EQ(ran.ending().code(), 13);
  EXPECT_EQ(t.read("MAIL/3.MSG"), message) << "the message stays for the next run";
  const std::string log = t.read("VELLOMAR.LOG");
  EXPECT_THAT(log, ::testing::HasSubstr("Executing command line options m"));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Executing command line options s"))) << "-s must not run after the fatal end";
}

}  // namespace
}  // namespace vellomar
