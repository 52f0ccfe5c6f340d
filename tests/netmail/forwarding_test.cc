// Forwarded listings (SUBMIT and the follow-up forward) and announcements.
#include "netmail/forwarding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/group_database.h"
#include "core/config_record.h"
#include "netmail/announcements.h"
#include "netmail/follow_up_mail.h"
#include "output/packet_writer.h"
#include "tests/netmail/netmail_test_fixture.h"
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

using namespace std::string_literals;

// Builds a small echo database for each test, runs the forwarding or announcing calls on it and
// checks what they wrote. Submissions show up as numbered messages whose headers are read back,
// announcements as text in one packet file, and the console text is compared as well. submit_echo
// works on the record that read_echo loaded before it, while submit_echoes and announce are given
// a name or pattern. Where a test relies on a group, the group file has to be written before the
// call.
const NODE kMod = node_of("Mo Derator", 2, 250, 5, 0, "", "");

void write_groups(TestContext& t, const std::vector<GROUP>& groups) {
  std::string bytes = testing::group_bytes(groups);
  t.write(kGroupFile, bytes);
}

// Version 3 is the one the calls accept; the last test sets 2 and the run ends. The keeper and the
// area stay at their defaults until a test fills them in.
GROUP group(const char* abbr) {
  GROUP g;
  g.version = 3;
  g.abbr.assign(abbr);
  return g;
}

using Submit = MailFixture;

TEST_F(Submit, ToAnAddressGoesToEcholistThereAndToANameAndAddressToThatName) {
  database({sample_echo("FIDO.TALK", kMod), sample_echo("OTHER", kMod), sample_echo("FIDO.SOFT", kMod)});
  EXPECT_EQ(submit_echoes(ctx(), netmail, "FIDO*", SubmitWords{"TO", "2:250/100", ""}), 0);
  for (int n : {1, 2}) {
    const MessageHeader h = header_of(message(n));
    EXPECT_EQ(h.to_name.str(), "ECHOLIST");
    EXPECT_EQ(h.from_name.str(), "List Robot");
    EXPECT_EQ(h.subject.str(), "MODerator UPDate");
    EXPECT_EQ(h.dest_zone, 2);
    EXPECT_EQ(h.dest_net, 250);
    EXPECT_EQ(h.dest_node, 100);
  }
  // Three records were stored and two match FIDO*, so OTHER must not have used up a number.
  EXPECT_FALSE(has_message(3));
  EXPECT_EQ(console(),
            "\n  Submitting echo information for the echo FIDO*"
            "\n  Submitting message (1.MSG) to ECHOLIST at 2:250/100 for area FIDO.TALK."
            "\n  Submitting message (2.MSG) to ECHOLIST at 2:250/100 for area FIDO.SOFT.");

  // Lower-case to is taken as the same word, and the numbering goes on from the two messages
  // above, so this one is 3.
  EXPECT_EQ(submit_echoes(ctx(), netmail, "FIDO.TALK", SubmitWords{"to", "Lister", "2:250/100"}), 0);
  EXPECT_EQ(header_of(message(3)).to_name.str(), "Lister");
  EXPECT_EQ(header_of(message(3)).dest_node, 100);
}

TEST_F(Submit, ToWithoutAUsableAddressWritesNothing) {
  database({sample_echo("FIDO.TALK", kMod)});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  EXPECT_EQ(submit_echo(ctx(), netmail, SubmitWords{"TO", "Lister", "nowhere"}), 1);
  EXPECT_FALSE(has_message(1));
  // A refused address uses up no number: the next message would still be 1.MSG.
  EXPECT_EQ(netmail.mail_counter, 1);
}

TEST_F(Submit, ADeletedEchoIsForwardedAsADeletionWithItsPassword) {
  ECHO e = sample_echo("GONE", kMod);
  e.ActiveStatus = kStatusDeleted;
  e.password.assign("secret");
  database({e});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  EXPECT_EQ(submit_echo(ctx(), netmail, SubmitWords{}), 0);
  const std::string msg = message(1);
  const MessageHeader h = header_of(msg);
  EXPECT_EQ(h.subject.str(), "MODerator DELetion");
  EXPECT_EQ(h.to_name.str(), "Outside Keeper");  // no group: the configuration's keeper
  EXPECT_EQ(h.dest_net, 100);
  // The s suffix makes this a string with its length, so the two closing NULs are compared too; a
  // plain literal would end at the first.
  EXPECT_TRUE(msg.ends_with("\r\nPASSword secret\r--- Vellomar 3.48\r\0\0"s));
}

TEST_F(Submit, ANewPasswordFromTheSubmissionSendsBothWords) {
  ECHO e = sample_echo("FIDO.TALK", kMod);
  e.password.assign("newer");
  database({e});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  // The work record carries the password before the change and the last argument the one after it;
  // the message joins them as older,newer. The deletion test above passes no new one and sends a
  // single word.
  ctx().work_echo.password.assign("older");
  EXPECT_EQ(submit_echo(ctx(), netmail, SubmitWords{}, "newer"), 0);
  EXPECT_TRUE(message(1).ends_with("\r\nPASSword older,newer\r--- Vellomar 3.48\r\0\0"s));
}

TEST_F(Submit, TheGroupsKeeperGetsItUnlessHisNetIsZero) {
  GROUP with_keeper = group("FN");
  with_keeper.ListKeeper = node_of("", 2, 2, 3, 0, "", "");
  GROUP netless = group("XN");
  netless.ListKeeper = node_of("Netless Keeper", 2, 0, 3, 0, "", "");
  write_groups(t, {with_keeper, netless});
  ECHO a = sample_echo("A", kMod);
  // Written in lower case while the group file has FN: the lookup ignores case.
  a.group.assign("fn");
  ECHO b = sample_echo("B", kMod);
  b.group.assign("XN");
  database({a, b});
  EXPECT_EQ(submit_echoes(ctx(), netmail, "*", SubmitWords{}), 0);
  EXPECT_EQ(header_of(message(1)).to_name.str(), "ECHOLIST");  // an empty name becomes ECHOLIST
  EXPECT_EQ(header_of(message(1)).dest_net, 2);
  EXPECT_EQ(header_of(message(2)).to_name.str(), "Outside Keeper");
}

// Net and node have to match together for the forward to be held back. Against 1:100/200, 100/201
// differs in the node and 101/200 in the net, and both are still wanted. Without kDefForward even
// a quite different address gets false.
TEST(ForwardWanted, UnlessTheMessengerIsTheOutsideKeepersOwnNode) {
  CFG cfg;
  cfg.OtherListKeeper = node_of("Outside", 1, 100, 200, 0, "", "");
  cfg.defbit = kDefForward;
  EXPECT_FALSE(forward_wanted(cfg, node_of("Him", 1, 100, 200, 0, "", "")));
  EXPECT_TRUE(forward_wanted(cfg, node_of("Same net", 1, 100, 201, 0, "", "")));
  EXPECT_TRUE(forward_wanted(cfg, node_of("Same node", 1, 101, 200, 0, "", "")));
  cfg.defbit = 0;
  EXPECT_FALSE(forward_wanted(cfg, node_of("Anyone", 2, 5, 6, 0, "", "")));
}

using Announce = MailFixture;

// The file name is the net and node in hexadecimal: 00fa is 250 and 0001 is 1, the 2:250/1 of the
// origin line. Announcements of one test gather in this packet, so the checks look for substrings.
std::string packet(const TestContext& t) { return t.read("SECURE/00fa0001.PKT"); }

TEST_F(Announce, DeletedWithNoDeletedEchoesStillPostsItsHeading) {
  database({sample_echo("FIDO.TALK", kMod)});
  EXPECT_EQ(announce(ctx(), netmail, "deleted"), 0);
  EXPECT_EQ(console(),
            "\nAnnouncing list of deleted echoes"
            "\n  Creating echolist delete announcement in AREA: ECHO.NEWS");
  const std::string bytes = packet(t);
  // The NULs close the receiver, sender and subject fields, and the AREA line opens the text after
  // them.
  EXPECT_THAT(bytes, ::testing::HasSubstr("\0All\0Echo Announcer\0Deleted areas\0AREA:ECHO.NEWS\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("\x01PID: Vellomar 3.48\rEcholist deletions ...\r\n\r\n\r--- Vellomar 3.48\r * Origin: The "
                       "Desk (2:250/1.0)"));
}

TEST_F(Announce, DeletedListsTheDeletedEchoes) {
  ECHO gone = sample_echo("GONE.ECHO", kMod);
  gone.ActiveStatus = kStatusDeleted;
  database({sample_echo("KEPT", kMod), gone});
  EXPECT_EQ(announce(ctx(), netmail, "DELETED"), 0);
  const std::string bytes = packet(t);
  EXPECT_THAT(bytes, ::testing::HasSubstr("Echolist deletions ...\r\n\r\nGONE.ECHO"));
  EXPECT_THAT(bytes, ::testing::Not(::testing::HasSubstr("KEPT")));
}

TEST_F(Announce, TheAreaFallsBackFromTheGroupToTheConfigurationToTheEchosOwnTag) {
  GROUP with_area = group("FN");
  with_area.ann_areatag.assign("FN.NEWS");
  write_groups(t, {with_area, group("XN")});
  ECHO a = sample_echo("A.ECHO", kMod);
  a.group.assign("fn");
  ECHO b = sample_echo("B.ECHO", kMod);
  b.group.assign("XN");
  database({a, b});
  EXPECT_EQ(announce(ctx(), netmail, "A.ECHO"), 0);
  EXPECT_EQ(announce(ctx(), netmail, "B.ECHO"), 0);
  // With neither a group area nor a configured one, the echo's own tag B.ECHO is what remains; the
  // call before it still got ECHO.NEWS.
  cfg().ann_areatag.clear();
  EXPECT_EQ(announce(ctx(), netmail, "B.ECHO"), 0);
  const std::string bytes = packet(t);
  EXPECT_THAT(bytes, ::testing::HasSubstr("Update - A.ECHO\0AREA:FN.NEWS\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("Update - B.ECHO\0AREA:ECHO.NEWS\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("Update - B.ECHO\0AREA:B.ECHO\r\n"s));
  EXPECT_THAT(console(), ::testing::HasSubstr("\nAnnouncing echo A.ECHO\n  Creating echolist announcement in AREA: FN.NEWS for A.ECHO"));
  EXPECT_EQ(announce(ctx(), netmail, "NO.SUCH"), 1);
}

// LONE has an empty group, which equals the cleared abbreviation of the deleted group. A plain
// comparison would pick STALE.AREA, so an empty group must not count as a match. ODD has bytes
// that fit no group here and falls back to the configured area as well.
TEST_F(Announce, AnUngroupedEchoNeverTakesADeletedGroupsArea) {
  GROUP deleted = group("");  // a cleared abbreviation marks a deleted group
  deleted.ann_areatag.assign("STALE.AREA");
  write_groups(t, {deleted});
  ECHO e = sample_echo("LONE", kMod);
  ECHO garbage = sample_echo("ODD", kMod);
  garbage.group.assign("\x01\x7f\xfe#!");
  database({e, garbage});
  EXPECT_EQ(announce(ctx(), netmail, "LONE"), 0);
  EXPECT_EQ(announce(ctx(), netmail, "ODD"), 0);
  const std::string bytes = packet(t);
  EXPECT_THAT(bytes, ::testing::Not(::testing::HasSubstr("STALE.AREA")));
  EXPECT_THAT(bytes, ::testing::HasSubstr("Update - LONE\0AREA:ECHO.NEWS\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("Update - ODD\0AREA:ECHO.NEWS\r\n"s));
}

TEST_F(Announce, ADeletedEchoSaysSoAndAnUnlistedOneHasNoHeading) {
  ECHO gone = sample_echo("GONE", kMod);
  gone.ActiveStatus = kStatusDeleted;
  ECHO unlisted = sample_echo("QUIET", kMod);
  unlisted.ActiveStatus = kStatusUnlisted;
  database({gone, unlisted});
  // The header text goes in behind the deletion heading for GONE, but directly behind the PID line
  // for QUIET, which shows the missing heading.
  t.write("ANNOUNCE.HDR", "Top\r\n");
  EXPECT_EQ(announce(ctx(), netmail, "GONE"), 0);
  EXPECT_EQ(announce(ctx(), netmail, "QUIET"), 0);
  const std::string bytes = packet(t);
  EXPECT_THAT(bytes, ::testing::HasSubstr("\rEcholist deletion ...\r\nTop\r\nGONE Talk about it \r\n   has been deleted from the "
                       "Vellomar.\r\n\r\n\r--- Vellomar"));
  EXPECT_THAT(bytes, ::testing::HasSubstr("\x01PID: Vellomar 3.48\rTop\r\n\r\nQUIET"));
}

TEST_F(Announce, InsideASubmissionTheFlagsChooseTheSubject) {
  database({sample_echo("NEW.ECHO", kMod)});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  bool new_echo = true, deletion = false;
  std::string password;
  // The flags are read when announce runs, not when mail is built: changing the two variables
  // below turns the subject from Added to Deleted. They must therefore outlive mail.
  FollowUpMail mail(netmail, SubmissionFlags{new_echo, deletion, password});
  mail.announce(ctx());
  new_echo = false;
  deletion = true;
  mail.announce(ctx());
  EXPECT_FALSE(mail.take_end().has_value());
  const std::string bytes = packet(t);
  EXPECT_THAT(bytes, ::testing::HasSubstr("Added - NEW.ECHO\0"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("Deleted - NEW.ECHO\0"s));
  EXPECT_THAT(console(), ::testing::HasSubstr("\nAnnouncing echo deletion for NEW.ECHO"));
}

TEST_F(Announce, AGroupFileOfAnotherVersionEndsTheRunWithCodeOne) {
  GROUP old = group("FN");
  old.version = 2;
  write_groups(t, {old});
  ECHO e = sample_echo("A", kMod);
  e.group.assign("FN");
  database({e});
  OrEnd<int> r = announce(ctx(), netmail, "A");
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.ending().code(), 1);
  EXPECT_THAT(console(), ::testing::HasSubstr("\nNeed to update group database files with kestrel"));
  // The group file is checked before anything is posted, so no packet is left behind.
  EXPECT_FALSE(t.exists("SECURE/00fa0001.PKT"));
}

}  // namespace
}  // namespace vellomar::testing
