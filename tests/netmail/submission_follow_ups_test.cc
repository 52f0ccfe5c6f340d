// What a processed submission sends besides its reply, as a mailer and a tosser find it:
// the announcement in the packet, the notifications to the moderators and the listing
// forwarded to the outside keeper, in their order and byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/group_database.h"
#include "core/config_record.h"
#include "netmail/submission_processing.h"
#include "tests/netmail/mail_test_fixture.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::Incoming;
using testing::MailTest;
using testing::node_of;
using testing::stored_echo;

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Packs the low 16 bits of v with the low byte first, whatever the byte order of the host: 8101 is
// 0x1FA5 and becomes A5 1F. Bits above the sixteenth are dropped.
std::string le16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// The keeper's control lines to `to` ("2:250/100") with the MSGID serial taken at second
// `second` of 10:30 on Tuesday 22 December 2026.
std::string control_lines(const std::string& to, int second) {
  // The second is padded to two digits, so 2 gives 0230102b. The rest is fixed text, which ties
  // the expected messages to one minute of the test clock.
  const std::string serial = (second < 10 ? "0" : "") + std::to_string(second) + "30102b";
  return "\x01INTL " + to + " 8:8101/999\r\n\x01MSGID: 8:8101/999 " + serial + "\r\n\x01PID: Vellomar 3.48\r";
}
// The s suffix makes this a std::string, so that + appends a zero byte; on a plain literal the
// first + would be pointer arithmetic. Both zero bytes belong to the stored message, so the byte
// comparisons cover its end too.
const std::string kTear = "\r--- Vellomar 3.48\r"s + '\0' + '\0';

// FOO as it stands after the update below: the long layout, CR LF line ends.
std::string foo_long_entry(const std::string& title, const char* status) {
  // Empty fields stand as spaces to their full width, so lost padding breaks the comparison. A
  // title of 13 characters is followed by 57 spaces. It may not exceed 70, because the unsigned
  // subtraction would wrap to a huge count. The status comes in already padded to eight
  // characters. The entry has no closing line end, so callers add one, and its last line is fixed,
  // so it fits only a change sent by the first moderator on the test date.
  return "\r\nFOO" + spaces(17) +                                                    //
         "\r\n     " + title + spaces(70 - title.size()) +                           //
         "\r\n          No Description given" +                                     //
         "\r\n          Status: " + status +                                        //
         "\r\n     Origin:       " + spaces(30) + "    Group: " + spaces(5) +         //
         "\r\n     Distribution: " + spaces(55) +                                   //
         "\r\n     Gateways:     " + spaces(55) +                                   //
         "\r\n     Language:     " + spaces(25) +                                   //
         "\r\n     # Nodes: N/A          Volume: N/A          Rules: " + spaces(14) +  //
         "\r\n     Flags:" +                                                        //
         "\r\n     Notes: " + spaces(60) + "   " +                                  //
         "\r\n     Moderators:   Ann Moderator, 2:250/100" +                        //
         "\r\n                   Bob Comod, 2:250/101" +                            //
         "\r\n     Last changed: 22-Dec-2026 by Ann Moderator, 2:250/100";
}

// The keeper's packet as the tosser finds it: the packet header written at 10:30:00 UTC,
// then one packed message of `subject` in ECHO.NEWS with `body`, then the terminator.
std::string announcement_packet(const std::string& subject, const std::string& body) {
  // The header comes to 58 bytes. 126 is the year counted from 1900 and 11 is December counted
  // from 0; day, hour, minute and second follow. The two-byte literal needs its s suffix, or the
  // string would stop before its zero byte and shift everything after it.
  const std::string head = le16(999) + le16(999) + le16(126) + le16(11) + le16(22) + le16(10) + le16(30) + le16(0) +
                           le16(0) + le16(2) + le16(8101) + le16(8101) + "\x7B\x00"s + std::string(8, '\0') +
                           le16(8) + le16(8) + std::string(8, '\0') + le16(8) + le16(8) + le16(0) + le16(0) +
                           std::string(4, '\0');
  // Fourteen bytes stand before the date. The net and node appear twice with the same values,
  // because the packet goes from the keeper's node to that same node.
  const std::string packed = le16(2) + le16(999) + le16(999) + le16(8101) + le16(8101) + le16(100) + le16(0);
  // Date, addressee, sender and subject each end with their own zero byte. Of the three zeros at
  // the close, the first ends the text and the other two end the packet. The MSGID serial is fixed
  // at second 1, so this fits only a run in which the announcement is the first thing to go out.
  return head + packed + "22 Dec 26  10:30:08\0"s + "All\0"s + "Echo Announcer\0"s + subject + '\0' +
         "AREA:ECHO.NEWS\r\n" + "\x01MSGID: 8:8101/999 0130102b\r\n\x01PID: Vellomar 3.48\r" + body +
         "\r--- Vellomar 3.48\r * Origin: The Desk (8:8101/999.0)\rSEEN-BY: 8101/999\r\x01PATH: 8101/999" + '\0' +
         '\0' + '\0';
}

// Starts the tests with the follow-ups switched on and one echo with two moderators, so a test
// that expects something to be left out must switch it off or show the rule that stops it. A test
// puts a form in with send(), runs the folder, then reads the messages by number and the packet by
// its fixed name.
class SubmissionFollowUps : public MailTest {
 protected:
  // The base SetUp runs first, so that nothing it prepares can overwrite the settings made here.
  void SetUp() override {
    MailTest::SetUp();
    CFG& c = ctx().cfg;
    c.defbit = kDefSendReply | kDefAnnounceNew | kDefAnnounceUpdates | kDefAnnounceDeletions | kDefForward;
    c.otherbit = kOtherNotifyAll;
    // The forwarded listing gets a sender name of its own, different from the one on replies and
    // notifications, so the header checks can tell which identity was used.
    c.SubmitFrom = node_of("List Robot", 8, 8101, 999);
    c.OtherListKeeper = node_of("Outside Keeper", 1, 100, 200);
    c.AnnounceFrom.assign("Echo Announcer");
    c.secure.assign("SECURE\\");
    c.ann_areatag.assign("ECHO.NEWS");
    c.originline.assign("The Desk");
    // This is the packet folder configured above; it has to exist before a run writes the
    // announcement into it.
    ASSERT_TRUE(ctx().fs.make_directory("SECURE").ok());
    t.write("REPLY.HDR", "Your listing:\r\n");
    t.write("NOTIFY.HDR", "A change to your echo:\r\n");
    t.write("NOTIFY.FTR", "The keeper\r\n");
    t.write("ANNOUNCE.HDR", "News of the echolist\r\n");
    ECHO foo = stored_echo("FOO", "secret", node_of("Ann Moderator", 2, 250, 100));
    // A second moderator gives the notifications two recipients. That is why the forwarded listing
    // is number 5 in the update test: the reply is 2 and the notifications are 3 and 4.
    foo.Mod[1] = node_of("Bob Comod", 2, 250, 101);
    database({foo});
  }
  // A form from Ann at 2:250/100 (or the node given), as 1.MSG.
  void send(const std::string& text, const std::string& subject = "Moderator Update", int zone = 2, int net = 250,
            int node = 100) {
    // Net and node go into both the header and the INTL line, the zone only into the INTL line.
    // The sender's name stays at the default of Incoming, so cases that pass another node vary the
    // address alone.
    Incoming m;
    m.subject = subject;
    m.orig_net = net;
    m.orig_node = node;
    m.text = "\x01INTL 8:8101/999 " + std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node) +
             "\r" + text;
    t.write("MAIL/1.MSG", m.bytes());
  }
  // Messages written by a run have a lower-case extension, while the ones placed by the tests end
  // in .MSG; the folder listings compared below rely on that difference.
  std::string message(int number) { return t.read("MAIL/" + std::to_string(number) + ".msg"); }
  // The packet is named after net and node in hexadecimal: 8101 is 1fa5 and 999 is 03e7.
  std::string packet() { return t.read("SECURE/1fa503e7.PKT"); }
  // The origin is not a parameter because both sender names used here share one address. The
  // number streamed into the checks tells which message failed, since a test calls this for
  // several.
  void expect_header(int number, const char* from, const char* to, const char* subject, int zone, int net, int node) {
    const MessageHeader h = testing::header_of(message(number));
    EXPECT_EQ(h.from_name.view(), from) << number;
    EXPECT_EQ(h.to_name.view(), to) << number;
    EXPECT_EQ(h.subject.view(), subject) << number;
    EXPECT_EQ(h.date_text.view(), "22 Dec 26  10:30:08") << number;
    EXPECT_EQ(h.orig_zone, 8) << number;
    EXPECT_EQ(h.orig_net, 8101) << number;
    EXPECT_EQ(h.orig_node, 999) << number;
    EXPECT_EQ(h.dest_zone, zone) << number;
    EXPECT_EQ(h.dest_net, net) << number;
    EXPECT_EQ(h.dest_node, node) << number;
    // Compared whole and not through a mask, so an extra bit such as Hold fails as well.
    EXPECT_EQ(h.attribute, kAttrLocal) << number;
  }
  // substr throws std::out_of_range when the message is shorter than its header, so a truncated
  // message ends the test here instead of passing for an empty body.
  std::string body(int number) { return message(number).substr(kMessageHeaderSize); }
  // Where on the console a text first shows, to compare the order of what went out.
  std::size_t at(const std::string& text) const {
    // Finds the first occurrence only, so callers pass enough text to be unambiguous. A missing
    // text yields npos, the largest value; as the right-hand side of EXPECT_LT it would satisfy
    // the comparison, and the EXPECT_NE below is what reports it.
    const std::size_t p = t.terminal.output.find(text);
    EXPECT_NE(p, std::string::npos) << text << "\n" << t.terminal.output;
    return p;
  }
};

// What goes out takes one second of the test clock apiece: the announcement second 1, the reply 2,
// the notifications 3 and 4, the forwarded listing 5. The update itself is 1.MSG, so the reply
// gets number 2, and from there on serial and file number coincide.
TEST_F(SubmissionFollowUps, AnUpdateIsAnnouncedAnsweredNotifiedAndForwardedInThatOrder) {
  send("TAG foo\rTITLE Changed title\rPASS secret\r");
  ASSERT_TRUE(run_msgs() == 0);
  // One entry serves the announcement, the reply and both notifications, which shows that they are
  // built from the record after the new title was stored.
  const std::string entry = foo_long_entry("Changed title", "Active  ");

  EXPECT_EQ(packet(), announcement_packet("Update - FOO", "Echolist Announcement ...\r\nNews of the echolist\r\n" +
                                                              entry + "\r\n"));
  expect_header(2, "Echo Keeper", "Ann Moderator", "Echolist reply", 2, 250, 100);
  EXPECT_EQ(body(2), control_lines("2:250/100", 2) + "\r\nMessage received ... Echo updated ...\r\nYour listing:\r\n" +
                         entry + "\r\n" + kTear);
  expect_header(3, "Echo Keeper", "Ann Moderator", "Echo update notification", 2, 250, 100);
  EXPECT_EQ(body(3), control_lines("2:250/100", 3) + "A change to your echo:\r\n" + entry + "\r\nThe keeper\r\n" + kTear);
  expect_header(4, "Echo Keeper", "Bob Comod", "Echo update notification", 2, 250, 101);
  EXPECT_EQ(body(4), control_lines("2:250/101", 4) + "A change to your echo:\r\n" + entry + "\r\nThe keeper\r\n" + kTear);
  expect_header(5, "List Robot", "Outside Keeper", "MODerator UPDate", 1, 100, 200);
  // The listing is forwarded as a form, one keyword to a line, and not as the long entry. It is
  // made from the stored record: the second moderator was not in the form that came in.
  EXPECT_EQ(body(5), control_lines("1:100/200", 5) +
                         "\r\nTAGname FOO"
                         "\r\nTITLe   Changed title"
                         "\r\nMODerator Ann Moderator, 2:250/100"
                         "\r\nModerator Bob Comod, 2:250/101"
                         "\r\nPASSword secret" +
                         kTear);
  EXPECT_EQ(names("MAIL"), (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "5.msg"}))
      << "the messenger is Mod[0] himself and gets nothing more; the update itself is gone";

  // The file numbers already give the order of the messages, but the packet has no number, so the
  // console is used to place the announcement before the reply. The comparisons that follow link
  // the remaining steps.
  EXPECT_LT(at("\n  Creating echolist announcement in AREA: ECHO.NEWS for FOO"),
            at("\n  Replying with message (2.MSG) to Ann Moderator at 2:250/100"));
  EXPECT_LT(at("\n  Replying with message (2.MSG)"), at("\n  Sending notification to all moderators of echo FOO"));
  EXPECT_LT(at("\n  Sending notification to all moderators of echo FOO"),
            at("\n  Sending Echo update notification 3.MSG to Ann Moderator at 2:250/100"));
  EXPECT_LT(at("\n  Sending Echo update notification 4.MSG to Bob Comod at 2:250/101"),
            at("\n  Submitting message (5.MSG) to Outside Keeper at 1:100/200 for area FOO."));
  EXPECT_FALSE(printed("not available yet"));
  const std::string activity = log();
  EXPECT_THAT(activity, ::testing::HasSubstr("Sending notification to all moderators of echo FOO"));
  EXPECT_THAT(activity, ::testing::HasSubstr("Submitting message (5.MSG) to Outside Keeper at 1:100/200 for area FOO."));
}

TEST_F(SubmissionFollowUps, ADeletionIsAnnouncedAsOneAndNotifiedAsOneButNotForwarded) {
  // The form gives no title, so the one in the announcement and the notifications comes from the
  // stored record. Forwarding is still switched on from SetUp, so the absence of 5.msg is the rule
  // for deletions and not the effect of a switch.
  send("TAG foo\rPASS secret\r", "Moderator Deletion");
  ASSERT_TRUE(run_msgs() == 0);
  EXPECT_EQ(packet(), announcement_packet("Deleted - FOO", "Echolist deletion ...\r\nNews of the echolist\r\n"
                                                           "FOO Stored title \r\n   has been deleted from the Vellomar.\r\n"
                                                           "\r\n"));
  EXPECT_TRUE(printed("\nAnnouncing echo deletion for FOO"));
  EXPECT_THAT(body(2), ::testing::HasSubstr("\r\nMessage received ... Echo DELETED ...\r\n"));
  // The record survives its deletion with a changed status, which is why a full entry can still be
  // shown. "Deleted " has one trailing space to reach the same eight characters as "Active  ".
  const std::string entry = foo_long_entry("Stored title", "Deleted ");
  expect_header(3, "Echo Keeper", "Ann Moderator", "Echo deletion notification", 2, 250, 100);
  EXPECT_EQ(body(3), control_lines("2:250/100", 3) + "A change to your echo:\r\n" + entry + "\r\nThe keeper\r\n" + kTear);
  expect_header(4, "Echo Keeper", "Bob Comod", "Echo deletion notification", 2, 250, 101);
  EXPECT_EQ(names("MAIL"), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"})) << "a deletion is never forwarded";
  EXPECT_LT(at("\n  Sending deletion notification to all moderators of echo FOO"),
            at("\n  Sending Echo deletion notification 3.MSG"));
}

TEST_F(SubmissionFollowUps, ANewEchoIsAnnouncedAsAddedAndItsModeratorNotifiedOnce) {
  // The new echo has a single moderator, so one notification goes out and the forwarded listing
  // moves up to number 4. The tag is given in small letters and comes back in capitals.
  send("TAG newecho\rTITLE Brand new\rMOD Ann Moderator, 2:250/100\r");
  ASSERT_TRUE(run_msgs() == 0);
  const std::string bytes = packet();
  // With the s suffix the zero bytes between the fields are part of the text searched for; without
  // it the search would stop at the first one and match on "All" alone.
  EXPECT_THAT(bytes, ::testing::HasSubstr("All\0Echo Announcer\0Added - NEWECHO\0AREA:ECHO.NEWS\r\n"s));
  EXPECT_THAT(body(2), ::testing::HasSubstr("\r\nMessage received ... Echo added ...\r\n"));
  expect_header(3, "Echo Keeper", "Ann Moderator", "Echo update notification", 2, 250, 100);
  expect_header(4, "List Robot", "Outside Keeper", "MODerator UPDate", 1, 100, 200);
  EXPECT_EQ(names("MAIL"), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));
}

// Which of the follow-ups the switches let out, and the forwarding test: only the outside
// keeper's own node (same net and same node, any zone) is not sent its own update back.
TEST_F(SubmissionFollowUps, TheSwitchesAndTheSendersNodeDecideWhatGoesOut) {
  struct Case {
    const char* name;
    std::uint8_t defbit, otherbit;
    int zone, net, node;
    bool packet;
    std::vector<std::string> subjects;  // of the messages after the update, in number order
  };
  // Only updates are sent in this test, so the switches for new and deleted echoes are left out
  // here; a row below sets just those two and expects silence.
  const std::uint8_t all = kDefSendReply | kDefAnnounceUpdates | kDefForward;
  // The forwarding rows leave the reply and the notifications off, so a message found there can
  // only be the forwarded listing. They change one part of the address at a time, against net 100
  // and node 200 of the outside keeper.
  const std::vector<Case> cases = {
      {"everything", all, kOtherNotifyAll, 2, 250, 100, true,
       {"Echolist reply", "Echo update notification", "Echo update notification", "MODerator UPDate"}},
      {"nothing switched on", 0, 0, 2, 250, 100, false, {}},
      {"only the reply", kDefSendReply, 0, 2, 250, 100, false, {"Echolist reply"}},
      {"new listings only are announced", kDefAnnounceNew | kDefAnnounceDeletions, 0, 2, 250, 100, false, {}},
      {"only notifications", 0, kOtherNotifyAll, 2, 250, 100, false,
       {"Echo update notification", "Echo update notification"}},
      {"only the announcement", kDefAnnounceUpdates, 0, 2, 250, 100, true, {}},
      {"from the outside keeper's node", kDefForward, 0, 1, 100, 200, false, {}},
      {"from that node in another zone", kDefForward, 0, 3, 100, 200, false, {}},
      {"same net, another node", kDefForward, 0, 1, 100, 201, false, {"MODerator UPDate"}},
      {"same node, another net", kDefForward, 0, 1, 101, 200, false, {"MODerator UPDate"}},
  };
  // The rows share one fixture. The folders and switches are reset for each row but the database
  // is not, so a form that changed a field would carry over into the rows after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty folder makes the numbering start again at 2, which the collecting loop below
    // depends on. The packet is removed without a check because not every row leaves one.
    for (const std::string& n : names("MAIL")) ASSERT_TRUE(ctx().fs.remove("MAIL\\" + n).ok());
    (void)ctx().fs.remove("SECURE\\1fa503e7.PKT");
    ctx().cfg.defbit = c.defbit;
    ctx().cfg.otherbit = c.otherbit;
    send("TAG foo\rPASS secret\r", "Moderator Update", c.zone, c.net, c.node);
    ASSERT_TRUE(run_msgs() == 0);
    EXPECT_EQ(t.exists("SECURE/1fa503e7.PKT"), c.packet);
    std::vector<std::string> subjects;
    // Collects until the first gap in the numbers. The count of files below then catches what this
    // loop would miss: a message beyond a gap, or the update still lying there as 1.MSG.
    for (int n = 2; t.exists("MAIL/" + std::to_string(n) + ".msg"); ++n) {
      subjects.push_back(testing::header_of(message(n)).subject.str());
    }
    EXPECT_EQ(subjects, c.subjects);
    EXPECT_EQ(names("MAIL").size(), c.subjects.size()) << "the update is consumed";
  }
}

TEST_F(SubmissionFollowUps, AGroupFileOfAnotherVersionEndsTheRunAndLeavesTheMessage) {
  GROUP old;
  old.version = 2;
  old.abbr.assign("FN");
  t.write(kGroupFile, testing::group_bytes({old}));
  ECHO foo = stored_echo("FOO", "secret", node_of("Ann Moderator", 2, 250, 100));
  // The echo has to belong to the group in the old file for the two to be connected; the record
  // stored by SetUp has no such tie and is replaced.
  foo.group.assign("FN");
  database({foo});
  send("TAG foo\rTITLE Changed title\rPASS secret\r");
  Incoming later;
  // A valid new echo under a higher number. Had the run gone on past the first message, BAR would
  // show up as a second record.
  later.text = "\x01INTL 8:8101/999 2:250/100\rTAG bar\rTITLE Later\rMOD Ann Moderator, 2:250/100\r";
  t.write("MAIL/7.MSG", later.bytes());

  OrEnd<int> r = run_msgs();
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.ending().code(), 1);
  EXPECT_TRUE(printed("\nNeed to update group database files with kestrel"));
  std::vector<std::string> left = names("MAIL");
  // Sorted so that the comparison does not depend on the order in which the folder is listed.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"1.MSG", "7.MSG"}))
      << "no reply, no notification, no forward; the message stays to be applied again";
  // It is not enough that the file is still there: its header must not have been marked as
  // received either.
  EXPECT_EQ(testing::header_of(t.read("MAIL/1.MSG")).attribute & kAttrReceived, 0);
  EXPECT_FALSE(t.exists("SECURE/1fa503e7.PKT"));
  EXPECT_EQ(records().size(), 1u) << "the later message is not touched";
  EXPECT_EQ(ctx().follow_up, &actions) << "the actions in place before the run are back";
}

// An announcement, notification or forwarded listing that cannot be written is said where it
// happens, and the run, which goes on with the rest, ends with code 1.
TEST_F(SubmissionFollowUps, AFollowUpThatCannotBeWrittenIsSaidAndTheRunEndsNonZero) {
  struct Case {
    const char* name;
    const char* file;     // the file that breaks
    const char* path;     // as the console and the log name it
    testing::FileOp op;
    int nth;
  };
  const Case cases[] = {
      {"announcement", "1fa503e7.PKT", "SECURE\\1fa503e7.PKT", testing::FileOp::kWrite, 0},
      {"notification cut short", "3.MSG", "MAIL\\3.MSG", testing::FileOp::kWrite, 2},
      {"forwarded listing not created", "5.MSG", "MAIL\\5.MSG", testing::FileOp::kCreate, 1},
  };
  // Taken before any row runs, so that each row can put the original title back. Without that, the
  // title check would succeed on what the row before had stored.
  const ECHO foo = records()[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : names("MAIL")) ASSERT_TRUE(ctx().fs.remove("MAIL/" + name).ok());
    (void)ctx().fs.remove("SECURE/1fa503e7.PKT");
    database({foo});
    send("TAG foo\rTITLE Changed title\rPASS secret\r");
    // The faulty file system and the state are new for each row, so neither a planted fault nor
    // anything remembered from the last run reaches the next.
    testing::FaultFileSystem faulty(*t.fs);
    faulty.fail(c.op, c.file, c.nth, ENOSPC);
    NetmailState writer;
    OrEnd<int> r = run_msgs_over(faulty, writer);

    // The update is stored although one of its follow-ups fails; nothing is rolled back.
    EXPECT_EQ(records()[0].ShortDesc.view(), "Changed title");
    // The console and the log are not emptied between rows. Each row names a different path, so
    // text left by an earlier row cannot satisfy the check.
    EXPECT_TRUE(printed("\nCan't write "s + c.path)) << t.terminal.output;
    EXPECT_NE(log().find("Can't write "s + c.path + ": "), std::string::npos) << log();
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.ending().code(), 1);
    ASSERT_FALSE(r.ending().texts().empty());
    // The count is 1 in each row, which shows that the failure did not spread to the other files
    // and that an earlier run's failure is not added in. The check above keeps the index valid.
    EXPECT_EQ(r.ending().texts()[0].text, "\n1 file of this mail run could not be written\n");
  }
}

}  // namespace
}  // namespace vellomar
