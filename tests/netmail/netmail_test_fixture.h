/*
 * Gives each test a configured keeper whose mail goes to a test folder. Construction fills the
 * configuration, makes the folders and opens the log; a test then calls database() to store its
 * echoes, runs the code under test, and reads back messages, log, console or records. One
 * NetmailState lives as long as the test, so message numbers carry on from call to call.
 */
#pragma once
// A keeper's folder for the outgoing-mail tests: configuration, a database of given echoes,
// the mail and secure folders, the activity log, and readers for what was written.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/logs.h"
#include "core/message_header.h"
#include "output/netmail_writer.h"
#include "tests/support/echo_samples.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar::testing {

inline ECHO sample_echo(const char* tag, const NODE& mod0, const NODE& msgr = NODE{}) {
  ECHO e;
  e.version = 3;
  e.areatag.assign(tag);
  e.ShortDesc.assign("Talk about it");
  e.Mod[0] = mod0;
  e.Msgr = msgr;
  // The fields run year, day, month: this is 22 December 2026.
  e.update = date{2026, 22, 12};
  e.creation = e.update;
  return e;
}

class MailFixture : public ::testing::Test {
 protected:
  explicit MailFixture(std::string_view keys = {}) : t(keys) {
    CFG& c = cfg();
    c.version = 3;
    c.ListKeeper = node_of("Echo Keeper", 2, 250, 1, 0, "", "");
    c.SubmitFrom = node_of("List Robot", 2, 250, 1, 0, "", "");
    c.OtherListKeeper = node_of("Outside Keeper", 1, 100, 200, 0, "", "");
    c.AnnounceFrom.assign("Echo Announcer");
    c.mailpath.assign("MAIL\\");
    c.rcvdpath.assign("RCVD\\");
    c.secure.assign("SECURE\\");
    c.ann_areatag.assign("ECHO.NEWS");
    c.originline.assign("The Desk");
    c.logfile.assign("VELLOMAR.LOG");
    c.MaxWarnings = 3;
    c.WarnPeriod = 90;
    (void)t.fs->make_directory("MAIL");
    (void)t.fs->make_directory("SECURE");
    // The log name must be configured before this call. EXPECT is used because ASSERT returns from
    // the function, which a constructor does not allow.
    EXPECT_EQ(open_activity_log(ctx()), 0);
  }

  Context& ctx() { return *t.ctx; }
  CFG& cfg() { return t.ctx->cfg; }

  void database(const std::vector<ECHO>& echoes) {
    std::string bytes = testing::database_bytes(echoes);
    t.write("VELLOMAR.DAT", bytes);
    ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(ctx()), 0);
    // Drops whatever opening and indexing printed, so tests can compare the whole console text.
    t.terminal.output.clear();
  }
  // Reads the record from the file and not from the context, so it shows what was really saved.
  ECHO stored(std::size_t n) const {
    return testing::database_record(t.read("VELLOMAR.DAT"), n);
  }

  std::string message(int n) const { return t.read("MAIL/" + std::to_string(n) + ".msg"); }
  bool has_message(int n) const { return t.exists("MAIL/" + std::to_string(n) + ".msg"); }
  static MessageHeader header_of(const std::string& bytes) {
    MessageHeader h;
    EXPECT_GE(bytes.size(), kMessageHeaderSize);
    if (bytes.size() >= kMessageHeaderSize) {
      EXPECT_TRUE(read_message_header(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), kMessageHeaderSize), h));
    }
    return h;
  }
  std::string log() const { return t.read("VELLOMAR.LOG"); }
  std::string& console() { return t.terminal.output; }

  TestContext t;
  NetmailState netmail;
};

}  // namespace vellomar::testing
