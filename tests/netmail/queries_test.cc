/*
 * Checks the answers to echo list queries and cookbook requests by running the reply functions
 * over a small keeper's folder and comparing the message file they store, in many tests byte for
 * byte. QueryFolder prepares the configuration, the echo database and the incoming header; a test
 * then hands a query body to answer(), which calls query_reply and reads the file back. The
 * expected bytes are joined in stored order: header, control lines, introduction, findings, tear
 * line, closing NULs. Changes to the configuration or the query header must come before the answer
 * is asked for, and one folder serves one answer, because answer() reads a fixed file name.
 */
#include "netmail/queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "tests/search/recipe_file_builder.h"
#include "tests/support/byte_image.h"
#include "tests/support/echo_samples.h"
#include "tests/support/test_context.h"
#include "tests/support/text_files.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::ByteImage;
using testing::node_of;
using testing::sp;
using testing::TestContext;
using testing::crlf;

// Pads a tag to the 20 columns it takes in a listing: FIDONEWS has 8 characters and gets 12
// blanks. The tag must not be longer than 20 characters, since the subtraction is unsigned and
// would wrap.
std::string tag20(std::string_view tag) { return std::string(tag) + sp(20 - tag.size()); }

// The stored header of an answer from the keeper (2:250/100), dated by the test clock.
ByteImage answer_header(std::string_view to, int dest_zone, int dest_net, int dest_node, std::uint16_t attribute) {
  // The header is 190 bytes, with texts at fixed offsets and numbers as 16-bit fields. Node and
  // net of the two ends are interleaved: destination node at 166, sender's node at 168, sender's
  // net at 172, destination net at 174, then the two zones at 176 and 178.
  ByteImage h(190);
  h.text(0, "Echo Keeper").text(36, to).text(72, "Query response").text(144, "22 Dec 26  10:30:08");
  h.u16(166, static_cast<std::uint16_t>(dest_node)).u16(168, 100).u16(172, 250);
  h.u16(174, static_cast<std::uint16_t>(dest_net)).u16(176, static_cast<std::uint16_t>(dest_zone)).u16(178, 2);
  h.u16(186, attribute);
  return h;
}

// Control lines of an answer to `dest`; the MSGID serial is 10:30:01 on a Tuesday in December.
std::string kludges(std::string_view dest) {
  // INTL names the destination first and the sender second. The PID line ends in a lone CR because
  // the text that follows starts with a line end of its own.
  return "\x01INTL " + std::string(dest) + " 2:250/100\r\n\x01MSGID: 2:250/100 0130102b\r\n\x01PID: Vellomar 3.48\r";
}

constexpr char kIntro[] = "\nThis message was generated in response to your vellomar query.";
constexpr char kCookIntro[] = "\nThis message was generated in response to your cookbook query.";
// Joined to the answer without crlf(), so these line ends stay bare CRs in the expected file.
constexpr char kTear[] = "\r--- Vellomar 3.48\r";
// The length is given because a string built from the literal alone would stop at the first NUL
// and be empty.
const std::string kNuls("\0\0", 2);

// The whole stored answer to Jane Asker at 2:250/42 with `findings` (written with "\n").
std::string plain_answer(std::string_view findings) {
  // The attribute 0x0101 is Local (0x0100) and Private (0x0001). The folder's replybit asks for
  // Crash and Kill/Sent, so this also shows that query answers do not take their attributes from
  // it.
  return answer_header("Jane Asker", 2, 250, 42, 0x0101).str() + kludges("2:250/42") + crlf(kIntro) +
         crlf(findings) + kTear + kNuls;
}

ECHO sample(const char* tag, const char* group, const char* title) {
  ECHO e;
  e.version = 3;
  e.areatag.assign(tag);
  e.group.assign(group);
  e.ShortDesc.assign(title);
  return e;
}

// A keeper's folder with four echoes and a query from Jane Asker at 250/42.
struct QueryFolder {
  QueryFolder() {
    CFG& cfg = ctx().cfg;
    cfg.ListKeeper = node_of("Echo Keeper", 2, 250, 100, 0, "", "");
    cfg.InternetGateway = node_of("UUCP Gate", 2, 250, 200, 0, "", "");
    cfg.mailpath.assign("MAIL\\");
    cfg.cookpath.assign("COOKBOOK\\");
    cfg.replybit = 0x02 | 0x04;  // Crash and Kill/Sent, not Private
    // EXPECT is used throughout this constructor because the ASSERT macros return from the
    // function, which a constructor does not allow.
    EXPECT_TRUE(tc_.fs->make_directory("MAIL").ok());

    // FN_TWO is in group FNXYZ so that a search for group FN has a near miss: it must list
    // FIDONEWS and FN_ONE and leave this one out. COOKING has no group, which drops the bracketed
    // part from its entry.
    std::vector<ECHO> echoes = {sample("FIDONEWS", "FN", "FidoNet News"), sample("FN_ONE", "FN", "First of the FN group"),
                                sample("FN_TWO", "FNXYZ", "Cut group"), sample("COOKING", "", "Recipes and food")};
    // The same moderator stands in the first slot of one echo and the second slot of another, so a
    // moderator search that looks at the first slot alone would find one area instead of two.
    echoes[0].Mod[0] = node_of("First Last", 2, 250, 1, 0, "", "");
    echoes[3].Mod[1] = node_of("First Last", 2, 250, 1, 0, "", "");
    echoes[3].password.assign("SECRET");
    std::string bytes = testing::database_bytes(echoes);
    tc_.write("VELLOMAR.DAT", bytes);
    EXPECT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
    EXPECT_EQ(build_tag_index(ctx()), 0);

    query_.from_name.assign("Jane Asker");
    query_.to_name.assign("ECHOLIST");
    query_.subject.assign("ECHOLIST QUERY");
    query_.orig_zone = 9;  // the header's zone is never taken; the keeper's is, or a control line's
    query_.orig_net = 250;
    query_.orig_node = 42;
    query_.dest_net = 250;
    query_.dest_node = 100;
    query_.attribute = kAttrPrivate;
    // A count other than zero, though answer_header sets no read count: the answer gets a header
    // of its own and is not a copy of the query's.
    query_.times_read = 3;
  }
  Context& ctx() { return *tc_.ctx; }

  // Answers `text` and gives back the stored answer, 1.msg in the mail folder.
  std::string answer(std::string_view text) {
    // A result of 0 means the answer was stored. The mail folder starts empty, so the first answer
    // is number 1; a second call on the same folder would still read back the first file.
    EXPECT_EQ(query_reply(ctx(), netmail_, query_, text), 0);
    return tc_.read("MAIL/1.msg");
  }

  TestContext tc_;
  NetmailState netmail_;
  MessageHeader query_;
};


TEST(QueryTest, AnswersAreStoredWithTheFindingsInTheChosenForm) {
  struct Case {
    const char* text;
    std::string findings;
  };
  // A short entry starts with a line end and has none behind it, so entries can be joined directly
  // and the closing "Found" line brings its own.
  const std::string fidonews = "\n" + tag20("FIDONEWS") + "(FN) FidoNet News";
  const std::string fn_one = "\n" + tag20("FN_ONE") + "(FN) First of the FN group";
  const std::string cooking = "\n" + tag20("COOKING") + "Recipes and food";
  // The moderator, group, description and tagspec searches close with a count when they find
  // something, while a tag search has no count line. Search words come back in capitals, and in
  // the moderator, description and tagspec searches '_' becomes a blank. That is why FN_* finds
  // nothing, while FN?O* reaches FN_ONE: '?' stands for the underscore, and the T of FN_TWO does
  // not match the O.
  const std::vector<Case> cases = {
      {"/SHORT /TAG fidonews", "\n\nSearching for Areatag FIDONEWS...\n" + fidonews},
      {"/TAG NOSUCH\r", "\n\nSearching for Areatag NOSUCH...\n\nCan't find a listing for NOSUCH"},
      {"/LIST\r-M FIRST_LAST\r",
       "\n\nSearching for areas moderated by FIRST LAST...\n" + fidonews + cooking +
           "\nFound 2 areas moderated by FIRST LAST...\n"},
      {"/M NOBODY", "\n\nSearching for areas moderated by NOBODY...\n\nCan't find a listing for NOBODY"},
      {"/SHORT\r/G FN\r",
       "\n\nSearching for areas in group FN...\n" + fidonews + fn_one + "\nFound 2 areas in group FN...\n"},
      // The group word is cut to five characters.
      {"/SHORT /G FNXYZ99",
       "\n\nSearching for areas in group FNXYZ...\n\n" + tag20("FN_TWO") + "(FNXYZ) Cut group" +
           "\nFound 1 areas in group FNXYZ...\n"},
      {"/G NONE", "\n\nSearching for areas in group NONE...\n\nCan't find any areas in group NONE"},
      {"/SHORT /PM FIRST_LAST",
       "\n\nSearching for areas moderated by FIRST LAST...\n" + fidonews + cooking +
           "\nFound 2 areas moderated by FIRST LAST...\n"},
      {"/SHORT /PD and_food",
       "\n\nSearching for areas with AND FOOD in the descriptions...\n" + cooking + "\nFound 1 areas with \"AND FOOD\"...\n"},
      {"/PD nothing", "\n\nSearching for areas with NOTHING in the descriptions...\n\nCan't find a listing with \"NOTHING\""},
      // '_' is a blank here too.
      {"/SHORT /PT FN_*", "\n\nSearching for areas with tagspec FN *...\n\nCan't find any listings for tagspec FN *"},
      {"/SHORT /PT FN?O*",
       "\n\nSearching for areas with tagspec FN?O*...\n" + fn_one + "\nFound 1 areas matching FN?O*...\n"},
      // "/P" alone changes nothing; "/TAGSPEC" is a tag search.
      {"/SHORT /P FIDONEWS", ""},
      {"/SHORT /TAGSPEC FN*", "\n\nSearching for Areatag FN*...\n\nCan't find a listing for FN*"},
      // One word and no switch: the introductory sentence only.
      {"FIDONEWS", ""},
      // Origin lines, gateway lines and control lines are not searched; "---" ends the query.
      {"/SHORT /T\r * Origin: FN_ONE (2:250/42)\rFrom: FN_ONE\r\x01Via FN_ONE\rFIDONEWS\r--- GoldED\rFN_ONE",
       "\n\nSearching for Areatag FIDONEWS...\n" + fidonews},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QueryFolder folder;  // each answer in a folder of its own, numbered 1
    EXPECT_EQ(folder.answer(c.text), plain_answer(c.findings));
  }
}

}  // namespace
}  // namespace vellomar

namespace vellomar {
namespace {

TEST(QueryTest, AnInternetUserIsAnsweredThroughTheGatewayWithAToLine) {
  QueryFolder folder;
  // The literal is split before FMPT because F is a hexadecimal digit and would otherwise be taken
  // into the \x01 escape. The zone 3 comes from the MSGID line, but net and node 250/42 come from
  // the query's header.
  const std::string text =
      "\x01MSGID: 3:250/200 1234abcd\r\x01REPLYADDR jane@example.org\r\x01" "FMPT 5\r"
      "Subject: list please\r/SHORT /T FIDONEWS\rREPLYADDR bob@example.net\r";
  const std::string got = folder.answer(text);
  // To the gateway's name and node, Private and Local; the reply address on a "To:" line
  // behind the control lines, and the body's REPLYADDR written as the body writes lines.
  const std::string want = answer_header("UUCP Gate", 2, 250, 200, 0x0101).str() + kludges("2:250/200") +
                           "To: jane@example.org\r\n" + crlf(kIntro) +
                           crlf("\n\nSearching for Areatag FIDONEWS...\n\n" + tag20("FIDONEWS") + "(FN) FidoNet News") +
                           "To: bob@example.net\r\r\n" + kTear + kNuls;
  EXPECT_EQ(got, want);
  // The console names the person who asked, not the gateway to which the message is addressed.
  EXPECT_THAT(folder.tc_.terminal.output, ::testing::HasSubstr("\nReplying with message to Jane Asker at 3:250/42"));
}

TEST(QueryTest, WithoutAGatewayTheAnswerGoesBackToTheSenderUnderTheAddress) {
  QueryFolder folder;
  // A net of 0 stands for no gateway being configured.
  folder.ctx().cfg.InternetGateway.net = 0;
  // The sender's address is the second one on the INTL line, so the answer goes to zone 3. Without
  // a gateway the Internet address becomes the addressee's name and is still repeated on the "To:"
  // line.
  const std::string got = folder.answer("\x01INTL 2:250/100 3:250/42\r\x01REPLYADDR jane@example.org\r");
  const std::string want = answer_header("jane@example.org", 3, 250, 42, 0x0101).str() + kludges("3:250/42") +
                           "To: jane@example.org\r\n" + crlf(kIntro) + kTear + kNuls;
  EXPECT_EQ(got, want);
}

TEST(QueryTest, APointIsAnsweredAtItsPointAndTheQuerysOwnDestinationPointIsNotKept) {
  QueryFolder folder;
  // FMPT 7 is the sender's point and must come back as TOPT 7 and in the header. TOPT 3 belongs to
  // the query's own destination, and copying it would send the answer to the wrong point.
  const std::string got = folder.answer("\x01MSGID: 3:250/42.7 1a2b3c4d\r\x01" "FMPT 7\r\x01TOPT 3\r/T NOSUCH");
  ByteImage header = answer_header("Jane Asker", 3, 250, 42, 0x0101);
  header.u16(180, 7);  // the destination point
  const std::string want = header.str() +
                           "\x01INTL 3:250/42 2:250/100\r\n\x01TOPT 7\r\n\x01MSGID: 2:250/100 0130102b\r\n"
                           "\x01PID: Vellomar 3.48\r" +
                           crlf(kIntro) + crlf("\n\nSearching for Areatag NOSUCH...\n\nCan't find a listing for NOSUCH") +
                           kTear + kNuls;
  EXPECT_EQ(got, want);
  EXPECT_THAT(folder.tc_.terminal.output, ::testing::HasSubstr("\nReplying with message to Jane Asker at 3:250/42"));
}

TEST(QueryTest, TheDetailFormIsTheLongEntry) {
  QueryFolder folder;
  const std::string got = folder.answer("/TAG FIDONEWS");
  // No form switch is given, so the long entry is the default. The title's 12 characters and 58
  // blanks fill 70 columns behind the indent of 5.
  const std::string findings = crlf("\n\nSearching for Areatag FIDONEWS...\n\n" + tag20("FIDONEWS") + "\n     FidoNet News" +
                                    sp(58) + "\n          No Description given\n          Status: Active  ");
  EXPECT_THAT(got, ::testing::HasSubstr(crlf(kIntro) + findings)) << got;
  EXPECT_THAT(got, ::testing::HasSubstr(crlf("\n     Moderators:   First Last, 2:250/1")));
}

TEST(QueryTest, TheSubmissionFormHasALineEndOnEachSide) {
  QueryFolder folder;
  const std::string got = folder.answer("/MODUPD /T COOKING");
  EXPECT_THAT(got, ::testing::HasSubstr(crlf("Searching for Areatag COOKING...\n\n\nTAGname COOKING\nTITLe   Recipes and food")))
      << got;
  // SECRET is the stored password of COOKING, the very echo being listed, so the form must leave
  // it out.
  EXPECT_THAT(got, ::testing::Not(::testing::HasSubstr("SECRET")));
}

TEST(QueryTest, HelpTextFollowsTheFindings) {
  QueryFolder folder;
  folder.tc_.write("VELLOMAR.QUE", "Send /TAG and a tag\r\nto ask.\r\n");
  // The help text comes last even though /HELP is the first switch, and it joins the findings with
  // no line end between them.
  EXPECT_EQ(folder.answer("/HELP /SHORT /T FN_ONE"),
            plain_answer("\n\nSearching for Areatag FN_ONE...\n\n" + tag20("FN_ONE") +
                         "(FN) First of the FN group" + "Send /TAG and a tag\nto ask.\n"));
  // With no help file in the folder, /HELP still gets an answer, made of the introduction alone.
  QueryFolder missing;
  EXPECT_EQ(missing.answer("/HELP"), plain_answer(""));
}

TEST(QueryTest, AFormatTextNeverShowsPasswords) {
  QueryFolder folder;
  folder.ctx().switches.show_passwords = true;  // "/PASS" for the keeper's own lists
  // %Pass yields nothing even with the switch on, which leaves the two bars side by side. The
  // switch itself must still be on afterwards, as it belongs to the keeper's session.
  EXPECT_EQ(folder.answer("/FORMAT\r[%Tag|%Pass|%Titl]\r%---\r/T COOKING"),
            plain_answer("\n\nSearching for Areatag COOKING...\n[COOKING||Recipes and food]\n"));
  EXPECT_TRUE(folder.ctx().switches.show_passwords);
}

TEST(QueryTest, AFormatLineThatCannotBeReadIsShownOnTheConsole) {
  QueryFolder folder;
  folder.ctx().switches.menu_mode = true;
  // The empty line ends the format with an error, but the line read before it is kept and used, so
  // the search is still answered.
  EXPECT_EQ(folder.answer("/FORMAT\r%Tag\r\r/T FN_ONE"),
            plain_answer("\n\nSearching for Areatag FN_ONE...\nFN_ONE\n"));
  const std::string& console = folder.tc_.terminal.output;
  EXPECT_THAT(console, ::testing::HasSubstr("\aError in Formatting"));
  EXPECT_THAT(console, ::testing::HasSubstr("\n - any key - "));
}

TEST(QueryTest, ASearchWordBeforeAnyModeOnlyNotesItOnTheConsole) {
  QueryFolder folder;
  EXPECT_EQ(folder.answer("FIDONEWS"), plain_answer(""));
  EXPECT_THAT(folder.tc_.terminal.output, ::testing::HasSubstr("\nNot ready for prime time"));
}

TEST(QueryTest, BadBodiesStillGetABoundedAnswer) {
  std::string binary;
  // 7919 is odd, so every run of 256 steps goes through all 256 byte values once, NULs and control
  // characters included.
  for (int i = 0; i < 20000; ++i) binary.push_back(static_cast<char>((i * 7919 + 13) % 256));
  std::string too_long_format = "/FORMAT\r";
  // Each line has 64 characters and a line end, so 30 of them come to 1950, more than the format
  // buffer holds.
  for (int i = 0; i < 30; ++i) too_long_format += std::string(60, 'x') + "%Tag\r";
  too_long_format += "---\r/T FIDONEWS";
  const std::vector<std::string> bodies = {binary, "/T " + std::string(100000, 'W'), too_long_format};
  for (const std::string& body : bodies) {
    QueryFolder folder;
    const std::string got = folder.answer(body);
    ASSERT_GE(got.size(), 190u);
    EXPECT_TRUE(got.ends_with(std::string(kTear) + kNuls));
    // A tag that is not found is printed twice, so the word of 100000 characters would break this
    // bound if it were not cut.
    EXPECT_LT(got.size(), 200000u);
  }
  QueryFolder word;
  // The rest of an overlong word is dropped, not searched for as a second word.
  EXPECT_EQ(word.answer("/T " + std::string(100000, 'w')),
            plain_answer("\n\nSearching for Areatag " + std::string(kQueryWordLimit, 'W') + "...\n\nCan't find a listing for " +
                         std::string(kQueryWordLimit, 'W')));
}

TEST(QueryTest, NoAnswerWhenTheMessageCannotBeCreated) {
  QueryFolder folder;
  // The folder does not exist and is not created on demand, so both kinds of reply report 1.
  folder.ctx().cfg.mailpath.assign("NOFOLDER\\");
  EXPECT_EQ(query_reply(folder.ctx(), folder.netmail_, folder.query_, "/T FIDONEWS"), 1);
  EXPECT_EQ(cookbook_reply(folder.ctx(), folder.netmail_, folder.query_, ""), 1);
}

TEST(QueryTest, TheCookbookAnswerFollowsTheNetmailDefaults) {
  QueryFolder folder;
  testing::RecipeFileBuilder files;
  files.add({"Bean Soup", {"Soups"}, 4, "bowls", {}, {}}).add({"Pea Stew", {"Stews"}, 2, "pots", {}, {}});
  folder.tc_.write("cookbook/index.mme", files.index_bytes());
  folder.tc_.write("cookbook/ingred.mme", files.ingredient_bytes());
  folder.tc_.write("cookbook/direct.mme", files.direction_bytes());
  folder.query_.to_name.assign("COOKBOOK");
  folder.query_.subject.assign("soup");
  // Here the body supplies the zone, while the search word is the message's subject: "soup" finds
  // Bean Soup and not Pea Stew.
  ASSERT_EQ(cookbook_reply(folder.ctx(), folder.netmail_, folder.query_, "\x01MSGID: 3:250/42 1\rREPLYADDR x@y\r"), 0);
  // Local, Crash and Kill/Sent as replybit says, not Private; no gateway, no "To:" line.
  const std::string want =
      answer_header("Jane Asker", 3, 250, 42, 0x0182).str() + kludges("3:250/42") + crlf(kCookIntro) +
      crlf("\nMMMMM----- Recipe from Meal-Master database\n\n      Title: Bean Soup \n Categories: Soups"
           "\n      Yield: 4 bowls\n\n\n\nMMMMM\n") +
      kTear + kNuls;
  EXPECT_EQ(folder.tc_.read("MAIL/1.msg"), want);
  EXPECT_THAT(folder.tc_.terminal.output, ::testing::HasSubstr("\n  Replying with message (1.MSG) to Jane Asker at 3:250/42"));
}

}  // namespace
}  // namespace vellomar
