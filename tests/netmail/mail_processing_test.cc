// MSGS over a keeper folder: the order of the messages, what is left alone, what is handled,
// and what happens to a handled message (marked, saved, deleted).
#include "netmail/mail_processing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/updates.h"

#include "tests/netmail/mail_test_fixture.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::Incoming;
using testing::MailTest;
using testing::header_of;
using testing::node_of;
using testing::stored_echo;

// Puts numbered messages into a mail folder, runs the mail processing over it and checks what each
// message leaves behind: a changed database record, a reply, a copy in RCVD, console and log text,
// or an untouched file. The tests go from ordering and selection through queries and submissions
// to failures. For failures a FaultFileSystem over the normal one refuses chosen writes, and the
// result is an OrEnd that tells a normal finish from an ended run. Replies are numbered in the
// folder the incoming messages lie in, so expected numbers follow from what was written there.
const NODE kAnn = node_of("Ann Moderator", 2, 250, 100);

// The subject is of no known kind, so at its default addressee the message is handled without
// touching a record or writing an answer. Tests that just need some message to be consumed use it
// as it is, and others change a field.
Incoming hello(std::string to = "Echolist") {
  Incoming m;
  m.to = std::move(to);
  m.subject = "Hello";
  m.text = "Just saying hello\r";
  return m;
}

TEST_F(MailTest, MessagesAreTakenInTheOrderOfTheirNumbersAndNamesWithoutANumberAreSkipped) {
  // Sorted as text, 10.MSG would come before 2.MSG; the numbers decide. 0 and ABC give no message
  // number, so those two files stay.
  for (const char* name : {"MAIL/2.MSG", "MAIL/10.MSG", "MAIL/1.MSG", "MAIL/0.MSG", "MAIL/ABC.MSG"}) {
    t.write(name, hello().bytes());
  }
  EXPECT_TRUE(run_msgs() == 0);
  const std::string& out = t.terminal.output;
  // The newline in front matters: without it 0.MSG would be found inside 10.MSG in the checks
  // further down.
  const std::size_t one = out.find("\n1.MSG"), two = out.find("\n2.MSG"), ten = out.find("\n10.MSG");
  ASSERT_NE(one, std::string::npos) << out;
  ASSERT_NE(two, std::string::npos) << out;
  ASSERT_NE(ten, std::string::npos) << out;
  EXPECT_LT(one, two);
  EXPECT_LT(two, ten);
  EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("\n0.MSG")));
  EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("\nABC.MSG")));
  // A subject of no known kind is consumed without an answer.
  EXPECT_EQ(names("MAIL"), (std::vector<std::string>{"0.MSG", "ABC.MSG"}));
  EXPECT_TRUE(printed("\n\xE5 Operating as network address ... 8:8101/999\n\xE5 ListKeeper is Echo Keeper"));
  // The count takes in the two skipped names: five files are found, three are handled.
  EXPECT_TRUE(printed("\n\xE5 5 messages found in processing area MAIL\\"));
  EXPECT_TRUE(printed("\nNetwork Mail area contains 5 messages"));
}

TEST_F(MailTest, TheKeepersPointAndDomainAreShownAndAnEmptyFolderEndsQuietly) {
  ctx().cfg.ListKeeper.point = 3;
  ctx().cfg.ListKeeper.domain.assign("fidonet");
  EXPECT_TRUE(run_msgs() == 0);
  EXPECT_TRUE(printed("... 8:8101/999.3@fidonet"));
  EXPECT_FALSE(printed("found in processing area"));
}

TEST_F(MailTest, ANamedFolderIsProcessedInsteadOfMailpath) {
  ASSERT_TRUE(ctx().fs.make_directory("OTHER").ok());
  t.write("OTHER/4.MSG", hello().bytes());
  t.write("MAIL/1.MSG", hello().bytes());
  // The folder given here is processed alone: 1.MSG in MAIL has to be there afterwards.
  EXPECT_TRUE(process_mail(ctx(), netmail, std::string_view("OTHER")) == 0);
  EXPECT_TRUE(printed("\xE5 1 message found in processing area OTHER\\"));
  EXPECT_TRUE(names("OTHER").empty());
  EXPECT_EQ(names("MAIL"), std::vector<std::string>{"1.MSG"});
}

struct LeftAlone {
  const char* name;
  Incoming message;
  const char* console;  // the note shown, or "" for none
};

TEST_F(MailTest, MessagesForOthersOrOfIgnoredKindsStayUntouched) {
  // Without these two bits the rule file and MOD RUL cases would go to their handlers, as the next
  // test shows, and not be left alone.
  ctx().cfg.otherbit = kOtherIgnoreAttached | kOtherIgnoreModRul;
  Incoming sysop = hello("Sysop");
  Incoming elsewhere = hello("ECHOLIST");
  elsewhere.dest_node = 1;
  Incoming update_elsewhere;
  update_elsewhere.dest_net = 8102;
  update_elsewhere.text = "TAG FOO\r";
  Incoming rule = hello();
  rule.subject = "foo.rul";
  Incoming mod_rul = hello();
  mod_rul.subject = "MOD RUL";
  Incoming cook = hello("Cookbook");
  cook.dest_node = 2;
  const std::vector<LeftAlone> cases = {
      {"a message to Sysop at this node", sysop, ""},
      {"ECHOLIST at another node", elsewhere, "\n1.MSG\tEcholist message addressed to another node!"},
      {"an update at another net", update_elsewhere, "\tEcholist message addressed to another node!"},
      {"an attached rule file while those are ignored", rule, "\tIgnoring attached rule file"},
      {"a MOD RUL message while those are ignored", mod_rul, "\tIgnoring MOD RUL update message"},
      {"a cookbook query for another node", cook, "\tCookbook Query addressed to another node!"},
  };
  for (const LeftAlone& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.message.bytes();
    t.write("MAIL/1.MSG", bytes);
    for (int run = 0; run < 2; ++run) {  // met again, unchanged, by every run
      (void)run_msgs();
      // Compared byte for byte, so even a received mark in the header would be noticed.
      EXPECT_EQ(t.read("MAIL/1.MSG"), bytes);
      EXPECT_EQ(names("MAIL"), std::vector<std::string>{"1.MSG"}) << "no reply is written";
      if (*c.console != '\0') {
        EXPECT_TRUE(printed(c.console)) << t.terminal.output;
      } else {
        // Nothing may follow the file name, so an unexpected note fails here.
        EXPECT_TRUE(t.terminal.output.ends_with("\n1.MSG")) << t.terminal.output;
      }
    }
  }
}

// Both kinds of rule-file message are taken by their handlers now: none is left in the folder
// with the old "not handled yet" note.
TEST_F(MailTest, RuleFileMessagesGoToTheirHandlers) {
  Incoming rule = hello();
  rule.subject = "FOO.RUL";
  Incoming mod_rul = hello();
  mod_rul.subject = "Moderator rules";
  for (const Incoming* m : {&rule, &mod_rul}) {
    SCOPED_TRACE(m->subject);
    t.write("MAIL/1.MSG", m->bytes());
    (void)run_msgs();
    EXPECT_FALSE(printed("not handled yet")) << t.terminal.output;
    // The attached rule file is checked for the absence of the old note alone; the MOD RUL message
    // must also announce itself.
    if (m == &mod_rul) { EXPECT_TRUE(printed("\tRULE FILE UPDATE! from 250/100")) << t.terminal.output; }
  }
}

TEST_F(MailTest, QueriesAreAnsweredAndFinished) {
  ctx().cfg.defbit = kDefSendReply | kDefKeepNetmail;
  database({stored_echo("FOO", "SECRET", kAnn)});
  Incoming query = hello();
  query.subject = "Re: Echolist query";
  query.text = "\x01MSGID: 2:250/100 1\r/SHORT\r/TAG foo\r";
  Incoming cook = hello("Cookbook");
  for (const Incoming* m : {&query, &cook}) {
    SCOPED_TRACE(m->to);
    // The answer of the round before is still in the folder; left there, it would be counted as a
    // second answer.
    for (const std::string& name : names("MAIL")) ASSERT_TRUE(ctx().fs.remove("MAIL\\" + name).ok());
    t.write("MAIL/1.MSG", m->bytes());
    (void)run_msgs();
    // The query is gone from the folder (a received copy kept), and one answer is in its place.
    const std::vector<std::string> left = names("MAIL");
    ASSERT_EQ(left.size(), 1u) << t.terminal.output;
    // The answer gets its number while the query is still in the folder, so it cannot be 1.MSG.
    EXPECT_NE(left[0], "1.MSG");
    const std::string answer = t.read("MAIL/" + left[0]);
    const MessageHeader h = header_of(answer);
    EXPECT_EQ(h.subject.str(), "Query response");
    EXPECT_EQ(h.to_name.str(), "Ann Moderator");
    EXPECT_EQ(h.dest_net, 250);
    EXPECT_EQ(h.dest_node, 100);
    EXPECT_FALSE(printed("not handled yet"));
    // RCVD is not emptied between the rounds and can hold both copies, so the last one listed is
    // looked at.
    EXPECT_EQ(header_of(t.read("RCVD/" + names("RCVD").back())).attribute & kAttrReceived, kAttrReceived);
    if (m == &query) {
      EXPECT_TRUE(printed("\tVELLOMAR QUERY! from 250/100"));
      // The zone comes from the MSGID line, 2:250/100. The cookbook query below has no such line,
      // and its answer goes to the keeper's zone 8.
      EXPECT_EQ(h.dest_zone, 2);
      EXPECT_EQ(h.attribute, kAttrPrivate | kAttrLocal);
      EXPECT_THAT(answer, ::testing::HasSubstr("\r\n\r\nSearching for Areatag FOO...\r\n\r\nFOO                 Stored title")) << answer;
    } else {
      EXPECT_TRUE(printed("\tCOOKBOOK QUERY! from 250/100"));
      EXPECT_EQ(h.dest_zone, 8);
      EXPECT_EQ(h.attribute, kAttrLocal);  // the netmail defaults of this folder: nothing more
      EXPECT_THAT(answer, ::testing::HasSubstr("your cookbook query."));
    }
  }
}

// An answer that runs out of room in its body is removed, as a cut-short reply is, and the
// run ends with code 1 after the query has been finished.
TEST_F(MailTest, AQueryAnswerCutShortIsRemovedAndTheRunEndsNonZero) {
  database({stored_echo("FOO", "SECRET", kAnn)});
  Incoming query = hello();
  query.subject = "Re: Echolist query";
  query.text = "\x01MSGID: 2:250/100 1\r/SHORT\r/TAG foo\r";
  Incoming cook = hello("Cookbook");
  for (const Incoming* m : {&query, &cook}) {
    SCOPED_TRACE(m->to);
    for (const std::string& name : names("MAIL")) ASSERT_TRUE(ctx().fs.remove("MAIL\\" + name).ok());
    t.write("MAIL/1.MSG", m->bytes());
    testing::FaultFileSystem full(*t.fs);
    full.full_after("2.MSG", 300);  // the header and the control lines fit, the answer does not
    // Each round gets a state of its own, so nothing noted in the first, such as its failed write,
    // carries over into the second.
    NetmailState writer;
    OrEnd<int> r = run_msgs_over(full, writer);

    EXPECT_TRUE(names("MAIL").empty()) << "the query is finished and no answer is left cut short";
    EXPECT_TRUE(printed("\nCan't write MAIL\\2.MSG")) << t.terminal.output;
    EXPECT_NE(log().find("Can't write MAIL\\2.MSG: "), std::string::npos) << log();
    // Removing the cut-short answer does not make up for it: the caller still learns of the
    // failure through the ending.
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.ending().code(), kFileWriteFailedCode);
  }
}

TEST_F(MailTest, AReplySubjectIsAnUpdateAndModeratorDeletionDeletes) {
  database({stored_echo("FOO", "", kAnn), stored_echo("BAR", "", kAnn)});
  Incoming update;
  update.subject = "Re: Moderator Update";
  update.text = "TAG foo\rTITLE New title\r";
  t.write("MAIL/1.MSG", update.bytes());
  Incoming deletion;
  deletion.subject = "Moderator Deletion";
  deletion.text = "TAG bar\r";
  t.write("MAIL/2.MSG", deletion.bytes());
  (void)run_msgs();
  // The messages carry no zone of their own, so the keeper's 8 stands in front of 250/100.
  EXPECT_TRUE(printed("\tMODERATOR UPDATE! dated 21 Dec 26  09:15:00 from 8:250/100")) << t.terminal.output;
  EXPECT_TRUE(printed("\tMODERATOR DELETION! dated 21 Dec 26  09:15:00 from 8:250/100"));
  const std::vector<ECHO> echoes = records();
  // A deletion sets the status and keeps the record, so BAR is still at index 1.
  ASSERT_EQ(echoes.size(), 2u);
  EXPECT_EQ(echoes[0].ShortDesc.view(), "New title");
  EXPECT_EQ(echoes[0].ActiveStatus, kStatusActive);
  EXPECT_EQ(echoes[1].ActiveStatus, kStatusDeleted);
  // The two messages are gone; the two confirmations took their places behind them.
  EXPECT_EQ(names("MAIL"), (std::vector<std::string>{"3.msg", "4.msg"}));
  EXPECT_THAT(t.read("MAIL/3.msg"), ::testing::HasSubstr("Echo updated"));
  EXPECT_THAT(t.read("MAIL/4.msg"), ::testing::HasSubstr("Echo DELETED"));
  EXPECT_THAT(log(), ::testing::HasSubstr(" MODERATOR UPDATE dated 21 Dec 26  09:15:00 from 8:250/100"));
}

TEST_F(MailTest, AForwardedReplyKeepsOnlyWhatFollowsTheFirstCharacters) {
  // "RE: " anywhere takes the first four characters away, then "FWD: " the first five.
  database({stored_echo("FOO", "", kAnn)});
  Incoming m;
  // Five characters go and Moderator Update is left, which begins with MOD and is taken as an
  // update.
  m.subject = "Fwd: Moderator Update";
  m.text = "TAG foo\rTITLE Forwarded\r";
  t.write("MAIL/1.MSG", m.bytes());
  (void)run_msgs();
  EXPECT_EQ(records()[0].ShortDesc.view(), "Forwarded");
  Incoming both;
  both.subject = "Fwd: Re: Moderator Update";  // "FWD:" goes, " RE: MOD..." does not begin with MOD
  both.text = "TAG foo\rTITLE Not taken\r";
  t.write("MAIL/1.MSG", both.bytes());
  (void)run_msgs();
  EXPECT_EQ(records()[0].ShortDesc.view(), "Forwarded");
  EXPECT_FALSE(ctx().fs.exists("MAIL/1.MSG")) << "consumed as a message of no known kind";
}

TEST_F(MailTest, AHandledMessageIsMarkedSavedWithItsDateAndTimeAndDeleted) {
  ctx().cfg.defbit = kDefKeepNetmail;
  t.write("RCVD/7.msg", hello().bytes());  // the received folder counts on from its highest
  const std::string bytes = hello().bytes();
  t.write("MAIL/3.MSG", bytes);
  // Six different numbers, so two fields swapped in the copy's time would not go unseen.
  FileTime when{2025, 6, 7, 8, 9, 10};
  ASSERT_TRUE(ctx().fs.set_file_time("MAIL/3.MSG", when).ok());
  (void)run_msgs();
  EXPECT_FALSE(ctx().fs.exists("MAIL/3.MSG"));
  ASSERT_TRUE(ctx().fs.exists("RCVD/8.msg"));
  const std::string copy = t.read("RCVD/8.msg");
  ASSERT_EQ(copy.size(), bytes.size());
  const MessageHeader h = testing::header_of(copy);
  // Marking adds the received bit and leaves 0x0001 standing. The header is the part that may
  // change; the text behind it has to be the same.
  EXPECT_EQ(h.attribute, 0x0001 | kAttrReceived);
  EXPECT_EQ(copy.substr(kMessageHeaderSize), bytes.substr(kMessageHeaderSize));
  FileTime copied;
  ASSERT_TRUE(ctx().fs.get_file_time("RCVD/8.msg", copied).ok());
  EXPECT_EQ(copied.year, 2025);
  EXPECT_EQ(copied.month, 6);
  EXPECT_EQ(copied.day, 7);
  EXPECT_EQ(copied.hour, 8);
  EXPECT_EQ(copied.minute, 9);
  EXPECT_EQ(copied.second, 10);
  EXPECT_TRUE(printed("\n  Saving message as 8.MSG"));
  EXPECT_THAT(log(), ::testing::HasSubstr("Saving message as 8.MSG"));
  EXPECT_THAT(error_log(), ::testing::Not(::testing::HasSubstr("Saving message as"))) << "no error reply was sent";
}

TEST_F(MailTest, ACopyThatCannotBeMadeIsSaid) {
  ctx().cfg.defbit = kDefKeepNetmail;
  // No folder of this name is made here, which is what makes the copy fail; the note still names
  // the number it would have had.
  ctx().cfg.rcvdpath.assign("GONE\\");
  t.write("MAIL/1.MSG", hello().bytes());
  (void)run_msgs();
  EXPECT_TRUE(printed("\n  Can't save message as GONE\\1.MSG")) << t.terminal.output;
  EXPECT_THAT(log(), ::testing::HasSubstr("Can't save message as GONE\\1.MSG: "));
}

TEST_F(MailTest, SavingAfterAnErrorReplyIsNotedInTheErrorLogToo) {
  ctx().cfg.defbit = kDefKeepNetmail | kDefSendReply;
  Incoming m;
  // A submission without a TAG line is refused with an error reply, and that reply is what brings
  // the saving note into the error log. The hello message above got no such reply and left the
  // error log without it.
  m.text = "TITLE No tag here\r";
  t.write("MAIL/1.MSG", m.bytes());
  (void)run_msgs();
  EXPECT_THAT(error_log(), ::testing::HasSubstr("Saving message as 1.MSG")) << error_log();
}

TEST_F(MailTest, ADatabaseThatCannotBeWrittenStopsTheRunAndLeavesTheMessage) {
  database({stored_echo("BAR", "", kAnn)});
  // The database can be read, not written: the disk is full.
  testing::FaultFileSystem no_writes(*t.fs);
  no_writes.full_after(kDatabase, 0);
  // Just the database goes through no_writes; the messages are still read and written normally, so
  // an unchanged 1.MSG is the processing's doing and not the fault's.
  ASSERT_TRUE(ctx().db.switch_to(no_writes, kDatabase).ok());
  Incoming add;
  add.text = "TAG NEWECHO\rTITLE New\rMOD Ann Moderator, 2:250/100\r";
  Incoming deletion;
  deletion.subject = "Moderator Deletion";
  deletion.text = "TAG BAR\r";
  Incoming update;
  update.text = "TAG BAR\rTITLE Changed\r";
  // Adding, deleting and changing a record are each tried, since each of them has to write to the
  // database and must stop the run.
  for (const Incoming* m : {&add, &deletion, &update}) {
    SCOPED_TRACE(m->text);
    const std::string bytes = m->bytes();
    t.write("MAIL/1.MSG", bytes);
    t.write("MAIL/2.MSG", hello().bytes());
    OrEnd<int> r = run_msgs();
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.ending().code(), kDatabaseWriteExitCode);
    // The texts go to different places: the one at 1 carries the system's reason to the error log,
    // the one at 3 names the message that stays.
    ASSERT_EQ(r.ending().texts().size(), 4u);
    EXPECT_EQ(r.ending().texts()[1].sink, FatalEnd::Sink::kErrorLog);
    EXPECT_TRUE(r.ending().texts()[1].text.starts_with("Cannot write ")) << r.ending().texts()[1].text;
    EXPECT_TRUE(r.ending().texts()[1].text.ends_with(std::strerror(ENOSPC))) << "the system's reason is said";
    EXPECT_EQ(r.ending().texts()[3].text, "The database could not be written: MAIL\\1.MSG stays in the folder");
    // The message is not even marked as received until the database has taken the change, so a
    // later run finds it as it was.
    EXPECT_EQ(t.read("MAIL/1.MSG"), bytes);
    EXPECT_TRUE(ctx().fs.exists("MAIL/2.MSG")) << "the run ends at once";
    EXPECT_EQ(records()[0], stored_echo("BAR", "", kAnn));
  }
}

TEST_F(MailTest, RepliesMarksAndCopiesThatCannotBeWrittenAreSaidAndTheRunEndsNonZeroAfterEveryMessage) {
  ctx().cfg.defbit = kDefSendReply | kDefKeepNetmail;
  const ECHO foo = stored_echo("FOO", "", kAnn);
  const ECHO bar = stored_echo("BAR", "", kAnn);
  database({foo, bar});
  Incoming first;
  first.text = "TAG foo\rTITLE First changed\r";
  Incoming second;
  second.text = "TAG bar\rTITLE Second changed\r";
  t.write("MAIL/1.MSG", first.bytes());
  t.write("MAIL/2.MSG", second.bytes());

  // The marks of the two messages and their copies (1.MSG, 2.MSG in both folders) cannot be
  // written at all; the replies 3 and 4 run out of room in their bodies.
  testing::FaultFileSystem full(*t.fs);
  full.fail(testing::FileOp::kWrite, "1.MSG", 0, ENOSPC);
  full.fail(testing::FileOp::kWrite, "2.MSG", 0, ENOSPC);
  full.full_after("3.MSG", 400);
  full.full_after("4.MSG", 400);
  OrEnd<int> r = run_msgs_over(full, netmail);

  // Both submissions stay applied and both messages are gone, as for any handled message.
  const std::vector<ECHO> echoes = records();
  // Failed marks, copies and replies do not take back a submission, unlike a failed database
  // write, which stops the run before the message is removed.
  ASSERT_EQ(echoes.size(), 2u);
  EXPECT_EQ(echoes[0].ShortDesc.view(), "First changed");
  EXPECT_EQ(echoes[1].ShortDesc.view(), "Second changed") << "the message after the failures is still handled";
  EXPECT_TRUE(names("MAIL").empty()) << "no reply is left cut short";
  EXPECT_TRUE(names("RCVD").empty()) << "no copy is left cut short";
  // Said where it happened: the console in the program's words, the log with the reason.
  for (const char* path : {"MAIL\\1.MSG", "MAIL\\3.MSG", "MAIL\\2.MSG", "MAIL\\4.MSG"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(printed("\nCan't write "s + path)) << t.terminal.output;
    EXPECT_NE(log().find("Can't write "s + path + ": "), std::string::npos) << log();
  }
  EXPECT_TRUE(printed("\n  Can't save message as RCVD\\1.MSG"));
  EXPECT_TRUE(printed("\n  Can't save message as RCVD\\2.MSG"));
  // The run is no success, and says so once every message has had its turn.
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.ending().code(), kFileWriteFailedCode);
  ASSERT_EQ(r.ending().texts().size(), 2u);
  // Two received marks, two copies and two replies failed, which makes the six. A failure is
  // counted and the run goes on, so the ending covers them all at once.
  EXPECT_EQ(r.ending().texts()[0].text, "\n6 files of this mail run could not be written\n");
  EXPECT_EQ(r.ending().texts()[1].sink, FatalEnd::Sink::kErrorLog);
}

TEST_F(MailTest, BrokenMessagesAreRefusedCleanly) {
  const ECHO foo = stored_echo("FOO", "", kAnn);
  database({foo});
  Incoming no_nul;
  // Without the closing NUL the text ends where the file ends, and the last line still counts.
  no_nul.terminated = false;
  no_nul.text = "TAG FOO\rTITLE Without a terminator\r";
  Incoming long_line;
  // The overlong TITLE is skipped and the form goes on, so the second TITLE sets the field.
  long_line.text = "TAG FOO\rTITLE " + std::string(5000, 'x') + "\rTITLE Short\r";
  Incoming garbage;
  // The length 28 ends just behind the \x00, so the zero is part of the text and zz is not. \x01
  // and FMPT are separate literals because F is a hexadecimal digit and would be read into the
  // escape.
  garbage.text = std::string("\x01\xff\xfe TAG\x01INTL\x01MSGID:\x01" "FMPT\r\x80\x81\x00zz", 28);
  Incoming tear_only;
  tear_only.text = "--- only a tear line\r";
  Incoming kludges;
  kludges.text = "\x01INTL\r\x01MSGID:\r\x01" "FMPT\r\x01TOPT\rTAG FOO\rTITLE Kludged\r";

  t.write("MAIL/1.MSG", std::string(100, 'x'));  // a truncated header
  (void)run_msgs();
  // This one is neither marked nor removed, so the test deletes the file itself before it writes
  // the next.
  EXPECT_TRUE(printed("\nCan't read MAIL\\1.MSG Can't read file shorter than a message header"));
  EXPECT_EQ(t.read("MAIL/1.MSG"), std::string(100, 'x'));
  (void)ctx().fs.remove("MAIL/1.MSG");

  t.write("MAIL/1.MSG", no_nul.bytes());
  (void)run_msgs();
  EXPECT_EQ(records()[0].ShortDesc.view(), "Without a terminator");

  t.write("MAIL/1.MSG", long_line.bytes());
  (void)run_msgs();
  EXPECT_EQ(records()[0].ShortDesc.view(), "Short") << "a line past 128 characters is passed over";

  t.write("MAIL/1.MSG", kludges.bytes());
  (void)run_msgs();
  EXPECT_EQ(records()[0].ShortDesc.view(), "Kludged");
  EXPECT_EQ(records()[0].Msgr.zone, 8) << "kludges without their fields leave the keeper's zone";

  const std::vector<ECHO> before = records();
  // Neither form holds a usable TAG line: the garbage has TAG behind stray bytes, and the other is
  // a tear line alone. Both messages are removed though nothing is changed.
  for (const Incoming* m : {&garbage, &tear_only}) {
    t.write("MAIL/1.MSG", m->bytes());
    (void)run_msgs();
    EXPECT_EQ(records(), before) << "a refused form changes no record";
    EXPECT_FALSE(ctx().fs.exists("MAIL/1.MSG"));
  }
  EXPECT_THAT(error_log(), ::testing::HasSubstr("An areaTAG was not found in your submission."));
}

}  // namespace
}  // namespace vellomar
