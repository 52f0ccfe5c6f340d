/*
 * Compares the entry layouts with literal text, because padding, cuts and separators are part of
 * the output. The EntryFormats fixture makes a sample record the current echo, runs one layout
 * into a StringStream and checks that the record is unchanged. The short, outdated, long, form and
 * HTML layouts are tested this way, followed by the wrapping, month and address helpers. RulePager
 * then drives show_rules with queued keys and compares the page text and the terminal output
 * separately, since they go to different places.
 */
#include "publish/entry_formats.h"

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

// Exactly 55 characters, ending in a full stop.
const std::string kDesc55 = "News of the network, every week, from the editors desk.";

// A full entry: five-character group, a nameless co-moderator with an email, no traffic.
ECHO full_echo() {
  ECHO e;
  e.version = 3;
  e.areatag.assign("FIDONEWS");
  e.ShortDesc.assign("FidoNet news");
  e.LongDesc.assign(kDesc55);
  e.Restr.assign("Be polite");
  e.group.assign("FIDON");
  // The values are name, zone, net, node, point, domain and email, giving 2:250/100.5@fidonet; a
  // point of 0 is not shown.
  e.Mod[0] = node_of("Jane Doe", 2, 250, 100, 5, "fidonet", "jane@example.org");
  // With neither name nor net, this moderator gets no line in the form and no row in the HTML. The
  // long entry adds just the email, straight after the text of the moderator before.
  e.Mod[1] = node_of("", 0, 0, 0, 0, "", "co@example.org");
  e.Mod[2] = node_of("Bob", 1, 2, 3, 0, "", "");
  e.Msgr = node_of("Keeper", 2, 250, 1, 0, "", "k@example.org");
  e.RestFlag = kRestMembers | kRestRealNames;
  e.ActiveStatus = kStatusActive;
  // Year, day, month: this is 7 March, shown as 7-Mar-2003 in the long entry and as 3-7-2003 in
  // the outdated line.
  e.update = date{2003, 7, 3};
  e.deletion = date{2003, 7, 3};
  e.nodes = 42;
  // Zero stands for an unknown figure: the long entry and the HTML show N/A, and the form leaves
  // out its VOLume line.
  e.traffic = 0;
  e.OrigNetw.assign("FidoNet");
  e.distribution.assign("World");
  e.RuleFile.assign("FIDONEWS.RUL");
  e.space.Language.assign("English");
  return e;
}

// Nothing but a tag that begins with a digit.
ECHO bare_echo() {
  ECHO e;
  e.areatag.assign("123ABC");
  return e;
}

class EntryFormats : public ::testing::Test {
 protected:
  // Runs one layout on a copy of the record and returns the text. A layout reads its record from
  // current_echo, not from an argument.
  std::string run(int (*layout)(Context&, TextStream&), const ECHO& e) {
    t.ctx->current_echo = e;
    StringStream out;
    EXPECT_EQ(layout(*t.ctx, out), 0);
    // Cuts and escapes must be made on the output only; a layout that edited the record would pass
    // altered data to whatever reads current_echo next.
    EXPECT_EQ(t.ctx->current_echo, e) << "a layout changed the record";
    return out.str();
  }
  TestContext t;
};

// The tag column is 20 characters wide, so the 24-character tag loses its last four. A title after
// a group is cut at 52, and 20 + 8 for "(FIDON) " + 52 fills 80 columns.
TEST_F(EntryFormats, ShortLineShowsTheGroupWholeAndCutsTheTitle) {
  EXPECT_EQ(run(short_entry, full_echo()), "\nFIDONEWS" + sp(12) + "(FIDON) FidoNet news");

  ECHO e = full_echo();
  e.areatag.assign("A_TAG_LONGER_THAN_TWENTY");
  e.ShortDesc.assign(std::string(52, 't') + "XYZ");
  EXPECT_EQ(run(short_entry, e), "\nA_TAG_LONGER_THAN_TW(FIDON) " + std::string(52, 't'));

  // Without a group the title may run to 55 characters.
  e.group.clear();
  e.ShortDesc.assign(std::string(55, 'u') + "VWXYZ");
  EXPECT_EQ(run(short_entry, e), "\nA_TAG_LONGER_THAN_TW" + std::string(55, 'u'));
}

TEST_F(EntryFormats, OutdatedLineCutsTheGroupToFour) {
  EXPECT_EQ(run(outdated_entry, full_echo()),
            "\nFIDONEWS" + sp(12) + "(Not listed since 3-7-2003) FidoNet news (FIDO)");

  ECHO e = full_echo();
  // The first 24 characters end at "!!", which is where a title is cut when a group follows.
  e.ShortDesc.assign("Twenty-four characters!!and more");
  EXPECT_EQ(run(outdated_entry, e),
            "\nFIDONEWS" + sp(12) + "(Not listed since 3-7-2003) Twenty-four characters!! (FIDO)");

  // Without a group the title gets the 7 characters of " (FIDO)" back: 24 + 7 = 31.
  e.group.clear();
  e.ShortDesc.assign(std::string(31, 'v') + "cut");
  // Only deletion is cleared while update keeps its value, so 0-0-0 shows that this line prints
  // deletion.
  e.deletion = date{};
  EXPECT_EQ(run(outdated_entry, e), "\nFIDONEWS" + sp(12) + "(Not listed since 0-0-0) " + std::string(31, 'v'));
}

// [Has Rules] appears although RestFlag holds only the two restriction bits; this record names a
// rule file, and the bare record, which has none, shows no such mark. The group is printed whole
// here, not cut to four.
TEST_F(EntryFormats, LongEntryOfAFullRecord) {
  const std::string expected =
      "\nFIDONEWS" + sp(12) +
      "\n     FidoNet news" + sp(58) +
      "\n          " + kDesc55 +
      "\n          Status: Active  "
      "\n     Origin:       FidoNet" + sp(23) + "    Group: FIDON"
      "\n     Distribution: World" + sp(50) +
      "\n     Gateways:     " + sp(55) +
      "\n     Language:     English" + sp(18) +
      "\n     # Nodes: 42          Volume: N/A          Rules: FIDONEWS.RUL  "
      "\n     Flags: <Membership Req> <Real Names Only> [Has Rules]"
      "\n     Notes: Be polite" + sp(51) + "   "
      "\n     Moderators:   Jane Doe, 2:250/100.5@fidonet, jane@example.orgco@example.org"
      "\n                   Bob, 1:2/3"
      "\n     Last changed: 7-Mar-2003 by Keeper, 2:250/1, k@example.org";
  EXPECT_EQ(run(long_entry, full_echo()), expected);
}

// An empty record: ", " for the missing moderator, "N/A  " for both counts.
std::string bare_long_entry(const std::string& status_word) {
  return "\n123ABC" + sp(14) +
         "\n     " + sp(70) +
         "\n          No Description given"
         "\n          Status: " + status_word +
         "\n     Origin:       " + sp(30) + "    Group: " + sp(5) +
         "\n     Distribution: " + sp(55) +
         "\n     Gateways:     " + sp(55) +
         "\n     Language:     " + sp(25) +
         "\n     # Nodes: N/A          Volume: N/A          Rules: " + sp(14) +
         "\n     Flags:"
         "\n     Notes: " + sp(60) + "   "
         "\n     Moderators:   , "
         "\n     Last changed: 0-\?\?\?-0 by ";
}

TEST_F(EntryFormats, LongEntryStatusWords) {
  // Known words are padded to 8 characters. A value outside 0 to 2 prints nothing at all, not even
  // the padding, and -1 covers a negative status byte.
  const struct {
    int status;
    const char* word;
  } cases[] = {{0, "Active  "}, {1, "Unlisted"}, {2, "Deleted "}, {3, ""}, {-1, ""}, {127, ""}};
  for (const auto& c : cases) {
    ECHO e = bare_echo();
    e.ActiveStatus = static_cast<std::int8_t>(c.status);
    EXPECT_EQ(run(long_entry, e), bare_long_entry(c.word)) << "status " << c.status;
  }
}

// A net of 0 means there is no address. A moderator then shows the domain in its place, while the
// messenger keeps an empty place and its comma before the domain. In both cases the email follows
// the domain without a separator.
TEST_F(EntryFormats, LongEntryAddressesWithoutANetAndTheMessengerDomain) {
  ECHO e = bare_echo();
  e.Mod[0] = node_of("Solo", 0, 0, 0, 0, "Internet", "solo@example.org");
  e.Mod[1] = node_of("Pointy", 2, 5, 7, 9, "", "p@example.org");
  e.Msgr = node_of("Gate", 0, 0, 0, 0, "Internet", "g@example.org");
  e.update = date{2004, 31, 12};
  const std::string text = run(long_entry, e);
  const std::string tail =
      "\n     Moderators:   Solo, Internetsolo@example.org"
      "\n                   Pointy, 2:5/7.9, p@example.org"
      "\n     Last changed: 31-Dec-2004 by Gate, , Internetg@example.org";
  // If the text were shorter than the tail, the subtraction below would wrap and substr would
  // throw, so the test stops here instead.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  // Without a name the messenger's comma goes too, and the line starts with the address.
  e.Msgr = node_of("", 2, 250, 1, 0, "fidonet", "");
  const std::string quiet = run(long_entry, e);
  EXPECT_EQ(quiet.substr(quiet.rfind("\n     Last changed")), "\n     Last changed: 31-Dec-2004 by 2:250/1@fidonet");
}

// FROM takes the messenger's email. The first moderator's keyword is MODerator and a later one's
// is Moderator, and the nameless one is passed over.
TEST_F(EntryFormats, FormOfAFullRecord) {
  const std::string expected =
      "\nFROM k@example.org"
      "\nTAGname FIDONEWS"
      "\nTITLe   FidoNet news"
      "\nMODerator Jane Doe, 2:250/100.5@fidonet, jane@example.org"
      "\nModerator Bob, 1:2/3"
      "\nDESC " + kDesc55 +
      "\nTOTalnodes 42"
      "\nRESTrictions /MEMber /REAL"
      "\nRESTrictions Be polite"
      "\nORIGin FidoNet"
      "\nDISTribution World"
      "\nGROUP FIDON"
      "\nRULEfile FIDONEWS.RUL";
  EXPECT_EQ(run(form_entry, full_echo()), expected);
}

TEST_F(EntryFormats, FormLeavesOutEmptyLinesAndListsEveryFlag) {
  // The tag, title and moderator lines are written even when empty; the others appear only when
  // they have a value.
  EXPECT_EQ(run(form_entry, bare_echo()), "\nTAGname 123ABC\nTITLe   \nMODerator ");

  ECHO e = bare_echo();
  // Sets the five lowest bits, one for each restriction word expected below.
  e.RestFlag = 0x1F;
  e.traffic = 12;
  e.gates.assign("UUCP");
  e.Mod[0] = node_of("Net Less", 0, 0, 0, 0, "Internet", "");
  EXPECT_EQ(run(form_entry, e),
            "\nTAGname 123ABC\nTITLe   \nMODerator Net LessInternet"
            "\nVOLume 12/month"
            "\nRESTrictions /MEMber /SYSop /MOD-apvl /ACC /REAL"
            "\nGATEway UUCP");
}

// The nameless moderator has no row, so Bob's follows Jane Doe's. The bits in RestFlag and the
// text in Restr are reduced to "Restrictions apply".
TEST_F(EntryFormats, HtmlOfAFullRecord) {
  const std::string expected =
      "\n<p>\n<a name=\"FIDONEWS\">"
      "\n<table border=2 CELLPADDING=2 WIDTH=95%>"
      "\n<tr><th width=30%>FIDONEWS</th><td colspan=2>FidoNet news</td></tr>"
      "\n<tr><td>Moderator:  Jane Doe</td><td>2:250/100.5@fidonet, "
      "<A HREF=\"mailto:jane@example.org\">jane@example.org</A>"
      "</td></tr>\n<tr><td>Moderator:  Bob</td><td>1:2/3"
      "</td></tr>"
      "\n<tr><td colspan=2 rowspan=3>"
      "\n          " + kDesc55 + "<br>"
      "\nRestrictions apply"
      "</td><td align=center>Group: FIDON</td></tr>"
      "\n<tr><td align=center>Volume: N/A  </td></tr>"
      "\n<tr><td align=center>Nodes:  42  </td></tr>"
      "\n<tr><td>Origin: FidoNet</td><td colspan=2>Gates:  "
      "</td></tr>\n<tr><td>"
      "</td><td>Last Update: 7-Mar-2003</td>"
      "\n<td rowspan=2 ALIGN=CENTER><A HREF=\"#top\">"
      "\n<IMG BORDER=1 SRC=\"images/up.gif\" ALT=\"Top\"></a></td></tr>"
      "\n</table><p>";
  EXPECT_EQ(run(html_entry, full_echo()), expected);
}

// Each text field carries a reserved character, so a field written without escaping shows up in
// the comparison. In the anchor the "d" goes before the escaped tag.
TEST_F(EntryFormats, HtmlEscapesRecordTextAndAnchorsDigitTags) {
  ECHO e;
  e.areatag.assign("1&2");
  e.ShortDesc.assign("Tom & Jerry <fun> \"quoted\"");
  e.Mod[0] = node_of("A<b>", 1, 2, 3, 0, "x&y", "a&b@c");
  // With net 0 the address cell stays empty, and the domain is not shown in its place as it is in
  // the long entry and the form.
  e.Mod[1] = node_of("Ghost", 0, 0, 0, 0, "nowhere", "");
  // These 9 characters are padded with 46 more to 55. The width is counted on the raw text, so
  // escaping must come after the wrapping; otherwise "&lt;" would count as four.
  e.LongDesc.assign("x < y & z");
  e.group.assign("G<1>");
  e.traffic = 5;
  e.OrigNetw.assign("O&N");
  e.gates.assign("<gate>");
  e.update = date{2003, 7, 3};
  const std::string expected =
      "\n<p>\n<a name=\"d1&amp;2\">"
      "\n<table border=2 CELLPADDING=2 WIDTH=95%>"
      "\n<tr><th width=30%>1&amp;2</th><td colspan=2>Tom &amp; Jerry &lt;fun&gt; &quot;quoted&quot;</td></tr>"
      "\n<tr><td>Moderator:  A&lt;b&gt;</td><td>1:2/3@x&amp;y, "
      "<A HREF=\"mailto:a&amp;b@c\">a&amp;b@c</A>"
      "</td></tr>\n<tr><td>Moderator:  Ghost</td><td>"
      "</td></tr>"
      "\n<tr><td colspan=2 rowspan=3>"
      "\n          x &lt; y &amp; z" + sp(46) + "<br>"
      "</td><td align=center>Group: G&lt;1&gt;</td></tr>"
      "\n<tr><td align=center>Volume: 5/mo</td></tr>"
      "\n<tr><td align=center>Nodes:  N/A  </td></tr>"
      "\n<tr><td>Origin: O&amp;N</td><td colspan=2>Gates:  <cite>&lt;gate&gt;</cite>"
      "</td></tr>\n<tr><td>"
      "</td><td>Last Update: 7-Mar-2003</td>"
      "\n<td rowspan=2 ALIGN=CENTER><A HREF=\"#top\">"
      "\n<IMG BORDER=1 SRC=\"images/up.gif\" ALT=\"Top\"></a></td></tr>"
      "\n</table><p>";
  EXPECT_EQ(run(html_entry, e), expected);
}

// The first 55 characters hold nothing to escape, so a check that looked only at them would let
// the later "&" or "<" through.
TEST_F(EntryFormats, HtmlEscapesADescriptionWhoseOnlyReservedCharacterIsBehindItsFirstLine) {
  const std::string first_line = std::string(50, 'x') + " abcd";  // 55 characters
  const struct {
    std::string description, html;
  } cases[] = {
      // In the rest of the word the cut divided.
      {first_line + "e&f ghi", "\n          " + first_line + "e&amp;f\n          ghi" + sp(52)},
      // In the second line only.
      {first_line + " g<h", "\n          " + first_line + "\n          g&lt;h" + sp(52)},
  };
  for (const auto& c : cases) {
    ECHO e;
    e.areatag.assign("DESC");
    e.LongDesc.assign(c.description);
    const std::string html = run(html_entry, e);
    const std::string start = "<tr><td colspan=2 rowspan=3>";
    // Takes just the description: from the end of its cell tag to the first "<br>" in the entry.
    const std::size_t from = html.find(start) + start.size();
    EXPECT_EQ(html.substr(from, html.find("<br>") - from), c.html) << c.description;
  }
}

// The rule asks for a letter, so an underscore and an empty tag also get the "d"; for the empty
// tag it is the whole anchor.
TEST_F(EntryFormats, HtmlAnchorGetsDForEveryTagNotStartingWithALetter) {
  const struct {
    const char* tag;
    const char* anchor;
  } cases[] = {{"ZEBRA", "ZEBRA"}, {"zebra", "zebra"}, {"9LIVES", "d9LIVES"}, {"_X", "d_X"}, {"", "d"}};
  for (const auto& c : cases) {
    ECHO e;
    e.areatag.assign(c.tag);
    const std::string html = run(html_entry, e);
    EXPECT_EQ(html.substr(0, html.find("\n<table")), std::string("\n<p>\n<a name=\"") + c.anchor + "\">")
        << c.tag;
  }
}

// The first line takes 55 characters plus the rest of a word cut there. In the case with 53
// letters "a" the cut falls after "b", so "cdef" is added and the line grows to 59; the next space
// is dropped, and "ghi" is padded to 55 on the second line.
TEST_F(EntryFormats, WrapDescriptionCases) {
  const std::string P = "\n          ";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {kDesc55, P + kDesc55},
      // The 56th character is a letter: it is the tail of the cut word.
      {"News of the network, every week, from the editors' desks",
       P + "News of the network, every week, from the editors' desks"},
      // The 56th is a space: it is skipped and the second line starts with the 57th.
      {kDesc55 + " news", P + kDesc55 + P + "news" + sp(51)},
      {std::string(53, 'a') + " bcdef ghi", P + std::string(53, 'a') + " bcdef" + P + "ghi" + sp(52)},
      // Two spaces at the cut: only one is skipped.
      {std::string(55, 'a') + "  next", P + std::string(55, 'a') + P + " next" + sp(50)},
      {"short", P + "short" + sp(50)},
  };
  for (const auto& c : cases) {
    // Calls the helper directly on the fixture's current echo, with no layout around it and with
    // the line prefix passed in.
    t.ctx->current_echo.LongDesc.assign(c.text);
    StringStream out;
    wrap_description(*t.ctx, out, P);
    EXPECT_EQ(out.str(), c.expected) << "\"" << c.text << "\"";
  }
  // The cut cases depend on this length; a changed constant would move each cut and make their
  // results meaningless.
  ASSERT_EQ(kDesc55.size(), 55u);
}

TEST(EntryFormatPieces, MonthsAndAddresses) {
  EXPECT_STREQ(month_abbreviation(1), "Jan");
  EXPECT_STREQ(month_abbreviation(12), "Dec");
  EXPECT_STREQ(month_abbreviation(0), "???");
  EXPECT_STREQ(month_abbreviation(13), "???");
  EXPECT_EQ(node_address_text(node_of("x", 2, 250, 100, 0, "fidonet", "e@x")), "2:250/100");
  EXPECT_EQ(node_address_text(node_of("x", 2, 250, 100, 5, "", "")), "2:250/100.5");
  // Net 0 empties the whole address, even with zone, node, point and domain given.
  EXPECT_EQ(node_address_text(node_of("x", 2, 0, 100, 5, "dom", "")), "");
}

// Tests show_rules on files written under "rules/" while the configuration says "RULES\", so the
// lookup also has to accept the other case and separator.
class RulePager : public ::testing::Test {
 protected:
  RulePager() : t({}, /*is_terminal=*/true) {
    t.ctx->cfg.rulepath.assign("RULES\\");
    t.ctx->current_echo.areatag.assign("FIDONEWS");
    t.ctx->current_echo.RuleFile.assign("FIDONEWS.RUL");
  }
  // Queues the keys, then returns the page text. Screen clearing and prompts are not in it: they
  // collect in t.terminal.output, which keeps growing over repeated calls.
  std::string show(std::string_view keys) {
    t.terminal.add_keys(keys);
    StringStream out;
    EXPECT_EQ(show_rules(*t.ctx, out), 0);
    return out.str();
  }
  static std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
  }
  TestContext t;
  const std::string heading = "\nReading rule file \"FIDONEWS.RUL\" for area FIDONEWS \n";
  // The ANSI sequences that erase the screen and move the cursor to the top left.
  const std::string clear = "\x1b[2J\x1b[H";
  const std::string prompt = "\n - any key - ";
};

// A page holds 22 lines of the file, not counting the heading. The screen is cleared at the start
// and at the end, and each page is followed by a prompt that takes one key.
TEST_F(RulePager, TwentyThreeLinesMakeTwoPages) {
  t.write("rules/FIDONEWS.RUL", lines(1, 23));
  EXPECT_EQ(show("xy"), heading + lines(1, 22) + heading + lines(23, 23));
  EXPECT_EQ(t.terminal.output, clear + prompt + prompt + clear);
}

// After the 22nd line the end has not been met yet, so a second page is begun, and its first read
// finds nothing.
TEST_F(RulePager, ExactlyTwentyTwoLinesShowAnEmptySecondPage) {
  t.write("rules/FIDONEWS.RUL", lines(1, 22));
  EXPECT_EQ(show("xy"), heading + lines(1, 22) + heading);
  EXPECT_EQ(t.terminal.output, clear + prompt + prompt + clear);
}

// The end is reached by the read that runs into it: a last line without a line end
// reaches it at once, so no page with only the heading follows.
TEST_F(RulePager, ALastLineWithoutALineEndEndsThePaging) {
  t.write("rules/FIDONEWS.RUL", lines(1, 21) + "line 22");
  EXPECT_EQ(show("xy"), heading + lines(1, 21) + "line 22");
  EXPECT_EQ(t.terminal.output, clear + prompt + clear);

  // Drops the output of the first run so that the next comparison covers the second run alone.
  t.terminal.output.clear();
  t.write("rules/FIDONEWS.RUL", lines(1, 22) + "line 23");
  EXPECT_EQ(show("xy"), heading + lines(1, 22) + heading + "line 23");
  EXPECT_EQ(t.terminal.output, clear + prompt + prompt + clear);
}

// A file that exists but is empty still gets its heading and prompt, unlike a missing one.
TEST_F(RulePager, AnEmptyFileShowsOneHeading) {
  t.write("rules/FIDONEWS.RUL", "");
  EXPECT_EQ(show("xy"), heading);
  EXPECT_EQ(t.terminal.output, clear + prompt + clear);
}

TEST_F(RulePager, UpperQOrApostropheStopsLowerQDoesNot) {
  t.write("rules/FIDONEWS.RUL", lines(1, 30));
  EXPECT_EQ(show("Q"), heading + lines(1, 22));
  EXPECT_EQ(show("'"), heading + lines(1, 22));
  EXPECT_EQ(show("q"), heading + lines(1, 22) + heading + lines(23, 30));
}

// With no key to read, the prompt must neither wait nor count as a request to stop.
TEST_F(RulePager, EndOfKeyboardInputKeepsPaging) {
  t.write("rules/FIDONEWS.RUL", lines(1, 23));
  EXPECT_EQ(show(""), heading + lines(1, 22) + heading + lines(23, 23));
}

TEST_F(RulePager, DosLineEndsAndOverlongLines) {
  // A text-mode read: CR LF is one line end; a line of 100 characters is read as 79 + 21.
  std::string text = "first\r\n" + std::string(100, 'w') + "\r\n";
  for (int i = 3; i <= 22; ++i) text += "l" + std::to_string(i) + "\r\n";
  t.write("rules/FIDONEWS.RUL", text);
  // The long line takes two of the page's 22 places: "first", the parts of 79 and 21 characters,
  // and l3 to l21 make 3 + 19 = 22. So l22 moves to the second page although the file has only 22
  // lines.
  std::string page1 = "first\n" + std::string(79, 'w') + std::string(21, 'w') + "\n";
  for (int i = 3; i <= 21; ++i) page1 += "l" + std::to_string(i) + "\n";
  EXPECT_EQ(show("x"), heading + page1 + heading + "l22\n");
}

// Neither the heading nor a prompt is shown, only the clearing at the start and at the end.
TEST_F(RulePager, MissingFileShowsOnlyClearedScreens) {
  EXPECT_EQ(show("x"), "");
  EXPECT_EQ(t.terminal.output, clear + clear);
}

// SECRET and rules/sub/X do exist, so the empty result for the paths leading to them comes from
// refusing the name and not from a missing file.
TEST_F(RulePager, NamesThatLeaveTheRuleFolderAreNeverOpened) {
  t.write("SECRET", "top secret\n");
  t.write("rules/sub/X", "nested\n");
  // Covers parent folders, subfolders with either separator, a drive prefix, a control character
  // and an empty name. Each must look exactly like a missing file.
  for (const char* name : {"..\\SECRET", "../SECRET", "sub\\X", "sub/X", "C:SECRET", "A\tB", ""}) {
    t.terminal.output.clear();
    t.ctx->current_echo.RuleFile.assign(name);
    EXPECT_EQ(show("x"), "") << name;
    EXPECT_EQ(t.terminal.output, clear + clear) << name;
  }
}

}  // namespace
}  // namespace vellomar
