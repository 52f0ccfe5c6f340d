// Rule files over a keeper folder: attached rule files moved from the inbound files area,
// MOD RUL texts written, the replies, the submission to the outside list keeper, and names
// from outside that must stay inside the two folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/history.h"
#include "netmail/mail_processing.h"
#include "netmail/modrul_reader.h"
#include "netmail/rule_files.h"
#include "core/message_header.h"
#include "tests/core/core_test_helpers.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::TestContext;
namespace fsys = std::filesystem;

// Takes plain ints for short calls; each number must lie between 0 and 65535, because the casts
// would wrap others without notice.
NODE node_of(const char* name, int zone, int net, int node) {
  NODE n;
  n.name.assign(name);
  n.zone = static_cast<std::uint16_t>(zone);
  n.net = static_cast<std::uint16_t>(net);
  n.node = static_cast<std::uint16_t>(node);
  return n;
}

// Reads the header at the front of a message file. A file that is too short fails the expectation
// and gives a default header, so the span never reaches past the end of the string. EXPECT is
// needed because ASSERT cannot be used in a function that returns a value.
MessageHeader header_of(const std::string& file) {
  MessageHeader h;
  EXPECT_GE(file.size(), kMessageHeaderSize);
  if (file.size() >= kMessageHeaderSize) {
    EXPECT_TRUE(read_message_header(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), kMessageHeaderSize), h));
  }
  return h;
}

// A keeper's folder for one test. The usual course is to store an echo, put files into FILES or
// RULES, write a message and pass its path to process(), then look at the stored record, the two
// folders, the console, the log and the messages left in MAIL. The echo has to be stored first,
// because a submission is checked against its password.
class RuleFiles : public ::testing::Test {
 protected:
  RuleFiles() : ctx(*t.ctx) {
    CFG& c = ctx.cfg;
    c.version = 3;
    c.ListKeeper = node_of("Echo Keeper", 2, 250, 999);
    c.SubmitFrom = node_of("Echo Keeper", 2, 250, 999);
    c.OtherListKeeper = node_of("ECHOLIST", 1, 1, 1);
    c.mailpath.assign("MAIL\\");
    c.rcvdpath.assign("RCVD\\");
    // rulepath is the keeper's repository and filespath the inbound area. An accepted attachment
    // moves from the second to the first.
    c.rulepath.assign("RULES\\");
    c.filespath.assign("FILES\\");
    c.defbit = kDefSendReply;
    // Type 1 submits rules onward as a file attach and type 2 as message text; tests that need the
    // second form set it themselves.
    c.ruletype = 1;
    for (const char* folder : {"MAIL", "RCVD", "RULES", "FILES"}) (void)t.fs->make_directory(folder);
    EXPECT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
    (void)ctx.logs.activity.open(*t.fs, t.clock, "ACTIVITY.LOG", "");
    (void)ctx.logs.error.open(*t.fs, t.clock, "ERROR.LOG", "");
  }

  // A stored echo FIDO (or `tag`) of Ann Moderator at 2:250/100, password "secret".
  void store_echo(const char* tag, const char* rule_file = "", const char* password = "secret") {
    ECHO e;
    e.version = 3;
    e.areatag.assign(tag);
    e.ShortDesc.assign("The echo of the test");
    // The same name and address that message() puts on its mail, so a submission comes from the
    // echo's own moderator and the password is what decides.
    e.Msgr = node_of("Ann Moderator", 2, 250, 100);
    e.Mod[0] = e.Msgr;
    e.password.assign(password);
    e.RuleFile.assign(rule_file);
    // ASSERT leaves this helper only; the calling test would go on after a failure here.
    ASSERT_TRUE(ctx.db.append(e));
    // The index is built again after each append, so that the new tag can be looked up.
    ASSERT_EQ(build_tag_index(ctx), 0);
  }

  ECHO stored(const char* tag) {
    // The lookup also loads the record as the current echo. Tests rely on that when they change
    // ctx.current_echo or call send_rules afterwards, so a call for the value alone has an effect
    // too.
    EXPECT_EQ(find_echo(ctx, std::string_view(tag)), 0);
    return ctx.current_echo;
  }

  // A message from Ann (2:250/100) to ECHOLIST at the keeper's node, as MAIL\N.MSG.
  std::string message(int number, const std::string& subject, const std::string& body) {
    MessageHeader h;
    h.from_name.assign("Ann Moderator");
    h.to_name.assign("ECHOLIST");
    h.subject.assign(subject);
    h.date_text.assign("05 Mar 03  14:07:08");
    h.orig_net = 250;
    h.orig_node = 100;
    h.dest_net = 250;
    h.dest_node = 999;
    // Set on each message, also on those with the subject MOD RUL, so there the subject and not
    // the attribute must lead to the reading of rule text.
    h.attribute = kAttrFileAttached;
    const std::vector<std::uint8_t> image = write_message_header(h);
    const std::string path = "MAIL\\" + std::to_string(number) + ".MSG";
    // The file is written with a lower-case ending while the returned path has the DOS spelling,
    // so the file system layer has to match names without regard to case. The NUL closes the
    // message text.
    t.write("MAIL/" + std::to_string(number) + ".msg",
            std::string(image.begin(), image.end()) + body + std::string(1, '\0'));
    return path;
  }

  int process(const std::string& path) {
    (void)highmail(*t.fs, ctx.cfg, ctx.screen, netmail);  // replies are numbered above the messages
    // Each message gets a run of its own, while the netmail state is shared by the whole test and
    // carries the numbering on.
    MailRun run(ctx, netmail);
    return process_message(run, path);
  }

  std::string console() const { return t.terminal.output; }
  std::string activity() const { return t.read("ACTIVITY.LOG"); }
  // What MAIL holds, in number order: the handled messages are gone, so these are the
  // messages written during the test.
  std::vector<std::string> replies() const {
    // Directory order is unspecified, and sorting the names as text would put 10 before 2, so the
    // numbers are sorted as integers. Each file in MAIL must have a numeric name, or stoi throws.
    std::vector<std::pair<int, std::string>> numbered;
    for (const auto& e : fsys::directory_iterator(t.dir.file("MAIL"))) {
      numbered.emplace_back(std::stoi(e.path().stem().string()), e.path().filename().string());
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> out;
    for (const auto& [n, name] : numbered) out.push_back(t.read("MAIL/" + name));
    return out;
  }
  // Gives each path below the test folder on a line of its own. The order is unspecified, so a
  // caller can look for lines but not compare the whole text.
  std::string tree() const {
    std::string out;
    for (const auto& e : fsys::recursive_directory_iterator(t.dir.path())) {
      out += fsys::relative(e.path(), t.dir.path()).string() + "\n";
    }
    return out;
  }

  TestContext t;
  Context& ctx;
  NetmailState netmail;
};

TEST_F(RuleFiles, AnAttachedRuleFileForAnEchoWithoutOneBecomesItsRuleFileWithAFilesBbsLine) {
  store_echo("FIDO");
  t.write("FILES/FOO.RUL", "Be nice.\r\n");
  // The subject is the path on the sender's machine, of which only FOO.RUL is used. The file
  // itself is looked up in FILES.
  ASSERT_EQ(process(message(1, "C:\\OUTBOUND\\FOO.RUL", "AREA FIDO\rPASSWORD secret\r")), 0);

  EXPECT_EQ(stored("FIDO").RuleFile.view(), "FOO.RUL");
  EXPECT_EQ(t.read("RULES/FOO.RUL"), "Be nice.\r\n");
  EXPECT_FALSE(t.exists("FILES/FOO.RUL"));
  // The line end comes before the entry, not behind it, and the description starts in column 15: 7
  // characters of name and 7 blanks.
  EXPECT_EQ(t.read("RULES/FILES.BBS"), "\r\nFOO.RUL       Rules for FIDO echo");
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Updating rules for echo FIDO")) << console();
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Moving rule file FOO.RUL"));
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Ruledated area FIDO    The echo of the test"));
  EXPECT_THAT(activity(), ::testing::HasSubstr("Moving rule file FOO.RUL"));
  const std::vector<HISTENTRY> history = testing::history_entries(t.read(kHistoryFile));
  ASSERT_EQ(history.size(), 2u) << "the file's first entry, then the rule file's";
  EXPECT_EQ(history[1].action.view(), "ruledated");
  EXPECT_EQ(history[1].by.view(), "Ann Moderator");
  EXPECT_EQ(history[1].areatag.view(), "FIDO");

  const std::vector<std::string> sent = replies();
  ASSERT_EQ(sent.size(), 1u);
  const MessageHeader h = header_of(sent[0]);
  EXPECT_EQ(h.subject.view(), "Rule file submission reply");
  EXPECT_EQ(h.to_name.view(), "Ann Moderator");
  EXPECT_THAT(sent[0], ::testing::HasSubstr("\r\nMessage received ... Rules file FOO.RUL added to repository ...\r\n"));
  EXPECT_FALSE(t.exists("MAIL/1.msg")) << "a handled message is deleted";
}

TEST_F(RuleFiles, AnAttachedFileOfTheStoredNameReplacesItWithoutAFilesBbsLine) {
  // The stored name is in small letters and the submitted one in capitals. The two must count as
  // the same name, or the submission would be turned away as a collision with the existing
  // RULES/FIDO.RUL.
  store_echo("FIDO", "fido.rul");
  t.write("RULES/FIDO.RUL", "old rules\r\n");
  t.write("FILES/FIDO.RUL", "new rules\r\n");
  ASSERT_EQ(process(message(1, "FIDO.RUL", "AREA FIDO\rPASS secret\r")), 0);

  EXPECT_EQ(t.read("RULES/FIDO.RUL"), "new rules\r\n");
  EXPECT_EQ(stored("FIDO").RuleFile.view(), "FIDO.RUL") << "the submitted spelling is taken";
  EXPECT_FALSE(t.exists("RULES/FILES.BBS"));
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Updating rulefile FIDO.RUL")) << console();
  EXPECT_THAT(activity(), ::testing::HasSubstr("Updating rulefile FIDO.RUL"));
}

TEST_F(RuleFiles, AMissingAttachmentChangesNothingAndIsNotConfirmed) {
  store_echo("FIDO");
  // The message counts as handled, with result 0, although its submission fails. The failure shows
  // in the console and the log, and in the unchanged record, the lack of a reply and the lack of a
  // history file.
  ASSERT_EQ(process(message(1, "FOO.RUL", "AREA FIDO\rPASS secret\r")), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Error: FILES\\FOO.RUL missing")) << console();
  EXPECT_THAT(activity(), ::testing::HasSubstr("Error: FILES\\FOO.RUL missing"));
  EXPECT_TRUE(stored("FIDO").RuleFile.empty());
  EXPECT_TRUE(replies().empty());
  EXPECT_FALSE(t.exists("VELLOMAR.HIS"));
}

TEST_F(RuleFiles, ANewNameCollidingWithAnExistingFileChangesNothing) {
  store_echo("FIDO", "OLD.RUL");
  t.write("RULES/OLD.RUL", "old\r\n");
  // This name is taken in the repository but is not the one FIDO has on record, so accepting it
  // would overwrite the rules of another echo.
  t.write("RULES/OTHER.RUL", "another echo's rules\r\n");
  t.write("FILES/OTHER.RUL", "submitted\r\n");
  ASSERT_EQ(process(message(1, "OTHER.RUL", "AREA FIDO\rPASS secret\r")), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Error: OTHER.RUL already exists")) << console();
  EXPECT_THAT(console(), ::testing::HasSubstr("\n  Error: RULES\\OTHER.RUL already exists"));
  EXPECT_EQ(t.read("RULES/OTHER.RUL"), "another echo's rules\r\n");
  EXPECT_EQ(stored("FIDO").RuleFile.view(), "OLD.RUL");
  // The attachment stays in the inbound area, since nothing was moved.
  EXPECT_TRUE(t.exists("FILES/OTHER.RUL"));
  EXPECT_TRUE(replies().empty());
}

TEST_F(RuleFiles, AWrongPasswordGetsTheErrorReplyAndTheHijackWarningAndTouchesNoRuleFile) {
  store_echo("FIDO", "FIDO.RUL");
  t.write("RULES/FIDO.RUL", "old\r\n");
  t.write("FILES/FIDO.RUL", "hijacked\r\n");
  ASSERT_EQ(process(message(1, "FIDO.RUL", "AREA FIDO\rPASS wrong\r")), 0);
  EXPECT_EQ(t.read("RULES/FIDO.RUL"), "old\r\n");
  EXPECT_EQ(t.read("FILES/FIDO.RUL"), "hijacked\r\n");
  const std::vector<std::string> sent = replies();
  // Two messages go out: the error reply first, then the hijack warning.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(header_of(sent[0]).subject.view(), "Echolist reply");
  EXPECT_THAT(sent[0], ::testing::HasSubstr("does not match previous submission"));
  EXPECT_EQ(header_of(sent[1]).subject.view(), "Hijack Warning");

  // The same for a MOD RUL message.
  ASSERT_EQ(process(message(5, "MOD RUL", "Tag FIDO\rPass wrong\rRule\rNew rules\r")), 0);
  EXPECT_EQ(t.read("RULES/FIDO.RUL"), "old\r\n");
  EXPECT_EQ(replies().size(), 4u) << "the second error reply and warning";
}

TEST_F(RuleFiles, ModRulForAnEchoWithoutRulesWritesTheFourBlankNameAndDropsBlankLines) {
  store_echo("FIDO");
  // Turns the confirmation reply off, which leaves the rule file and the record to be checked.
  ctx.cfg.defbit = 0;
  ASSERT_EQ(process(message(1, "MOD RUL",
                            "\x01MSGID: 2:250/100 12345678\rTag FIDO\rPass secret\rRule text follows\r"
                            "First rule.\r\r   Second rule.\r--- tear\rNot a rule\r")),
            0);
  // The text behind the RULE keyword on its own line is not part of the rules. Of the lines after
  // it, the empty one is dropped, the indented one loses its leading blanks, and the tear line
  // ends the text before "Not a rule".
  EXPECT_EQ(t.read("RULES/    FIDO.RUL"), "First rule.\r\nSecond rule.\r\n");
  const ECHO e = stored("FIDO");
  EXPECT_EQ(e.RuleFile.view(), "    FIDO.RUL");
  EXPECT_EQ(e.Msgr.name.view(), "Ann Moderator");
  EXPECT_FALSE(t.exists("RULES/FILES.BBS")) << "MOD RUL writes no FILES.BBS line";
  EXPECT_FALSE(t.exists("VELLOMAR.HIS")) << "nor a history entry";
}

TEST_F(RuleFiles, ModRulNames) {
  // In these cases the part before the dot comes out eight characters wide: FIDO gets four blanks
  // in front, TENLETTERS is cut to TENLETTE, and EIGHTCHR fits as it is.
  EXPECT_EQ(modrul_rule_name("FIDO"), "    FIDO.RUL");
  EXPECT_EQ(modrul_rule_name("TENLETTERS"), "TENLETTE.RUL");
  EXPECT_EQ(modrul_rule_name("EIGHTCHR"), "EIGHTCHR.RUL");
  EXPECT_EQ(files_bbs_line("FOO.RUL", "FIDO"), "FOO.RUL       Rules for FIDO echo");
  // The name column holds 12 characters and two blanks follow, so the thirteenth character is lost
  // and the descriptions stay aligned.
  EXPECT_EQ(files_bbs_line("THIRTEENCHARS", "X"), "THIRTEENCHAR  Rules for X echo");
}

TEST_F(RuleFiles, ModRulWithoutARuleLineGetsTheErrorReply) {
  store_echo("FIDO", "FIDO.RUL");
  t.write("RULES/FIDO.RUL", "old\r\n");
  // One body reaches the tear line before any RULE line, the other ends without one. Both must
  // leave the stored rules alone, not replace them with an empty file.
  for (const char* body : {"Tag FIDO\rPass secret\r--- tear line\rlater\r", "Tag FIDO\rPass secret\rjust text\r"}) {
    t.terminal.output.clear();
    // Number 1 can be used again because the handled message is deleted, and its reply got a
    // higher number.
    ASSERT_EQ(process(message(1, "MOD RUL", body)), 0);
    EXPECT_EQ(t.read("RULES/FIDO.RUL"), "old\r\n") << body;
  }
  const std::vector<std::string> sent = replies();
  ASSERT_EQ(sent.size(), 2u);
  for (const std::string& reply : sent) {
    EXPECT_THAT(reply, ::testing::HasSubstr("\r\nYour MOD RUL update did not contain RULE Text information\r\n"))
        << reply;
  }
}

TEST_F(RuleFiles, ModRulBodyReaderKeepsOnlyItsFourKeywords) {
  MessageHeader h;
  h.from_name.assign("Ann");
  h.orig_net = 250;
  h.orig_node = 100;
  ECHO work;
  MessageState state;
  CollectedNotes notes;
  const ModRulBody body = read_modrul_body(
      "Title ignored\rTAGNAME fido\rPASS old,new\rFROM Bob Other, 2:250/5\rRULEText here\r\x01Via x\rLine\r", 2, h,
      work, state, notes);
  EXPECT_EQ(body.form, ModRulForm::kRuleText);
  // The tag is put into capitals but the password keeps its spelling. At the comma "old,new"
  // splits into the password to check, kept in the work record, and its replacement, kept in the
  // state.
  EXPECT_EQ(work.areatag.view(), "FIDO");
  EXPECT_EQ(work.password.view(), "old");
  EXPECT_EQ(state.new_password, "new");
  EXPECT_EQ(work.Msgr.node, 5);
  // The \x01 line between the keyword and the text is passed over, and "here" behind RULEText is
  // not taken as a rule.
  EXPECT_EQ(body.rules, std::vector<std::string>{"Line"});
  EXPECT_EQ(state.error_count, 0) << "other keywords are no error";
}

// The submission to the outside list keeper: a file attach carries exactly Local and File
// attached and the rule file's path; the text form the configured bits and the rules.
TEST_F(RuleFiles, RuleSubmissionFormsAndAttributes) {
  store_echo("FIDO", "FIDO.RUL");
  // The second line looks like a tear line on purpose. It must go out as "-!-", because a reader
  // that stops at "---" would lose the rest of the rules.
  t.write("RULES/FIDO.RUL", "Rule one\r\n--- not a tear line\r\n");
  ctx.cfg.replybit = kReplyPrivate | kReplyCrash | kReplyHold;
  // send_rules works on the current echo, so the record has to be loaded first.
  ASSERT_EQ(find_echo(ctx, std::string_view("FIDO")), 0);

  ctx.cfg.ruletype = 1;
  ASSERT_EQ(send_rules(ctx, netmail, RuleRecipientWords{}), 0);
  ctx.cfg.ruletype = 2;
  // The words replace the address but not the name: the message still goes to ECHOLIST, now at
  // 2:5020/1.
  ASSERT_EQ(send_rules(ctx, netmail, RuleRecipientWords{"to", "2:5020/1"}), 0);

  const std::string attach = t.read("MAIL/1.msg"), text = t.read("MAIL/2.msg");
  const MessageHeader a = header_of(attach), b = header_of(text);
  // Local is 0x0100 and File attached 0x0010. The Private, Crash and Hold bits set above must not
  // show up here, though they do in the text form.
  EXPECT_EQ(a.attribute, 0x0110);
  // The subject of a file attach tells the mailer which file to send, so it has to be the path as
  // the host knows it.
  EXPECT_EQ(a.subject.view(), t.fs->host_path("RULES\\FIDO.RUL"));
  EXPECT_EQ(a.to_name.view(), "ECHOLIST");
  EXPECT_EQ(a.dest_net, 1);
  EXPECT_EQ(a.from_name.view(), "Echo Keeper");
  EXPECT_THAT(attach, ::testing::HasSubstr("\r\nTAG FIDO\r\nPASSword secret")) << attach;
  EXPECT_THAT(attach, ::testing::Not(::testing::HasSubstr("Rule one"))) << "the mailer sends the file itself";

  EXPECT_EQ(b.attribute, kAttrLocal | kAttrPrivate | kAttrCrash | kAttrHold);
  EXPECT_EQ(b.subject.view(), "MOD RUL");
  EXPECT_EQ(b.dest_net, 5020);
  EXPECT_THAT(text, ::testing::HasSubstr("\r\nTAG FIDO\r\nPASSword secret\r\nRULEText Rules for area FIDO \r\nRule one\r\n-!- not a tear line"))
      << text;
  EXPECT_THAT(console(), ::testing::HasSubstr("  Submitting file-attach ")) << console();
  EXPECT_THAT(console(), ::testing::HasSubstr("  Including text of rule file in 2.MSG to ECHOLIST at 2:5020/1"));
  EXPECT_THAT(activity(), ::testing::HasSubstr("  Including text of rule file in 2.MSG"));

  // TO with a name before the address: no rules go out.
  EXPECT_EQ(send_rules(ctx, netmail, RuleRecipientWords{"TO", "Someone"}), 1);
  EXPECT_FALSE(t.exists("MAIL/3.msg"));
  // A missing rule file is named and nothing is written.
  ctx.current_echo.RuleFile.assign("GONE.RUL");
  EXPECT_EQ(send_rules(ctx, netmail, RuleRecipientWords{}), 1);
  EXPECT_THAT(console(), ::testing::HasSubstr("\nCan't find GONE.RUL to submit"));
  EXPECT_FALSE(t.exists("MAIL/3.msg"));
}

TEST_F(RuleFiles, ForwardingSubmissionsPassesTheTakenRulesOn) {
  store_echo("FIDO");
  ctx.cfg.defbit = kDefSendReply | kDefForward;
  ctx.cfg.ruletype = 2;
  t.write("FILES/FOO.RUL", "Be nice.\r\n");
  ASSERT_TRUE(process_mail(ctx, netmail, std::nullopt) == 0);  // an empty folder
  (void)message(1, "FOO.RUL", "AREA FIDO\rPASS secret\r");
  (void)highmail(*t.fs, ctx.cfg, ctx.screen, netmail);
  // Runs over the whole folder, as in real use, instead of handing over a single message. Number 1
  // is the submission, 2 the reply to Ann and 3 the rules passed on as text, since ruletype is 2.
  const OrEnd<int> done = process_mail(ctx, netmail, std::nullopt);
  EXPECT_TRUE(done == 0) << "the database was written";
  const std::vector<std::string> sent = replies();
  ASSERT_EQ(sent.size(), 2u) << console();
  EXPECT_EQ(header_of(t.read("MAIL/2.msg")).subject.view(), "Rule file submission reply");
  EXPECT_EQ(header_of(t.read("MAIL/3.msg")).subject.view(), "MOD RUL") << console();
  EXPECT_THAT(t.read("MAIL/3.msg"), ::testing::HasSubstr("Be nice."));
}

// Names that could reach outside rulepath and filespath are refused as errors of the
// submission; nothing outside the two folders is read, written, moved or deleted.
TEST_F(RuleFiles, HostileNamesAreRefused) {
  const std::string before_outside = "outside\r\n";
  // Two files share a name but differ in content: this one lies where a step back out of FILES or
  // RULES would lead, the other where a submission may be taken from.
  t.write("X.RUL", before_outside);
  t.write("FILES/X.RUL", "inside\r\n");
  store_echo("FIDO");
  struct Case {
    const char* subject;
    bool refused;  // the subject's own name part is taken when it is plain
  };
  // A subject is a path on the sender's side: its last part names the file in filespath.
  // Steps back and control characters are refused outright.
  const std::vector<Case> subjects = {
      {"..\\..\\X.RUL", true}, {"FILES\\..\\X.RUL", true}, {"X\x07.RUL", true}, {"\x1b[2J.RUL", true},
      {"C:\\X.RUL", false},   {"/tmp/x.rul", false},
  };
  for (const Case& c : subjects) {
    SCOPED_TRACE(c.subject);
    t.terminal.output.clear();
    ASSERT_EQ(process(message(1, c.subject, "AREA FIDO\rPASS secret\r")), 0);
    if (c.refused) {
      EXPECT_TRUE(stored("FIDO").RuleFile.empty());
      EXPECT_THAT(activity(), ::testing::HasSubstr("Invalid rule file name: "));
    }
    EXPECT_EQ(t.read("X.RUL"), before_outside);
  }

  // A stored rule-file name that is not plain (from an old database) is never a MOD RUL
  // target, nor submitted.
  for (const char* hostile : {"..\\..\\X.RUL", "C:\\X.RUL", "/tmp/x.rul", "A\x01.RUL"}) {
    SCOPED_TRACE(hostile);
    (void)stored("FIDO");
    ctx.current_echo.RuleFile.assign(hostile);
    // Writes the changed record back, so that processing the message finds the name in the
    // database and not just in memory.
    ASSERT_EQ(rewrite_current(ctx), 0);
    const std::size_t replies_before = replies().size();
    ASSERT_EQ(process(message(1, "MOD RUL", "Tag FIDO\rPass secret\rRule\rSneaky\r")), 0);
    EXPECT_EQ(replies().size(), replies_before + 1) << "answered as a refusal" << console();
    EXPECT_EQ(t.read("X.RUL"), before_outside);
    // The refusal leaves the record as it was; the bad name is not replaced by one made from the
    // tag.
    EXPECT_EQ(stored("FIDO").RuleFile.view(), hostile);
    EXPECT_EQ(send_rules(ctx, netmail, RuleRecipientWords{}), 1);
  }
  // The refused rule text reached no file (the handled messages are gone from MAIL).
  for (const auto& e : fsys::recursive_directory_iterator(t.dir.path())) {
    // Folders have no content to read. The replies in MAIL are searched as well, so a refusal must
    // not quote the rule text.
    if (!e.is_regular_file()) continue;
    const std::string name = fsys::relative(e.path(), t.dir.path()).string();
    EXPECT_THAT(t.read(name), ::testing::Not(::testing::HasSubstr("Sneaky"))) << name;
  }
  const std::string files = tree();
  for (const std::string& line : {std::string("X.RUL\n"), std::string("FILES\n")}) {
    EXPECT_THAT(files, ::testing::HasSubstr(line)) << files;
  }
}

// A subject's path on the sender's side gives only its last part, which must be plain.
TEST_F(RuleFiles, PlainNamesFromSubjects) {
  // Both kinds of slash separate the parts, and the spelling of the last part is kept.
  EXPECT_EQ(rule_name_from_subject("C:\\FIDO\\FILES\\FOO.RUL"), "FOO.RUL");
  EXPECT_EQ(rule_name_from_subject("/var/spool/ftn/inbound/foo.rul"), "foo.rul");
  EXPECT_EQ(rule_name_from_subject("FOO.RUL"), "FOO.RUL");
  // The name is cut to 13 characters, so here even the extension is lost.
  EXPECT_EQ(rule_name_from_subject("ABCDEFGHIJKLMNOP.RUL"), "ABCDEFGHIJKLM");
  EXPECT_EQ(rule_name_from_subject("..\\..\\X.RUL"), std::nullopt);
  // The last part is itself a step back, and for "C:" further down nothing is left behind the
  // drive; neither gives a name.
  EXPECT_EQ(rule_name_from_subject("X\\.."), std::nullopt);
  EXPECT_EQ(rule_name_from_subject("X\tY.RUL"), std::nullopt);
  EXPECT_EQ(rule_name_from_subject(""), std::nullopt);
  EXPECT_EQ(rule_name_from_subject("C:"), std::nullopt);
}

TEST_F(RuleFiles, TouchFileSetsTodaysDate) {
  t.write("RULES/A.RUL", "x");
  // The file just written carries the host's own date, so agreement with the test clock shows that
  // touch_file set it. Only the day is compared, not the time.
  ASSERT_EQ(touch_file(*t.fs, t.clock, "RULES\\A.RUL"), 0);
  FileTime when;
  ASSERT_TRUE(t.fs->get_file_time("RULES\\A.RUL", when).ok());
  const CivilTime now = t.clock.local_now();
  EXPECT_EQ(when.year, now.year);
  EXPECT_EQ(when.month, now.month);
  EXPECT_EQ(when.day, now.day);
}

}  // namespace
}  // namespace vellomar
