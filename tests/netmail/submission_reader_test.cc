/*
 * Feeds short submission forms to read_submission and checks what it leaves in the work echo, the
 * sender's header, the message state and the notes. Apart from one direct call, read_form reads
 * each form into a fresh Outcome, so nothing passes between forms, while inside a form a later
 * line can replace, extend or clear what an earlier one set. Most forms open with a Tag line,
 * because the call returns 1 when no areatag was found. Where the input is garbage, expect_bounded
 * checks limits instead of exact values.
 */
#include "netmail/submission_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vellomar {
namespace {

// Differs from zone 5 of the sample sender, so a result shows which of the two an address without
// a zone was given.
constexpr std::uint16_t kKeeperZone = 2;

// Holds what one call takes and changes. The result starts at -1, which neither a found areatag
// (0) nor a missing one (1) gives.
struct Outcome {
  int result = -1;
  MessageHeader header;
  ECHO work;
  MessageState state;
  CollectedNotes notes;
};

// A message from Ann Sender at 250/100 in zone 5.
MessageHeader sender_header() {
  MessageHeader h;
  h.from_name.assign("Ann Sender");
  h.orig_zone = 5;
  h.orig_net = 250;
  h.orig_node = 100;
  return h;
}

void read_form(const std::string& form, Outcome& out) {
  out.header = sender_header();
  out.work.areatag.assign("STALE");  // the reader starts from a cleared work echo
  out.result = read_submission(form, kKeeperZone, out.header, out.work, out.state, out.notes);
}

struct FormCase {
  const char* name;
  std::string form;
  std::function<void(const Outcome&)> check;
};

void run_cases(const std::vector<FormCase>& cases) {
  for (const FormCase& c : cases) {
    // Failures are raised inside the check lambdas, so the trace has to add which row of the table
    // was being read.
    SCOPED_TRACE(c.name);
    Outcome out;
    read_form(c.form, out);
    c.check(out);
  }
}

// Keywords are matched by their beginning and without regard to case: Tag and TAGname: both set
// the areatag, Titl and TITLE the short description. A value too long for its field is cut without
// an error.
TEST(SubmissionReader, KeywordsFillTheWorkEcho) {
  run_cases({
      {"TAG is upper-cased; a later AREA replaces it", "TAG fidonews\r\nAREA netmail.test\r\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.result, 0);
         EXPECT_EQ(o.work.areatag.view(), "NETMAIL.TEST");
       }},
      {"TAGname with a colon, cut to 35", "TAGname: abcdefghijklmnopqrstuvwxyz0123456789XYZ\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.areatag.view(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"); }},
      {"TITLE cut to 55",
       "Tag X\nTITLE 1234567890123456789012345678901234567890123456789012345678901234567890\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.work.ShortDesc.view(), "1234567890123456789012345678901234567890123456789012345");
       }},
      {"fields cut to their limits",
       "Tag X\nORIGIN 12345678901234567890123456789012345\nDISTRIBUTION Zone 2 only\n"
       "GATEWAY 2:250/1\nGROUP ABCDEFG\nRULEFILE FIDONEWS.RULES.TXT\nLANGUAGE "
       "Englishenglishenglishenglish\n",
       [](const Outcome& o) {
         // ORIGIN brings 35 characters and keeps 29, GROUP keeps 5 of 7, RULEFILE 13 of 18 and
         // LANGUAGE 25 of 28; the other two values fit.
         EXPECT_EQ(o.work.OrigNetw.view(), "12345678901234567890123456789");
         EXPECT_EQ(o.work.distribution.view(), "Zone 2 only");
         EXPECT_EQ(o.work.gates.view(), "2:250/1");
         EXPECT_EQ(o.work.group.view(), "ABCDE");
         EXPECT_EQ(o.work.RuleFile.view(), "FIDONEWS.RULE");
         EXPECT_EQ(o.work.space.Language.view(), "Englishenglishenglishengl");
         EXPECT_EQ(o.state.error_count, 0);
       }},
      {"the value loses trailing blanks and the bytes before it outside ! to ~",
       "Tag X\nTitl \t\x01\xE9 Good  echo   \n",
       [](const Outcome& o) { EXPECT_EQ(o.work.ShortDesc.view(), "Good  echo"); }},
      {"a keyword without a value empties its field", "Tag X\nTitle One\nTitle\n",
       [](const Outcome& o) { EXPECT_TRUE(o.work.ShortDesc.empty()); }},
      {"TOTALNODES reads the leading number", "Tag X\nTOTALNODES:  -42 nodes\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.nodes, -42); }},
      {"TOTALNODES beyond 32 bits stays at the limit", "Tag X\nTot 99999999999\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.nodes, 2147483647); }},
      {"and so below", "Tag X\nTot -99999999999\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.nodes, -2147483647 - 1); }},
      {"TOTALNODES without a number is 0", "Tag X\nTot 5\nTot many\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.nodes, 0); }},
      {"HELP sets the help flag", "Tag X\nHELP\n", [](const Outcome& o) { EXPECT_TRUE(o.state.help); }},
      {"KILL is only logged", "Tag X\nKill it\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.notes.log_lines, std::vector<std::string>{"Tried to use obsolete KILL keyword"});
         EXPECT_EQ(o.state.error_count, 0);
       }},
      {"accepted keywords change nothing",
       "Tag X\nSeen-by 1\nPath 1\nAddress 2:250/1\nAddr2 x\nCreated 1.1.90\nUpdated x\nMsgr x\nMsgaddr "
       "x\nNote x\nMods x\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.state.error_count, 0);
         EXPECT_TRUE(o.notes.log_lines.empty());
         // "Mods" is reached through "Mod" first and takes a slot.
         EXPECT_EQ(o.state.moderator_count, 1);
         EXPECT_EQ(o.work.Mod[0].name.view(), "x");
         EXPECT_EQ(o.work.Msgr.name.view(), "Ann Sender");
       }},
  });
}

TEST(SubmissionReader, SenderComesFromTheHeader) {
  Outcome out;
  read_form("Tag X\n", out);
  EXPECT_EQ(out.work.Msgr.name.view(), "Ann Sender");
  EXPECT_EQ(out.work.Msgr.zone, 5);
  EXPECT_EQ(out.work.Msgr.net, 250);
  EXPECT_EQ(out.work.Msgr.node, 100);

  // Calls read_submission directly, because read_form would put zone 5 back into the header. For a
  // header zone of 0 the keeper's zone 2 steps in.
  MessageHeader no_zone = sender_header();
  no_zone.orig_zone = 0;
  ECHO work;
  MessageState state;
  CollectedNotes notes;
  EXPECT_EQ(read_submission("Tag X\n", kKeeperZone, no_zone, work, state, notes), 0);
  EXPECT_EQ(work.Msgr.zone, kKeeperZone);
}

// Each moderator line takes the next free slot, up to three. Its value is split at commas and
// tabs, and each field is sorted by its form into address, email or name. A later name overwrites
// an earlier one, so Ann, Bob, Cy, Dee leaves Cy: the third field is the last one read.
TEST(SubmissionReader, ModeratorLinesFillTheSlotsInOrder) {
  run_cases({
      {"MOD2 fills the next slot", "Tag X\nModerator Ann\nMOD2 Bob\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.state.moderator_count, 2);
         EXPECT_EQ(o.work.Mod[0].name.view(), "Ann");
         EXPECT_EQ(o.work.Mod[1].name.view(), "Bob");
       }},
      {"a fourth moderator line is ignored", "Tag X\nMod A\nCoMod B\nCOMODERATOR C\nModerator D\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.state.moderator_count, 3);
         EXPECT_EQ(o.work.Mod[2].name.view(), "C");
         EXPECT_TRUE(o.work.Mod[3].name.empty());
       }},
      {"name, blank, comma: the blank stays; address and email by their signs",
       "Tag X\nMODERATOR Ann Smith , 1:234/56.7@fidonet,   ann@example.org\n",
       [](const Outcome& o) {
         const NODE& m = o.work.Mod[0];
         // The blank before the comma stays in the name, while blanks after a comma are dropped,
         // as the email with three in front of it shows.
         EXPECT_EQ(m.name.view(), "Ann Smith ");
         EXPECT_EQ(m.zone, 1);
         EXPECT_EQ(m.net, 234);
         EXPECT_EQ(m.node, 56);
         EXPECT_EQ(m.point, 7);
         EXPECT_EQ(m.domain.view(), "fidonet");
         EXPECT_EQ(m.email.view(), "ann@example.org");
       }},
      {"tab separates; an address without zone gets the keeper's", "Tag X\nMod 250/9\tBob\n",
       [](const Outcome& o) {
         // 250/9 names no zone, so zone 2 comes from the keeper and not 5 from the header. The
         // address may stand before the name.
         EXPECT_EQ(o.work.Mod[0].zone, kKeeperZone);
         EXPECT_EQ(o.work.Mod[0].net, 250);
         EXPECT_EQ(o.work.Mod[0].node, 9);
         EXPECT_EQ(o.work.Mod[0].name.view(), "Bob");
       }},
      {"an email-only moderator", "Tag X\nMod ann@example.org\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.work.Mod[0].email.view(), "ann@example.org");
         EXPECT_TRUE(o.work.Mod[0].name.empty());
         EXPECT_EQ(o.work.Mod[0].net, 0);
       }},
      {"only three fields are read", "Tag X\nMod Ann, Bob, Cy, Dee\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.Mod[0].name.view(), "Cy"); }},
      {"a long name is cut to 35",
       "Tag X\nMod Abcdefghijklmnopqrstuvwxyzabcdefghijklmnop\n",
       [](const Outcome& o) { EXPECT_EQ(o.work.Mod[0].name.view(), "Abcdefghijklmnopqrstuvwxyzabcdefghi"); }},
      {"an empty moderator line still takes its slot", "Tag X\nModerator:\nCoMod Bob\n",
       [](const Outcome& o) {
         // Slots are counted per line, not per name found, so Bob lands in the second one.
         EXPECT_EQ(o.state.moderator_count, 2);
         EXPECT_TRUE(o.work.Mod[0].name.empty());
         EXPECT_EQ(o.work.Mod[1].name.view(), "Bob");
       }},
  });
}

// Volumes become whole messages per month, cut toward zero: 3/day is 3 x 365 / 12 = 91.25, kept as
// 91, and 10/week fits 10 x 52 / 12 = 43.3, kept as 43. The unit counts only if the slash follows
// the number at once: 10 / week stays 10, while 10/ day, with its blank behind the slash, gives
// 304.
TEST(SubmissionReader, TrafficUnits) {
  struct Case {
    const char* value;
    std::int32_t traffic;
  };
  const Case cases[] = {
      {"10/week", 43},          {"25", 25},           {"3/day", 91},           {"50/month", 50},
      {"10/WEEKLY", 43},        {"10 / week", 10},    {"10/ day", 304},         {"-10/week", -43},
      {"msgs", 0},              {"7/", 7},
      // 6000000 x 365 wraps past 2^31 to -2104967296; divided by 12, truncated.
      {"6000000/day", -175413941},
  };
  for (const Case& c : cases) {
    for (const char* keyword : {"VOLUME", "TRAFFIC"}) {
      Outcome out;
      read_form(std::string("Tag X\n") + keyword + " " + c.value + "\n", out);
      EXPECT_EQ(out.work.traffic, c.traffic) << keyword << " " << c.value;
    }
  }
}

// Switches are found by their first letters in capitals, so /MEMber counts and /mem doesn't. Flags
// gather over several Rest lines, while the text is that of the last one. /NONE clears what came
// before: /MEM, /NONE, /SYS gives 0x01, then 0x40, then 0x42.
TEST(SubmissionReader, RestrictionSwitches) {
  struct Case {
    std::string lines;
    std::uint8_t flags;
    // The text keeps at most 65 characters, but switches are looked for in the whole value: in the
    // last row /MOD stands behind 68 digits, is cut from the text and still sets 0x04. The row
    // with a backslash has an empty text, yet its switch counts.
    const char* restr;
  };
  const Case cases[] = {
      {"Rest /READ", 0x08 | 0x10, "/READ"},
      {"RESTRICTIONS /ACC /REAL", 0x08 | 0x10, "/ACC /REAL"},
      {"Rest /MEMber /NONE", 0x40, "/MEMber /NONE"},
      {"Rest /SYSop /MOD-apvl", 0x02 | 0x04, "/SYSop /MOD-apvl"},
      {"Rest /mem /sys", 0x00, "/mem /sys"},
      {"Rest \\ /MEM", 0x01, ""},
      {"Rest /SYS\nRest Members only /MEM", 0x03, "Members only /MEM"},
      {"Rest /MEM\nRest /NONE\nRest /SYS", 0x42, "/SYS"},
      {"Rest 12345678901234567890123456789012345678901234567890123456789012345678 /MOD", 0x04,
       "12345678901234567890123456789012345678901234567890123456789012345"},
  };
  for (const Case& c : cases) {
    Outcome out;
    read_form("Tag X\n" + c.lines + "\n", out);
    EXPECT_EQ(out.work.RestFlag, c.flags) << c.lines;
    EXPECT_EQ(out.work.Restr.view(), c.restr) << c.lines;
  }
}

// The part before the comma is the current password and the first word behind it the new one;
// blanks after the comma are skipped and further words dropped.
TEST(SubmissionReader, PasswordAndNewPassword) {
  run_cases({
      {"one word sets only the password", "Tag X\nPASSWORD secret\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.work.password.view(), "secret");
         EXPECT_EQ(o.state.new_password, "");
       }},
      {"two words around a comma", "Tag X\nPass secret,   fresh one\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.work.password.view(), "secret");
         EXPECT_EQ(o.state.new_password, "fresh");
       }},
      {"a later line without a comma drops the asked change", "Tag X\nPass a, b\nPass c\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.work.password.view(), "c");
         // The second line has no comma, so it must also empty the new password that the first
         // line had set to b.
         EXPECT_EQ(o.state.new_password, "");
       }},
      {"both cut to 35",
       "Tag X\nPass 1234567890123456789012345678901234567890,abcdefghijklmnopqrstuvwxyzabcdefghijklmn\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.work.password.view(), "12345678901234567890123456789012345");
         EXPECT_EQ(o.state.new_password, "abcdefghijklmnopqrstuvwxyzabcdefghi");
       }},
  });
}

// Unlike a keyword, the value is compared as a whole word, though still without regard to case:
// HOLD sets 0x0200 and holds sets nothing.
TEST(SubmissionReader, OptionHoldSetsTheHoldBit) {
  struct Case {
    const char* value;
    std::uint16_t attribute;
  };
  for (const Case& c : {Case{"hold", 0x0200}, Case{"HOLD", 0x0200}, Case{"Hold", 0x0200}, Case{"crash", 0},
                        Case{"holds", 0}, Case{"", 0}}) {
    Outcome out;
    read_form(std::string("Tag X\nOPTION ") + c.value + "\n", out);
    EXPECT_EQ(out.state.extra_attribute, c.attribute) << c.value;
  }
}

// A From line is split like a moderator line, but its person goes to two places, the messenger of
// the work echo and the sender in the header, and both must agree afterwards.
TEST(SubmissionReader, FromMakesItsPersonTheSender) {
  Outcome out;
  read_form("Tag X\nFROM Bob Jones, 1:234/56.7, bob@example.org\n", out);
  EXPECT_EQ(out.work.Msgr.name.view(), "Bob Jones");
  EXPECT_EQ(out.work.Msgr.email.view(), "bob@example.org");
  EXPECT_EQ(out.work.Msgr.point, 7);
  EXPECT_EQ(out.header.from_name.view(), "Bob Jones");
  EXPECT_EQ(out.header.orig_zone, 1);
  EXPECT_EQ(out.header.orig_net, 234);
  EXPECT_EQ(out.header.orig_node, 56);
  EXPECT_EQ(out.notes.console_text, " from 234/56");

  Outcome email_only;
  read_form("Tag X\nFrom bob@example.org\n", email_only);
  EXPECT_EQ(email_only.work.Msgr.name.view(), "Ann Sender");  // the header's sender stays
  EXPECT_EQ(email_only.work.Msgr.email.view(), "bob@example.org");
  EXPECT_EQ(email_only.header.orig_net, 250);
}

TEST(SubmissionReader, ControlLinesAnywhereInTheFormGiveTheSendersZoneAndPoint) {
  Outcome out;
  // The literal is split before FMPT because F is a hex digit and would otherwise be taken into
  // the \x01 escape.
  read_form("\x01MSGID: 3:633/267@fidonet 1234abcd\r\nTag X\r\n\x01" "FMPT 4\r\n", out);
  EXPECT_EQ(out.work.Msgr.zone, 3);
  EXPECT_EQ(out.work.Msgr.domain.view(), "fidonet");
  EXPECT_EQ(out.work.Msgr.point, 4);
  EXPECT_EQ(out.header.orig_zone, 3);
  EXPECT_EQ(out.header.orig_point, 4);
  EXPECT_EQ(out.state.error_count, 0);
}

// Each control line of the form, wherever it stands; keywords are compared with their case,
// and of MSGID and INTL the later one gives the zone.
TEST(SubmissionReader, EachKludgeOfTheFormDoesItsOwnPart) {
  // Zone 5 in a row means that the header's zone was left alone. In INTL the second address is the
  // one that counts, so 2:250/100 4:100/7 gives zone 4. Lines here end in a bare CR and the last
  // has no line end at all; both must be read.
  const struct {
    const char* name;
    std::string form;
    int zone;        // header and messenger
    int point;       // header origin and messenger
    int dest_point;  // header destination
    const char* domain;
  } cases[] = {
      {"INTL gives the second address's zone", "\x01INTL 2:250/100 4:100/7\rTag X", 4, 0, 0, ""},
      {"INTL after MSGID wins", "\x01MSGID: 3:633/267 1\rTag X\r\x01INTL 2:250/100 4:100/7", 4, 0, 0, ""},
      {"MSGID after INTL wins", "\x01INTL 2:250/100 4:100/7\rTag X\r\x01MSGID: 3:633/267@net 1", 3, 0, 0, "net"},
      {"TOPT is the destination point", "\x01TOPT 9\rTag X", 5, 0, 9, ""},
      {"FMPT is the sender's point", "Tag X\r\x01" "FMPT 12", 5, 12, 0, ""},
      {"a domain keeps 23 characters", "\x01MSGID: 3:1/2@" + std::string(30, 'd') + " 1\rTag X", 3, 0, 0,
       "ddddddddddddddddddddddd"},
      {"keywords are compared with their case", "\x01msgid: 3:1/2 1\r\x01intl 1:1/1 4:1/1\r\x01" "fmpt 3\rTag X",
       5, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out;
    read_form(c.form, out);
    EXPECT_EQ(out.header.orig_zone, c.zone);
    EXPECT_EQ(out.work.Msgr.zone, c.zone);
    EXPECT_EQ(out.header.orig_point, c.point);
    EXPECT_EQ(out.work.Msgr.point, c.point);
    EXPECT_EQ(out.header.dest_point, c.dest_point);
    EXPECT_EQ(out.work.Msgr.domain.view(), c.domain);
    EXPECT_EQ(out.work.areatag.view(), "X");
  }
}

TEST(SubmissionReader, InvalidKeywordsAreCollectedUpToTen) {
  Outcome out;
  std::string form = "Tag X\n";
  for (int i = 1; i <= 11; ++i) form += "Bogus" + std::to_string(i) + " value " + std::to_string(i) + "\n";
  read_form(form, out);
  // Bad keywords don't make the call fail; the result depends on the areatag.
  EXPECT_EQ(out.result, 0);
  ASSERT_EQ(out.state.error_count, 10);
  EXPECT_EQ(out.state.errors[0].line, "\n> Bogus1 value 1");
  EXPECT_EQ(out.state.errors[0].message, "\nInvalid keyword: Bogus1");
  EXPECT_EQ(out.state.errors[9].line, "\n> Bogus10 value 10");
  // This has to be an ASSERT: with a shorter vector, log_lines[10] below would be read past its
  // end.
  ASSERT_EQ(out.notes.log_lines.size(), 11u);
  EXPECT_EQ(out.notes.log_lines[10], "Invalid keyword: Bogus11");  // only logged
}

TEST(SubmissionReader, ErrorTextsAreCutTo119Characters) {
  Outcome out;
  // At 5 + 123 = 128 characters the line is just short enough not to be skipped, yet both stored
  // texts need cutting.
  const std::string keyword = "Bogus" + std::string(123, 'k');  // a whole line of 128
  read_form("Tag X\n" + keyword + "\n", out);
  ASSERT_EQ(out.state.error_count, 1);
  // The limit includes the prefix and its line feed: 3 characters here leave 116 of the keyword,
  // and the 18 of the message text leave 101.
  EXPECT_EQ(out.state.errors[0].line, ("\n> " + keyword).substr(0, 119));
  EXPECT_EQ(out.state.errors[0].message, ("\nInvalid keyword: " + keyword).substr(0, 119));
  EXPECT_EQ(out.notes.log_lines, std::vector<std::string>{"Invalid keyword: " + keyword});
}

// These words are compared whole, with their colon and up to the first blank, ignoring case.
// Subject:hello has no blank to end the word before hello, so it is as invalid as Subjects: is.
TEST(SubmissionReader, GatewayHeaderWordsAreAcceptedWhole) {
  Outcome out;
  read_form("Tag X\nSubject: hello\nAPPARENTLY-TO: keeper\nOrganization: none\nSubjects: hi\n"
            "Subject:hello\n",
            out);
  ASSERT_EQ(out.state.error_count, 2);
  EXPECT_EQ(out.state.errors[0].line, "\n> Subjects: hi");
  EXPECT_EQ(out.state.errors[0].message, "\nInvalid keyword: Subjects:");
  EXPECT_EQ(out.state.errors[1].message, "\nInvalid keyword: Subject:hello");
  EXPECT_EQ(out.notes.log_lines,
            (std::vector<std::string>{"Invalid keyword: Subjects:", "Invalid keyword: Subject:hello"}));
}

// A keyword needs at least three characters to be looked up; shorter ones are passed over without
// an error. Three dashes at the start of a line end the reading, whatever follows them.
TEST(SubmissionReader, ShortKeywordsAndTheTearLine) {
  run_cases({
      {"two-character keywords are ignored", "Ta fidonews\nMo Ann\nXy z\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.result, 1);
         EXPECT_EQ(o.state.error_count, 0);
         EXPECT_EQ(o.state.moderator_count, 0);
       }},
      {"the tear line ends the form", "Tag X\n---tear\nTitle After\nBogus x\n",
       [](const Outcome& o) {
         EXPECT_EQ(o.result, 0);
         EXPECT_TRUE(o.work.ShortDesc.empty());
         EXPECT_EQ(o.state.error_count, 0);
       }},
      {"a form of only a tear line has no areatag", "--- Vellomar 3.48\r",
       [](const Outcome& o) {
         EXPECT_EQ(o.result, 1);
         EXPECT_TRUE(o.work.areatag.empty());  // the work echo was cleared
       }},
      {"a line beyond 128 characters is skipped whole",
       "Tag X\nTitle " + std::string(122, 'a') + "\nDesc " + std::string(124, 'b') + "\nBogus\n",
       [](const Outcome& o) {
         // Title and its value make 6 + 122 = 128 characters and are read, then cut to 55. Desc
         // makes 5 + 124 = 129 and is dropped, not shortened. The one error comes from Bogus, so
         // reading goes on at the next line.
         EXPECT_EQ(o.work.ShortDesc.size(), 55u);
         EXPECT_TRUE(o.work.LongDesc.empty());
         EXPECT_EQ(o.state.error_count, 1);
       }},
  });
}

TEST(SubmissionReader, DescriptionLinesAppendUntil896) {
  Outcome out;
  const std::string value(123, 'd');  // "Desc " and the value: a line of 128 characters
  std::string form = "Tag X\nDescription First line  \n";
  for (int i = 0; i < 8; ++i) form += "Desc " + value + "\n";
  read_form(form, out);
  // " First line" (11), then 124 per line: 7 lines reach 879, the 8th takes it to 1003 and
  // is the last one kept.
  std::string want = " First line";
  for (int i = 0; i < 7; ++i) want += " " + value;
  EXPECT_EQ(out.work.LongDesc.view(), want + " " + value);

  // The length is tested before a line is added: at 1003 the text is already past 896, and this
  // line is dropped without an error.
  form += "Desc dropped\n";
  Outcome more;
  read_form(form, more);
  EXPECT_EQ(more.work.LongDesc.view(), want + " " + value);
  EXPECT_EQ(more.state.error_count, 0);
}

TEST(SubmissionReader, DescriptionOfExactly896TakesNoMoreLines) {
  const std::string full(123, 'd');
  // Seven full lines give 7 x 124 = 868. A blank and 27 characters make 896, and the line with x
  // is refused; with 26 they make 895, one below the limit, and the blank and x bring it to 897.
  for (const std::size_t last : {std::size_t{27}, std::size_t{26}}) {
    std::string form = "Tag X\n";
    for (int i = 0; i < 7; ++i) form += "Desc " + full + "\n";
    form += "Desc " + std::string(last, 'e') + "\nDesc x\n";
    Outcome out;
    read_form(form, out);
    const std::size_t before = 7 * 124 + 1 + last;  // 896 or 895
    EXPECT_EQ(out.work.LongDesc.size(), before == 896 ? 896u : 897u) << before;
  }
}

// A slash, a backslash or a colon is enough for refusal, since each can lead to another folder or
// drive. The field stays empty and the error list quotes the name as written.
TEST(SubmissionReader, RuleFileNamesThatLeaveTheRulesFolderAreRefused) {
  for (const char* name : {"../PASSWD", "RULES\\X.RUL", "C:X.RUL", "a/b"}) {
    Outcome out;
    read_form(std::string("Tag X\nRule ") + name + "\n", out);
    EXPECT_TRUE(out.work.RuleFile.empty()) << name;
    ASSERT_EQ(out.state.error_count, 1) << name;
    EXPECT_EQ(out.state.errors[0].message, std::string("\nInvalid rule file name: ") + name);
  }
}

// What must hold after any input, however broken.
void expect_bounded(const Outcome& o) {
  EXPECT_EQ(o.result == 0, !o.work.areatag.empty());
  EXPECT_GE(o.state.error_count, 0);
  EXPECT_LE(o.state.error_count, kMaxErrors);
  for (const ErrorEntry& e : o.state.errors) {
    EXPECT_LE(e.line.size(), kErrorTextLimit);
    EXPECT_LE(e.message.size(), kErrorTextLimit);
  }
  EXPECT_LE(o.state.moderator_count, kMaxSubmittedModerators);
  EXPECT_LE(o.state.new_password.size(), kNewPasswordLimit);
  // A line is added only while the text is below 896, and a line of at most 128 characters can't
  // bring 129 more.
  EXPECT_LT(o.work.LongDesc.size(), 896u + 129u);
  EXPECT_LT(o.work.areatag.size(), 36u);
  EXPECT_LT(o.work.password.size(), 36u);
  EXPECT_LT(o.header.from_name.size(), 36u);
}

TEST(SubmissionReader, BrokenInputIsReadWithinBounds) {
  std::string garbage;
  // The fixed seed gives the same garbage on each run, so a failure can be repeated. The top byte
  // is used because the low bits of such a generator repeat after short cycles.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    garbage += static_cast<char>(seed >> 24);
  }
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  // The rows aim at empty fields, lone separators, overlong lines and control lines without
  // values. The last one needs its length of 19, because the zero byte behind Tag X would
  // otherwise end the string there.
  const std::string cases[] = {
      garbage,
      all_bytes,
      "Tag X\n" + std::string(6000, 'M') + "\nMod " + std::string(4000, ',') + "\n",
      "Tag X\nMod ,,,\nMod \t\t\nFrom ,\nFrom\nPass ,\nPass\nVol /\nVol -\nRest\nRest \\\n",
      "\x01MSGID:\n\x01INTL\n\x01" "FMPT\n\x01TOPT\n\x01\n\x01MSGID: 99999999999:\nTag X\n",
      std::string(300, '\x01'),
      "Tag " + std::string(2000, 'x'),
      std::string("Tag X\0Title hidden", 19),
  };
  for (const std::string& text : cases) {
    Outcome out;
    read_form(text, out);
    SCOPED_TRACE(text.substr(0, 40));
    expect_bounded(out);
  }
}

TEST(SubmissionReader, BrokenKludgeFieldsLeaveTheSenderAsTheHeaderSaysIt) {
  Outcome out;
  // MSGID is empty, INTL lacks its second address and FMPT has no number. The 7 on the next line
  // must not become the point, so the search for a value has to stop at the line end.
  read_form("\x01MSGID:\r\x01INTL 2:250/1\r\x01" "FMPT\r7 Tag X\r\nTag Y\r\n", out);
  EXPECT_EQ(out.work.Msgr.zone, 5);
  EXPECT_EQ(out.work.Msgr.point, 0);
  EXPECT_EQ(out.header.orig_zone, 5);
  EXPECT_EQ(out.work.areatag.view(), "Y");
  // "7 Tag X" is a line of its own whose keyword "7" is too short to count.
  EXPECT_EQ(out.state.error_count, 0);
}

}  // namespace
}  // namespace vellomar
