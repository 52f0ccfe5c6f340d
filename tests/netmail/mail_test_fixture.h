#pragma once
// A keeper folder for the netmail tests: configuration, logs, a database of the test's
// echoes, a MAIL and a RCVD folder, and stored messages written as a mailer leaves them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/database.h"
#include "core/echo_record.h"
#include "netmail/mail_processing.h"
#include "core/message_header.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar::testing {

// Notes each follow-up action with the tag of the echo it acted on.
class RecordingFollowUps final : public FollowUpActions {
 public:
  void announce(Context& ctx) override { note("announce", ctx); }
  void notify(Context& ctx) override { note("notify", ctx); }
  void forward(Context& ctx) override { note("forward", ctx); }
  void submit_rules(Context& ctx) override { note("rules", ctx); }
  std::vector<std::string> calls;

 private:
  void note(const char* what, Context& ctx) { calls.push_back(std::string(what) + ":" + ctx.current_echo.areatag.str()); }
};

inline ECHO stored_echo(std::string_view tag, std::string_view password, const NODE& messenger) {
  ECHO e{};
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign("Stored title");
  e.password.assign(password);
  e.Mod[0] = messenger;
  e.Msgr = messenger;
  e.creation = date{2001, 3, 2};
  e.update = date{2002, 5, 4};
  e.ActiveStatus = kStatusActive;
  return e;
}

// An incoming message as a mailer stores it: the 190 header bytes, the text, a NUL.
struct Incoming {
  std::string to = "Echolist";
  std::string from = "Ann Moderator";
  std::string subject = "Moderator Update";
  int dest_net = 8101, dest_node = 999;
  int orig_net = 250, orig_node = 100;
  std::string text;
  bool terminated = true;

  std::string bytes() const {
    MessageHeader h;
    h.from_name.assign(from);
    h.to_name.assign(to);
    h.subject.assign(subject);
    h.date_text.assign("21 Dec 26  09:15:00");
    h.dest_net = static_cast<std::uint16_t>(dest_net);
    h.dest_node = static_cast<std::uint16_t>(dest_node);
    h.orig_net = static_cast<std::uint16_t>(orig_net);
    h.orig_node = static_cast<std::uint16_t>(orig_node);
    h.attribute = 0x0001;
    const std::vector<std::uint8_t> head = write_message_header(h);
    std::string out(head.begin(), head.end());
    out += text;
    if (terminated) out.push_back('\0');
    return out;
  }
};

inline MessageHeader header_of(const std::string& file) {
  MessageHeader h;
  EXPECT_GE(file.size(), kMessageHeaderSize);
  if (file.size() >= kMessageHeaderSize) {
    EXPECT_TRUE(read_message_header(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), kMessageHeaderSize), h));
  }
  return h;
}

class MailTest : public ::testing::Test {
 protected:
  static constexpr const char* kDatabase = "VELLOMAR.DAT";
  static constexpr const char* kLog = "VELLOMAR.LOG";

  void SetUp() override {
    Context& c = ctx();
    c.follow_up = &actions;
    c.cfg.ListKeeper = node_of("Echo Keeper", 8, 8101, 999);
    c.cfg.mailpath.assign("MAIL\\");
    c.cfg.rcvdpath.assign("RCVD\\");
    c.cfg.logfile.assign(kLog);
    c.cfg.defbit = kDefSendReply;
    ASSERT_TRUE(c.fs.make_directory("MAIL").ok());
    ASSERT_TRUE(c.fs.make_directory("RCVD").ok());
    ASSERT_EQ(open_activity_log(c), 0);
    ASSERT_EQ(open_error_log(c), 0);
    database({});
  }
  Context& ctx() { return *t.ctx; }

  void database(std::initializer_list<ECHO> records) {
    std::string bytes = testing::database_bytes(records);
    t.write(kDatabase, bytes);
    ASSERT_EQ(open_database(ctx(), kDatabase), 0);
    ASSERT_EQ(build_tag_index(ctx()), 0);
  }
  std::vector<ECHO> records() {
    const std::string bytes = t.read(kDatabase);
    std::vector<ECHO> out = testing::database_records(bytes);
    return out;
  }
  // Counters as start-up sets them, then the run over mailpath.
  OrEnd<int> run_msgs() {
    (void)highmail(ctx().fs, ctx().cfg, ctx().screen, netmail);
    (void)highrcvd(ctx().fs, ctx().cfg, ctx().screen, netmail);
    t.terminal.output.clear();
    return process_mail(ctx(), netmail, std::nullopt);
  }
  // The same run over another file system (one that fails where the test says), in a
  // context of its own with the fixture's configuration, logs and database.
  OrEnd<int> run_msgs_over(FileSystem& fs, NetmailState& writer) {
    Context run_ctx(fs, t.clock, t.terminal, t.runner);
    run_ctx.cfg = ctx().cfg;
    EXPECT_EQ(open_activity_log(run_ctx), 0);
    EXPECT_EQ(open_error_log(run_ctx), 0);
    EXPECT_EQ(open_database(run_ctx, kDatabase), 0);
    EXPECT_EQ(build_tag_index(run_ctx), 0);
    (void)highmail(run_ctx.fs, run_ctx.cfg, run_ctx.screen, writer);
    (void)highrcvd(run_ctx.fs, run_ctx.cfg, run_ctx.screen, writer);
    t.terminal.output.clear();
    return process_mail(run_ctx, writer, std::nullopt);
  }
  // The names in a folder, sorted.
  std::vector<std::string> names(const std::string& folder) {
    std::vector<DirEntry> found;
    EXPECT_TRUE(ctx().fs.find(folder + "\\*.*", found).ok());
    std::vector<std::string> out;
    for (const DirEntry& e : found) out.push_back(e.name);
    return out;
  }
  bool printed(std::string_view text) const { return t.terminal.output.find(text) != std::string::npos; }
  std::string log() const { return t.read(kLog); }
  std::string error_log() const { return t.read("ERROR.LOG"); }

  TestContext t;  // 22 December 2026, 10:30:00
  RecordingFollowUps actions;
  NetmailState netmail;
};

}  // namespace vellomar::testing
