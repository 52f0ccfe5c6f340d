// Submissions applied from the netmail folder, and the replies they get, read back as the
// stored messages a mailer would pick up.
#include "netmail/submission_processing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/netmail/mail_test_fixture.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::Incoming;
using testing::MailTest;
using testing::node_of;
using testing::stored_echo;

// Has both a node address and an email, so a test can see which of the two a text uses. The zero
// is the point, printed as the .0 at the end of the address.
NODE ann() { return node_of("Ann Moderator", 2, 250, 100, 0, "", "ann@example.org"); }

// The keeper's control lines of a reply to 2:250/100, written at 10:30:00 with the MSGID
// after the one-second wait (Tuesday 22 December 2026, 10:30:01).
const std::string kReplyLines =
    "\x01INTL 2:250/100 8:8101/999\r\n\x01MSGID: 8:8101/999 0130102b\r\n\x01PID: Vellomar 3.48\r";
// The closing zero bytes are appended to a std::string, which is why the literal has its s suffix;
// they let ends_with prove that nothing follows the tear line.
const std::string kEnd = "\r--- Vellomar 3.48\r"s + '\0' + '\0';
// The sender's zone travels in the INTL line.
const std::string kFromZone2 = "\x01INTL 8:8101/999 2:250/100\r";

// Replies are read by number. A run numbers its messages after the highest one in the folder, so
// with the submission in 1.MSG the reply is 2.
class SubmissionTest : public MailTest {
 protected:
  // The INTL line is put in front of each form, so the sender is the same node whatever the
  // number. A sender at another node has to be built from Incoming directly.
  void send(const std::string& text, const std::string& subject = "Moderator Update", int number = 1) {
    Incoming m;
    m.subject = subject;
    m.text = kFromZone2 + text;
    t.write("MAIL/" + std::to_string(number) + ".MSG", m.bytes());
  }
  std::string message(int number) { return t.read("MAIL/" + std::to_string(number) + ".msg"); }
  std::string body(int number) { return message(number).substr(kMessageHeaderSize); }
};

// FOO has no password of its own, so what refuses the form is the switch and not a mismatch.
TEST_F(SubmissionTest, AnUpdateWithoutPasswordIsRefusedWhenPasswordsAreRequired) {
  ctx().cfg.defbit = kDefSendReply | kDefRequirePasswords;
  t.write("ERRORS.HDR", "Dear moderator,\r\n");
  t.write("ERRORS.FTR", "The keeper\r\n");
  const ECHO foo = stored_echo("FOO", "", ann());
  database({foo});
  send("TAG foo\rTITLE Changed\r");
  (void)run_msgs();
  // Whole records are compared, so a refusal that touched any field, and not just the title, would
  // fail here.
  EXPECT_EQ(records(), std::vector<ECHO>{foo});

  const std::string reply = message(2);
  const MessageHeader h = testing::header_of(reply);
  EXPECT_EQ(h.from_name.view(), "Echo Keeper");
  EXPECT_EQ(h.to_name.view(), "Ann Moderator");
  EXPECT_EQ(h.subject.view(), "Echolist reply");
  EXPECT_EQ(h.date_text.view(), "22 Dec 26  10:30:08");
  EXPECT_EQ(h.times_read, 0);
  EXPECT_EQ(h.cost, 0);
  EXPECT_EQ(h.reply_to, 0);
  EXPECT_EQ(h.next_reply, 0);
  EXPECT_EQ(h.orig_zone, 8);
  EXPECT_EQ(h.orig_net, 8101);
  EXPECT_EQ(h.orig_node, 999);
  EXPECT_EQ(h.dest_zone, 2);
  EXPECT_EQ(h.dest_net, 250);
  EXPECT_EQ(h.dest_node, 100);
  EXPECT_EQ(h.attribute, kAttrLocal);
  // The text of ERRORS.HDR comes before the refusal and that of ERRORS.FTR after the reasons, with
  // a blank line between. The bytes are compared to the end, so a reordered part or a lost line
  // end shows.
  EXPECT_EQ(reply.substr(kMessageHeaderSize),
            kReplyLines + "Dear moderator,\r\n" +
                "\r\nYour submission for Area \"FOO\" was not processed due to these errors.\r\n"
                "\r\nYour submission did not contain a PASSword (required).\r\n"
                "\r\n"
                "The keeper\r\n" +
                kEnd);
  EXPECT_TRUE(printed("\n  Replying with message (2.MSG) to Ann Moderator at 2:250/100"));
  EXPECT_THAT(log(), ::testing::HasSubstr("Replying with message (2.MSG) to Ann Moderator at 2:250/100"));
  // The error log holds the same sentences as the reply but indents them by two spaces, where the
  // reply sets them off with an empty line.
  const std::string errors = error_log();
  EXPECT_THAT(errors, ::testing::HasSubstr("  Your submission for Area \"FOO\" was not processed due to these errors.\r\n"))
      << errors;
  EXPECT_THAT(errors, ::testing::HasSubstr("  Your submission did not contain a PASSword (required).\r\n"));
}

TEST_F(SubmissionTest, ADeletionNeedsNoPasswordWhenTheEchoHasNone) {
  // The same switch as in the test above, which refuses an update for an echo without a password;
  // a deletion of such an echo goes through.
  ctx().cfg.defbit = kDefSendReply | kDefRequirePasswords;
  database({stored_echo("FOO", "", ann())});
  send("TAG foo\r", "Moderator Deletion");
  (void)run_msgs();
  const ECHO e = records()[0];
  EXPECT_EQ(e.ActiveStatus, kStatusDeleted);
  // The fields of date run year, day, month: the test clock stands at 22 December 2026. Writing
  // them in the usual order would ask for month 22.
  EXPECT_EQ(e.deletion, (date{2026, 22, 12}));
  EXPECT_TRUE(printed("\n  Deleting echo FOO"));
  EXPECT_THAT(body(2), ::testing::HasSubstr("\r\nMessage received ... Echo DELETED ...\r\n"));
}

TEST_F(SubmissionTest, ADeletionWhoseHistoryEntryCannotBeWrittenIsDoneButTheRunEndsNonZero) {
  // A folder of that name cannot be opened for writing as a file, so the history fails while every
  // other file works.
  ASSERT_TRUE(ctx().fs.make_directory("VELLOMAR.HIS").ok());  // a folder where the file belongs
  database({stored_echo("FOO", "", ann())});
  send("TAG foo\r", "Moderator Deletion");
  OrEnd<int> r = run_msgs();
  EXPECT_EQ(records()[0].ActiveStatus, kStatusDeleted);
  EXPECT_NE(body(2).find("\r\nMessage received ... Echo DELETED ...\r\n"), std::string::npos);
  // The failure is printed before the deletion is announced, so the history is tried first and its
  // failure does not stop the rest.
  EXPECT_TRUE(printed("\nCan't write VELLOMAR.HIS\n  Deleting echo FOO")) << t.terminal.output;
  EXPECT_NE(log().find("Can't write VELLOMAR.HIS: "), std::string::npos) << log();
  // The reply tells the sender of success while the exit code tells whoever started the run that
  // something is missing.
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.ending().code(), 1);
}

// A new echo or an update whose history entry cannot be written is applied and answered all
// the same; the history is said to be missing and the run ends with code 1.
TEST_F(SubmissionTest, AnAdditionOrUpdateWhoseHistoryEntryCannotBeWrittenIsDoneButTheRunEndsNonZero) {
  struct Case {
    const char* name;
    const char* form;
    const char* title;
  };
  // FOO has no password and passwords are not asked for here, so both forms are accepted and the
  // history is the only thing that goes wrong.
  const Case cases[] = {
      {"new echo", "TAG newecho\rTITLE A new echo\rMOD Ann Moderator, ann@example.org\r", "A new echo"},
      {"update", "TAG foo\rTITLE Changed\r", "Changed"},
  };
  ASSERT_TRUE(ctx().fs.make_directory("VELLOMAR.HIS").ok());  // a folder where the file belongs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the same database, no earlier reply and an empty log, so the reply and
    // the log line found below belong to its own run. The reply does not exist yet in the first
    // row, hence the ignored result.
    database({stored_echo("FOO", "", ann())});
    (void)ctx().fs.remove("MAIL/2.msg");
    t.write(kLog, "");
    send(c.form);
    OrEnd<int> r = run_msgs();
    bool applied = false;
    // All the records are searched because the new echo stands beside FOO, and its position is not
    // part of what is tested.
    for (const ECHO& e : records()) applied = applied || e.ShortDesc.view() == c.title;
    EXPECT_TRUE(applied);
    EXPECT_TRUE(ctx().fs.exists("MAIL/2.msg")) << "the reply goes out";
    EXPECT_TRUE(printed("\nCan't write VELLOMAR.HIS")) << t.terminal.output;
    // The log adds the system's reason after the colon. "Is a directory" is the usual text for
    // EISDIR, the error that opening a folder for writing gives.
    EXPECT_NE(log().find("Can't write VELLOMAR.HIS: Is a directory"), std::string::npos) << log();
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(r.ending().code(), 1);
  }
}

TEST_F(SubmissionTest, ADeletionForAnUnknownEchoIsAnsweredByNothing) {
  // FOO is there to show that a tag without a match leaves the other records alone.
  database({stored_echo("FOO", "", ann())});
  send("TAG nosuch\r", "Moderator Deletion");
  (void)run_msgs();
  EXPECT_TRUE(names("MAIL").empty()) << "consumed, and no reply";
  EXPECT_EQ(records()[0].ActiveStatus, kStatusActive);
}

TEST_F(SubmissionTest, ANewEchoWithOnlyAnEmailAddressIsAdded) {
  t.write("REPLY.HDR", "Your listing:\r\n");
  send("TAG newecho\rTITLE A new echo\rMOD Ann Moderator, ann@example.org\rPASS feathers, quill\r");
  (void)run_msgs();
  const std::vector<ECHO> echoes = records();
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0].areatag.view(), "NEWECHO");
  EXPECT_EQ(echoes[0].Mod[0].email.view(), "ann@example.org");
  // Net 0 means no node address was given; the email alone meets the demand for an address that
  // new echoes have to satisfy.
  EXPECT_EQ(echoes[0].Mod[0].net, 0);
  EXPECT_EQ(echoes[0].password.view(), "feathers") << "a new echo does not take the second word";
  const std::string text = body(2);
  // The result line comes before the text of REPLY.HDR. The empty line at the end is the start of
  // the entry, which begins with its own line end.
  EXPECT_TRUE(text.starts_with(kReplyLines + "\r\nMessage received ... Echo added ...\r\nYour listing:\r\n\r\n")) << text;
  EXPECT_THAT(text, ::testing::HasSubstr("NEWECHO"));
  EXPECT_TRUE(text.ends_with("\r\n" + kEnd)) << text;
  // The second word after PASS is dropped without being counted as an error, so the confirmation
  // has no error list.
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Your submission had the following errors")));
}

TEST_F(SubmissionTest, ANewEchoWithoutATitleIsRefusedWithBothTexts) {
  // Tag, moderator and address are all present, so the missing title alone causes the refusal.
  send("TAG newecho\rMOD Ann Moderator, 2:250/100\r");
  (void)run_msgs();
  EXPECT_TRUE(records().empty());
  // No ERRORS.HDR or ERRORS.FTR is written in this test, so the refusal stands directly between
  // the control lines and the tear line.
  EXPECT_EQ(body(2), kReplyLines +
                         "\r\nYour submission for Area \"NEWECHO\" was not processed due to these errors.\r\n"
                         "\r\n"
                         "\r\nNew submissions require an AreaTAG, TITLe, MODerator and ADDRess."
                         "\r\nYour submission did not contain one of these.\r\n"
                         "\r\n" +
                         kEnd);
}

TEST_F(SubmissionTest, AConfirmationListsTheErrorsTheFormHad) {
  database({stored_echo("FOO", "", ann())});
  // An unknown keyword does not refuse the form: the reply is a confirmation that quotes the line
  // after "> " and puts its error beneath.
  send("TAG foo\rWHATEVER 1\r");
  (void)run_msgs();
  EXPECT_THAT(body(2), ::testing::HasSubstr("\r\nYour submission had the following errors\r\n\r\n> WHATEVER 1\r\nInvalid keyword: WHATEVER\r\n"))
      << body(2);
}

TEST_F(SubmissionTest, TheFirstPasswordIsStoredThenEnforcedIgnoringCase) {
  database({stored_echo("FOO", "", ann())});
  // The echo has no password yet, so the one in this form becomes the password.
  send("TAG foo\rPASS Secret\rTITLE First\r");
  (void)run_msgs();
  EXPECT_EQ(records()[0].password.view(), "Secret");
  // The first form was consumed, so the name 1.MSG is free again. The capitals are accepted, and
  // the stored spelling stays as it was first given.
  send("TAG foo\rPASS SECRET\rTITLE Second\r");
  (void)run_msgs();
  EXPECT_EQ(records()[0].ShortDesc.view(), "Second");
  EXPECT_EQ(records()[0].password.view(), "Secret");
  // A snapshot after both accepted updates; the refused form is measured against it.
  const std::vector<ECHO> before = records();

  Incoming intruder;
  intruder.from = "Bob Intruder";
  intruder.orig_node = 7;
  intruder.text = "\x01INTL 8:8101/999 2:250/7\rTAG foo\rPASS wrongword\rTITLE Hijacked\r";
  // Replies 2 and 3 are still in the folder. With 5 as the highest number the next messages are 6
  // and 7, although 4 is free.
  t.write("MAIL/5.MSG", intruder.bytes());
  // Emptied so that the line about the warning must come from this run.
  t.terminal.output.clear();
  (void)run_msgs();
  EXPECT_EQ(records(), before) << "a refused submission changes nothing";
  // The error reply to the intruder first, then the warning to the rightful messenger.
  const MessageHeader reply = testing::header_of(message(6));
  EXPECT_EQ(reply.to_name.view(), "Bob Intruder");
  EXPECT_EQ(reply.dest_node, 7);
  // The sender gets back the password he gave, together with the name and address of the last
  // accepted messenger. No email follows in parentheses, unlike the next test, where the messenger
  // is the one stored with the record.
  EXPECT_THAT(body(6), ::testing::HasSubstr("\r\nFatal error: password \"wrongword\" for area FOO does not match previous submission. "
                         "Previous submission was made by Ann Moderator, 2:250/100.0\r\n"))
      << body(6);
  const MessageHeader warning = testing::header_of(message(7));
  EXPECT_EQ(warning.subject.view(), "Hijack Warning");
  EXPECT_EQ(warning.to_name.view(), "Ann Moderator");
  EXPECT_TRUE(printed("\n  Sending Hijack warning message (7.MSG) to Ann Moderator at 2:250/100"));
  // Neither log holds the password given.
  EXPECT_THAT(log(), ::testing::Not(::testing::HasSubstr("wrongword")));
  EXPECT_THAT(error_log(), ::testing::Not(::testing::HasSubstr("wrongword")));
  EXPECT_THAT(error_log(), ::testing::HasSubstr("Fatal error: password for area FOO does not match previous submission. Previous "
                             "submission was made by Ann Moderator, 2:250/100.0\r\n"))
      << error_log();
  EXPECT_THAT(log(), ::testing::HasSubstr("Wrong password received for echo FOO"));
}

TEST_F(SubmissionTest, TheHijackWarningShowsTheIntrudersAddressWithItsPointAndDomain) {
  // %Tag is replaced by the area tag, so the line comes out as "Stored: FOO" at the end of the
  // warning.
  t.write("HIJACK.FMT", "Stored: %Tag\r\n");
  struct Case {
    const char* name;
    std::string kludges;
    std::string extra;
    std::string who;
  };
  // In the second row zone, point and domain come without an INTL line. Its literal is split after
  // \x01 because F is a hexadecimal digit and would be read as part of the escape. In the third
  // row the name and email come from the FROM line, while the address in parentheses is still that
  // of the mail.
  const std::vector<Case> cases = {
      {"a node without a domain", "\x01INTL 8:8101/999 2:250/7\r", "", "Bob Intruder, (2:250/7.0)"},
      {"a point with a domain", "\x01MSGID: 2:250/7.3@fidonet 1234abcd\r\x01" "FMPT 3\r", "",
       "Bob Intruder, (2:250/7.3@fidonet)"},
      {"a name and an email", "\x01INTL 8:8101/999 2:250/7\r", "FROM Bob Intruder, bob@example.org\r",
       "Bob Intruder, bob@example.org, (2:250/7.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database({stored_echo("FOO", "right", ann())});
    // With the folder emptied, each row finds the error reply at 2 and the warning at 3.
    for (const std::string& n : names("MAIL")) (void)ctx().fs.remove("MAIL\\" + n);
    Incoming intruder;
    intruder.from = "Bob Intruder";
    intruder.orig_node = 7;
    intruder.text = c.kludges + c.extra + "TAG foo\rPASS wrong\r";
    t.write("MAIL/1.MSG", intruder.bytes());
    (void)run_msgs();
    // The previous messenger as stored: the address and, in parentheses, the email.
    EXPECT_THAT(body(2), ::testing::HasSubstr("\r\nFatal error: password \"wrong\" for area FOO does not match previous submission. "
                           "Previous submission was made by Ann Moderator, 2:250/100.0 (ann@example.org).\r\n"))
        << body(2);
    const std::string warning = body(3);
    // The control lines before the warning are not under test, so the comparison begins at the
    // warning and runs to the last byte. The check on npos keeps substr from throwing.
    const std::size_t text_at = warning.find("\r\nWarning: ");
    ASSERT_NE(text_at, std::string::npos) << warning;
    EXPECT_EQ(warning.substr(text_at),
              "\r\nWarning: " + c.who +
                  " attempted to modify the record for area \"FOO\", but provided the wrong password.\r\n"
                  "Stored: FOO\r\n\r\n" +
                  kEnd);
  }
}

TEST_F(SubmissionTest, HoldHelpAndAnEmailMessengerShapeTheConfirmation) {
  // The help text is appended to this confirmation because the form asks for it with HELP.
  ctx().cfg.helpfile.assign("MODHELP.TXT");
  ctx().cfg.InternetGateway = node_of("UUCP", 2, 250, 1);
  // The second line would look like a tear line to a mailer if it went out unchanged; the reply
  // below is expected to carry it as "-!-".
  t.write("MODHELP.TXT", "How to write a form.\r\n--- not a tear line\r\n");
  database({stored_echo("FOO", "", ann())});
  send("TAG foo\rOPTION hold\rHELP\rFROM Ann Moderator, ann@example.org\r");
  (void)run_msgs();
  const std::string reply = message(2);
  const MessageHeader h = testing::header_of(reply);
  // Equality shows that Hold is added to Local and nothing else is set.
  EXPECT_EQ(h.attribute, kAttrLocal | kAttrHold);
  EXPECT_EQ(h.to_name.view(), "UUCP") << "an email messenger is reached through the gateway";
  // The header is addressed to the gateway, but the console names the moderator and the email.
  EXPECT_TRUE(printed("\n  Replying with message (2.MSG) to Ann Moderator at ann@example.org"));
  EXPECT_TRUE(reply.ends_with("\r\nHow to write a form.\r\n-!- not a tear line\r\n" + kEnd)) << reply;

  // An error reply always carries the help file, and never the Hold of the form.
  send("OPTION hold\r");
  (void)run_msgs();
  const std::string refused = message(3);
  EXPECT_EQ(testing::header_of(refused).attribute, kAttrLocal);
  EXPECT_TRUE(refused.ends_with("\nAn areaTAG was not found in your submission.\r\n\r\nHow to write a form.\r\n"
                                "-!- not a tear line\r\n" + kEnd))
      << refused;
}

TEST_F(SubmissionTest, TenErrorsEndTheListWithTooManyErrors) {
  std::string form;
  // Eleven lines, BAD0 to BAD10, each with one unknown keyword; that is one more than the reply
  // lists.
  for (int i = 0; i < 11; ++i) form += "BAD" + std::to_string(i) + " x\r";
  send(form);  // and no tag
  (void)run_msgs();
  const std::string text = body(2);
  // BAD9 is the tenth error and the last one quoted. The missing tag still follows the cut-off, so
  // the sender learns why the form was refused even when the list is full.
  EXPECT_THAT(text, ::testing::HasSubstr("\r\n> BAD9 x\r\nInvalid keyword: BAD9\r\nToo many errors...\r\nAn areaTAG was not found in your "
                      "submission.\r\n\r\n" + kEnd))
      << text;
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("BAD10")));
  // The limit applies to the reply alone: the log goes on to name the eleventh keyword.
  EXPECT_THAT(log(), ::testing::HasSubstr("Invalid keyword: BAD10"));
  EXPECT_THAT(error_log(), ::testing::HasSubstr("  Too many errors...\r\n"));
}

}  // namespace
}  // namespace vellomar
