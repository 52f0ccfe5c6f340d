/*
 * Checks how a format text becomes the listing of one echo record, and how such a text is read
 * from disk. The field cases go through the fixture's like(), which makes a record the context's
 * current entry, wraps the format in a FormatBuffer, runs like_entry into a string stream and
 * hands back the text. The loading cases write format files through the test context and call
 * load_format, which returns 0 and replaces the buffer's text, or returns 1 and leaves it as it
 * was. The last case joins both halves: one load, then two records written.
 */
#include "publish/format_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text_stream.h"
#include "tests/support/echo_samples.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::node_of;
using testing::sp;
using testing::TestContext;

// The three Mod slots cover different address forms: the first has an address with point and
// domain plus an e-mail, the second only an e-mail, the third only a plain address. So %ADDR,
// %ADDR2 and %ADDR3 each give another shape.
ECHO sample_echo() {
  ECHO e;
  e.version = 3;
  e.areatag.assign("FIDONEWS");
  e.ShortDesc.assign("FidoNet news");
  e.LongDesc.assign("News of the network");
  e.Restr.assign("Be polite");
  e.group.assign("FIDON");
  e.Mod[0] = node_of("Jane Doe", 2, 250, 100, 5, "fidonet", "jane@x.org");
  e.Mod[1] = node_of("Co One", 0, 0, 0, 0, "", "co@x.org");
  e.Mod[2] = node_of("Tri", 1, 2, 3, 0, "", "");
  e.Msgr = node_of("Keeper", 2, 250, 1, 0, "", "");
  e.password.assign("SECRET");
  e.RestFlag = kRestMembers | kRestReadOnly;
  // The members run year, day, month: this is 25 December 2001, written by %CREA as 12/25/2001,
  // while the update date below comes out as 7-Mar-2003.
  e.creation = date{2001, 25, 12};
  e.update = date{2003, 7, 3};
  e.nodes = 42;
  e.traffic = 7;
  e.OrigNetw.assign("FidoNet");
  e.distribution.assign("World");
  e.gates.assign("UUCP");
  e.RuleFile.assign("FN.RUL");
  e.space.Language.assign("English");
  return e;
}

class FormatFile : public ::testing::Test {
 protected:
  std::string like(std::string_view format, const ECHO& e = sample_echo()) {
    // like_entry takes its record from the context, not as a parameter, so this has to be set
    // before the call.
    t.ctx->current_echo = e;
    FormatBuffer buffer{std::string(format)};
    StringStream out;
    EXPECT_EQ(like_entry(*t.ctx, buffer, out), 0);
    return out.str();
  }
  // GoogleTest builds a new fixture for each test, so switches and files do not carry over to the
  // next one; within a test they last across like() calls.
  TestContext t;
};

// A width after the dot pads or cuts text (%TITLE.5 gives FidoN), fills numbers with zeros (42 at
// width 5 is 00042) and leaves dates alone. Letters and digits behind a keyword are swallowed with
// it, so %TAG2x3 is just the tag. An unknown word writes nothing, a dot without digits is dropped,
// and %--- ends the entry: A%---B%TAG stops at A. %DESC without a width fills 55 columns, here 19
// characters and 36 spaces.
TEST_F(FormatFile, FieldCodes) {
  const struct {
    // A std::string with an explicit length lets the last row carry a NUL byte: 3 bytes, %TAG and
    // 3 more make 10, and 14 once the tag's eight letters are in.
    std::string format;
    std::string expected;
  } cases[] = {
      {"%TAG.20%TITL\n", "FIDONEWS" + sp(12) + "FidoNet news\n"},
      {"%Tag|%tAg|%Tags|%AREA", "FIDONEWS|FIDONEWS|FIDONEWS|"},
      {"%TITLE.5!", "FidoN!"},
      {"%Tag.020|", "FIDONEWS" + sp(12) + "|"},
      {"%MOD2|%Moderator|%CoMod|%mod3|", "Co One|Jane Doe|Co One|Tri|"},
      {"%Mod2.8|%MODERATOR.4|", "Co One  |Jane|"},
      {"%ADDR|%Address.3|%ADDR2|%ADDR3|%MSGA", "2:250/100.5@fidonet, jane@x.org|2:250/100.5@fidonet, jane@x.org|"
                                               ", co@x.org|1:2/3|2:250/1"},
      {"%MSGR.10|%Msgr", "Keeper    |Keeper"},
      {"%TOT.5 %TOT %VOL.3 %Volume", "00042 42 007 7"},
      {"%PASS|%Password.8|", "||"},
      {"%REST", " <Membership Req> <Read Only> [Has Rules]"},
      {"%REST.12|", " <Membership|"},
      {"%ORIG/%DIST/%GATE/%GROUP/%RULE/%NOTE/%LANG", "FidoNet/World/UUCP/FIDON/FN.RUL/Be polite/English"},
      {"%LANG.10|", "English   |"},
      {"%CREA %UPDA %UPDA.3", "12/25/2001 7-Mar-2003 7-Mar-2003"},
      {"%MODS.40|",
       "\nModerators: Jane Doe, 2:250/100.5@fidonet, jane@x.org"
       "\n            Co One, co@x.org"
       "\n            Tri, 1:2/3\n|"},
      {"%DESC", "       News of the network" + sp(36)},
      {"%DESC.10", "       News of the\n       network   "},
      {"%SEEN%PATH%KILL%FROM%HELP%TRAF%AREA%OPTION|", "|"},
      {"A%---B%TAG", "A"},
      {"%TAG%----", "FIDONEWS"},
      {"100%%", "100%"},
      {"%%TAG", "%TAG"},
      {"% x", " x"},
      {"%TAG.x", "FIDONEWSx"},
      {"%TAG.", "FIDONEWS"},
      {"end%TAG", "endFIDONEWS"},
      {"end%", "end"},
      {"%XYZ!%-TAG!", "!!"},
      {"%.5TAG", "TAG"},
      {"%TAG2x3", "FIDONEWS"},
      {std::string("\x01\xFF\0%TAG\x80\r\n", 10), std::string("\x01\xFF\0FIDONEWS\x80\r\n", 14)},
  };
  for (const auto& c : cases) EXPECT_EQ(like(c.format), c.expected) << "format \"" << c.format << "\"";
}

// Each keyword by its own word: the word itself writes its field, and the word with its last
// letter changed writes nothing, so a keyword spelt longer or shorter fails a row. (Seen,
// Path, Kill, From, Help, Traf, Area and Option write nothing either way.)
TEST_F(FormatFile, EveryKeywordByItsWord) {
  // With the switch off %Pass writes nothing, and its row could not be told from its near miss.
  t.ctx->switches.show_passwords = true;
  const struct {
    const char* format;
    std::string expected;
    const char* near_miss;  // nullptr where the changed word is another keyword
  } cases[] = {
      {"%Tag|", "FIDONEWS|", "%TaQ|"},
      {"%Titl|", "FidoNet news|", "%TitQ|"},
      {"%Desc.10|", "       News of the\n       network   |", "%DesQ|"},
      {"%Mod|", "Jane Doe|", "%MoQ|"},
      {"%CoMod|", "Co One|", "%CoMoQ|"},
      {"%Pass|", "SECRET|", "%PasQ|"},
      {"%Tot|", "42|", "%ToQ|"},
      {"%Vol|", "7|", "%VoQ|"},
      {"%Rest|", " <Membership Req> <Read Only> [Has Rules]|", "%ResQ|"},
      {"%Orig|", "FidoNet|", "%OriQ|"},
      {"%Dist|", "World|", "%DisQ|"},
      {"%Gate|", "UUCP|", "%GatQ|"},
      {"%Group|", "FIDON|", "%GrouQ|"},
      {"%Rule|", "FN.RUL|", "%RulQ|"},
      {"%Note|", "Be polite|", "%NotQ|"},
      {"%Lang|", "English|", "%LanQ|"},
      {"%Msgr|", "Keeper|", "%MsgQ|"},
      {"%Msga|", "2:250/1|", "%MsgQ|"},
      {"%Addr|", "2:250/100.5@fidonet, jane@x.org|", "%AddQ|"},
      {"%Addr2|", ", co@x.org|", nullptr},
      {"%Addr3|", "1:2/3|", nullptr},
      {"%Mod2|", "Co One|", nullptr},
      {"%Mod3|", "Tri|", nullptr},
      {"%Crea|", "12/25/2001|", "%CreQ|"},
      {"%Upda|", "7-Mar-2003|", "%UpdQ|"},
      {"%Mods.40|",
       "\nModerators: Jane Doe, 2:250/100.5@fidonet, jane@x.org"
       "\n            Co One, co@x.org"
       "\n            Tri, 1:2/3\n|",
       nullptr},
      {"A%---B", "A", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(like(c.format), c.expected) << "format \"" << c.format << "\"";
    if (c.near_miss != nullptr) {
      // The bar that remains shows that an unknown word is consumed up to the first character
      // outside it, not copied out.
      EXPECT_EQ(like(c.near_miss), "|") << "format \"" << c.near_miss << "\"";
    }
  }
}

TEST_F(FormatFile, PasswordsOnlyWhenShown) {
  t.ctx->switches.show_passwords = true;
  EXPECT_EQ(like("%PASS|%Password.8|%PASS.3"), "SECRET|SECRET  |SEC");
  t.ctx->switches.show_passwords = false;
  // With the switch off the width has no effect either: %Password.8 does not even leave eight
  // spaces.
  EXPECT_EQ(like("%PASS|%Password.8|%PASS.3"), "||");
}

TEST_F(FormatFile, AddressBlockOfAModeratorWithOnlyAnEmail) {
  ECHO e = sample_echo();
  // A zone with net and node 0 does not count as an address, so only the e-mail is written, with
  // its separator in front. Further down a domain without an address appears without the @.
  e.Mod[0] = node_of("", 2, 0, 0, 0, "", "only@x.org");
  EXPECT_EQ(like("[%ADDR]", e), "[, only@x.org]");
  e.Mod[0] = node_of("Name", 0, 0, 0, 0, "Internet", "");
  EXPECT_EQ(like("[%ADDR]", e), "[Internet]");
}

TEST_F(FormatFile, ModeratorBlockLeavesOutNamelessEntriesButKeepsTheirEmail) {
  ECHO e = sample_echo();
  e.Mod[0] = node_of("", 0, 0, 0, 0, "", "first@x.org");
  e.Mod[1] = node_of("", 0, 0, 0, 0, "", "");
  e.Mod[2] = node_of("Third", 0, 0, 0, 0, "Internet", "");
  // The heading goes with a name in the first slot, so it is missing here although a later slot
  // has a name. The wholly empty second slot adds nothing, not even a line, and the third keeps
  // its indent of 12, the length of "Moderators: ".
  EXPECT_EQ(like("%MODS", e), ", first@x.org\n            ThirdInternet\n");
  EXPECT_EQ(like("%MODS", ECHO{}), "\n");
}

TEST_F(FormatFile, DescriptionWrapsAtTheWidth) {
  ECHO e = sample_echo();
  e.LongDesc.clear();
  // The fallback text brings its own line end and is not padded to the width.
  EXPECT_EQ(like("%DESC|", e), "       No Description given\n|");

  const std::string d55 = "News of the network, every week, from the editors desk.";
  ASSERT_EQ(d55.size(), 55u);
  e.LongDesc.assign(d55);
  EXPECT_EQ(like("%DESC|", e), "       " + d55 + "|");
  e.LongDesc.assign(d55 + " news");
  // The space at the break is replaced by the line end, and the four letters left over are padded
  // by 51 to fill the 55 columns.
  EXPECT_EQ(like("%DESC|", e), "       " + d55 + "\n       news" + sp(51) + "|");
  // A cut inside a word carries its tail; a second space at the break begins the next line.
  e.LongDesc.assign("abcdefgh  ij");
  EXPECT_EQ(like("%DESC.4|", e), "       abcdefgh\n        ij |");
  // A width of zero still moves on word by word.
  e.LongDesc.assign(" one two");
  EXPECT_EQ(like("%DESC.0|", e), "       \n       one\n       two|");
}

TEST_F(FormatFile, HugeWidthIsBounded) {
  // The width is held to 9999, so the eight letters are followed by 9991 spaces.
  EXPECT_EQ(like("%TAG.99999999999999999999|"), "FIDONEWS" + sp(9999 - 8) + "|");
}

TEST_F(FormatFile, LoadRetriesWithFmtWhenTheNameHasNoDot) {
  t.write("list.fmt", "%TAG\n");
  FormatBuffer buffer;
  // No file is called LIST, so the name is tried again with the extension; the lower-case spelling
  // on disk does not matter.
  EXPECT_EQ(load_format(*t.ctx, buffer, "LIST"), 0);
  EXPECT_EQ(buffer.text, "%TAG\n");

  t.write("PLAIN", "plain %TITL");
  EXPECT_EQ(load_format(*t.ctx, buffer, "PLAIN"), 0);
  EXPECT_EQ(buffer.text, "plain %TITL");

  // A name with a dot is tried as given only.
  t.write("A.B.FMT", "never");
  EXPECT_EQ(load_format(*t.ctx, buffer, "A.B"), 1);
  EXPECT_EQ(buffer.text, "plain %TITL");
}

TEST_F(FormatFile, EmptyOrMissingFileKeepsTheBuffer) {
  FormatBuffer buffer{"previous"};
  t.write("EMPTY.FMT", "");
  // The file is found through the added extension, but having no text counts as a failure, just
  // like having no file.
  EXPECT_EQ(load_format(*t.ctx, buffer, "EMPTY"), 1);
  EXPECT_EQ(buffer.text, "previous");
  EXPECT_EQ(load_format(*t.ctx, buffer, "NOWHERE"), 1);
  EXPECT_EQ(buffer.text, "previous");
}

TEST_F(FormatFile, LoadKeepsTheFirst1024CharactersAndReadsDosLineEnds) {
  FormatBuffer buffer;
  std::string big;
  for (int i = 0; i < 150; ++i) big += "%TAG.5 %TITL\n";  // 13 bytes a line, 1950 in all
  t.write("BIG.FMT", big);
  EXPECT_EQ(load_format(*t.ctx, buffer, "BIG.FMT"), 0);
  // 78 whole lines make 1014 characters, so the cut falls ten characters into the next line,
  // inside %TITL.
  EXPECT_EQ(buffer.text, big.substr(0, 1024));

  std::string dos;
  std::string unix_text;
  // The limit counts characters after CR LF has become LF. Counted in raw bytes, 1024 of them
  // would yield only 683 characters.
  for (int i = 0; i < 600; ++i) {
    dos += "x\r\n";
    unix_text += "x\n";
  }
  t.write("DOS.FMT", dos);
  EXPECT_EQ(load_format(*t.ctx, buffer, "DOS"), 0);
  EXPECT_EQ(buffer.text, unix_text.substr(0, 1024));

  // A NUL does not end the text, and a CR without an LF behind it is kept.
  t.write("BIN.FMT", std::string("\0\x01\xFE%TAG\r", 8));
  EXPECT_EQ(load_format(*t.ctx, buffer, "BIN"), 0);
  EXPECT_EQ(buffer.text, std::string("\0\x01\xFE%TAG\r", 8));
}

TEST_F(FormatFile, LoadedFormatWritesEachEntry) {
  t.write("COLS.FMT", "%TAG.12%TOT.4 %TITL\r\n");
  FormatBuffer buffer;
  ASSERT_EQ(load_format(*t.ctx, buffer, "cols"), 0);
  StringStream out;
  t.ctx->current_echo = sample_echo();
  like_entry(*t.ctx, buffer, out);
  t.ctx->current_echo.areatag.assign("SECOND");
  // The buffer is not used up by the first entry, and a count of 0 is written as 0000 here.
  t.ctx->current_echo.nodes = 0;
  t.ctx->current_echo.ShortDesc.assign("Two");
  like_entry(*t.ctx, buffer, out);
  EXPECT_EQ(out.str(), "FIDONEWS    0042 FidoNet news\nSECOND      0000 Two\n");
}

}  // namespace
}  // namespace vellomar
