/*
 * Publishes lists from a small database in a test file system, then compares the written files,
 * the recorded commands, the terminal text and the activity log. The Publishing fixture writes the
 * sample records and opens the database; a test then sets options and frame files before it
 * publishes, because they take effect during that call. Entry bodies mostly come from the same
 * layout functions the lists use, so the checks here concern selection, order, framing, age notes
 * and file names. EcholistAge repeats the age rules with one record per case, and two plain tests
 * cover the age and time helpers.
 */
#include "publish/echolist_publishing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/logs.h"
#include "core/text_stream.h"
#include "publish/entry_formats.h"
#include "tests/support/test_context.h"
#include "tests/support/text_files.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::TestContext;
using testing::crlf;

// Leaves deletion at its default, so a caller making an unlisted or deleted record sets that date
// itself.
ECHO make_echo(std::string_view tag, std::string_view title, std::int8_t status, std::string_view group, date update) {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign(title);
  e.ActiveStatus = status;
  e.group.assign(group);
  e.update = update;
  return e;
}

// Today is Tuesday 22-Dec-2026; ages count 365 a year and 30 a month.
std::vector<ECHO> sample_echoes() {
  // Dates are given as year, day, month: {2026, 5, 11} is 5 November, 47 days ago, and the delete
  // list prints it month first as 11-5-2026.
  ECHO unlisted = make_echo("BRAVO", "Unlisted echo", kStatusUnlisted, "", {2026, 5, 11});
  unlisted.deletion = {2026, 5, 11};
  // 10 January is 11 * 30 + 12 = 342 days ago. That is past the purge period of 180, so only the
  // deleted status keeps this record off the outdated list.
  ECHO deleted = make_echo("CHARLIE", "A deleted echo of the net group", kStatusDeleted, "NET", {2026, 10, 1});
  deleted.deletion = {2026, 10, 1};
  return {
      make_echo("ALPHA", "Fresh echo", kStatusActive, "NET", {2026, 12, 12}),           // 10 days
      unlisted,
      deleted,
      make_echo("1STECHO", "Digit echo <b>&", kStatusActive, "OTHER", {2026, 12, 9}),  // 100 days
      make_echo("OLDIE", "Old echo", kStatusActive, "NET", {2026, 21, 7}),             // 151 days
      make_echo("SIXTY", "Sixty days", kStatusActive, "", {2026, 22, 10}),             // 60 days
      make_echo("ancient", "Very old echo", kStatusActive, "", {99, 1, 1}),            // year kept as 99
  };
}

// Gives each test its own context with the seven samples in an open database. The lists keep the
// database order, so expected texts follow the order of sample_echoes.
class Publishing : public ::testing::Test {
 protected:
  Publishing() {
    std::string bytes = testing::database_bytes(sample_echoes());
    tc.write("VELLOMAR.DAT", bytes);
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is reported and the test still runs.
    EXPECT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
    ctx().cfg.uplinkfile.assign("UPLINK.LST");
    ctx().cfg.listfile.assign("ECHOLIST.TXT");
    // The note needs an age above WarnPeriod, and the warning an age that exceeds PurgePeriod once
    // 30 is added. With these values 100 days gives the note, and 151 + 30 = 181 gives the warning
    // in its place.
    ctx().cfg.PurgePeriod = 180;
    ctx().cfg.WarnPeriod = 60;
  }
  Context& ctx() { return *tc.ctx; }
  // Builds the expected text of one entry with the real layout, whose exact wording the entry
  // format tests check. It overwrites current_echo, so the tests call it after the publishing call
  // they are checking.
  std::string layout_of(const ECHO& e, int (*layout)(Context&, TextStream&)) {
    ctx().current_echo = e;
    StringStream s;
    (void)layout(ctx(), s);
    return s.str();
  }
  TestContext tc;
  // Carries loaded frame text such as frame_footer from one list to the next, so tests that
  // publish twice share it.
  NetmailState frames;
};

TEST(ListAge, UsesTheStoredYearAndWrapsAsSixteenBits) {
  const date today{2026, 22, 12};
  // September to December counts as 3 * 30 days, and the 12th to the 22nd adds 10.
  EXPECT_EQ(list_age(today, {2026, 12, 9}), 100);
  EXPECT_EQ(list_age(today, {2026, 22, 12}), 0);
  EXPECT_EQ(list_age(today, {2026, 23, 12}), 65535);  // tomorrow: very old as unsigned
  // The full sum is 703706 days, which wraps to 703706 - 10 * 65536 = 48346. That is still far
  // above the purge period, so such a record counts as very old.
  EXPECT_EQ(list_age(today, {99, 1, 1}), static_cast<std::uint16_t>(365 * (2026 - 99) + 30 * 11 + 21));
}

// CivilTime takes the month before the day, unlike date, and its last value is the weekday, with 2
// for Tuesday. The day is padded with a zero, where asctime would use a space.
TEST(UplinkTime, IsTwentyFourCharacters) {
  CivilTime t{2026, 12, 1, 2, 50, 8, 2};
  EXPECT_EQ(uplink_time_text(t), "Tue Dec 01 02:50:08 2026");
}

// Active records go to the uplink list, unlisted and deleted ones to the delete list; one call
// writes both files.
TEST_F(Publishing, UplinkAndDeleteListsSplitByStatus) {
  ctx().cfg.upl_hatchcmd.assign("hatchup");
  ASSERT_EQ(publish_uplink(ctx()), 0);
  EXPECT_EQ(tc.read("UPLINK.LST"),
            crlf("!An echomail uplink file for Tue Dec 22 10:30:00 2026"
                 "\nALPHA               (NET) Fresh echo"
                 "\n1STECHO             (OTHER) Digit echo <b>&"
                 "\nOLDIE               (NET) Old echo"
                 "\nSIXTY               Sixty days"
                 "\nancient             Very old echo"));
  // A title that shares its line with a group is cut to 24 characters, so CHARLIE's ends in "the
  // ne".
  EXPECT_EQ(tc.read("NETWORK.NO"),
            crlf("\nBRAVO               (Not listed since 11-5-2026) Unlisted echo"
                 "\nCHARLIE             (Not listed since 1-10-2026) A deleted echo of the ne (NET)"));
  // The fixture sets no deletefile, so the configuration must hold this name by the end of the
  // call.
  EXPECT_EQ(ctx().cfg.deletefile.str(), "NETWORK.NO");
  // The uplink hatch is started as a program, not as a command line, and the runner records the
  // two kinds apart.
  EXPECT_EQ(tc.runner.programs, (std::vector<std::string>{"hatchup"}));
  EXPECT_TRUE(tc.runner.commands.empty());
  EXPECT_EQ(tc.terminal.output,
            "\nProducing areafix uplink file UPLINK.LST ...\n\nFinished with areafix uplink file UPLINK.LST ...\n"
            "\nHatching areafix uplink file UPLINK.LST ...\n(hatchup)");
  EXPECT_FALSE(tc.exists("UPLINK.LST.new"));
}

// The hatch line is still printed, with empty parentheses, and the result is still 0; only the
// start is left out.
TEST_F(Publishing, UplinkWithoutHatchProgramStartsNothing) {
  ASSERT_EQ(publish_uplink(ctx()), 0);
  EXPECT_TRUE(tc.runner.programs.empty());
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("\nHatching areafix uplink file UPLINK.LST ...\n()"));
}

constexpr const char* kWarning =
    "\n    WARNING! This listing is subject to being removed within the next 30 "
    "\n    days if it is not updated by a moderator or messenger. ";
std::string warning() { return kWarning; }

// Unlisted records belong in this list and deleted ones do not, so e[2] is missing from the
// expected text.
TEST_F(Publishing, EcholistWarnsAndNotesByAge) {
  // The CR LF ending the header is read as one line end and written back as one, so it must not
  // double.
  tc.write("LONG.HDR", "Head line\r\n");
  tc.write("LONG.FTR", "Foot line");
  ctx().cfg.list_archivecmd.assign("zip ECHOLIST.ZIP ECHOLIST.TXT");
  ctx().cfg.list_hatchcmd.assign("hatch ECHOLIST.ZIP");
  ASSERT_EQ(publish_echolist(ctx(), frames), 0);
  const std::vector<ECHO> e = sample_echoes();
  const std::string expected =
      "Head line\n" + layout_of(e[0], long_entry) + "\n" +  // 10 days: neither line
      layout_of(e[1], long_entry) + "\n" +                  // unlisted, 47 days: listed too
      layout_of(e[3], long_entry) +
      "\n    NOTE! This entry for 1STECHO is 3 months old and may not be accurate. \n" +  // 100 days
      layout_of(e[4], long_entry) + warning() + "\n" +                                   // 151 days
      layout_of(e[5], long_entry) + "\n" +                                               // 60 days
      layout_of(e[6], long_entry) + warning() + "\n" +                                   // year 99
      "\nFoot line";
  EXPECT_EQ(tc.read("ECHOLIST.TXT"), crlf(expected));
  // The order matters: the hatch command sends the ZIP file that the archive command makes.
  EXPECT_EQ(tc.runner.commands, (std::vector<std::string>{"zip ECHOLIST.ZIP ECHOLIST.TXT", "hatch ECHOLIST.ZIP"}));
  EXPECT_EQ(tc.terminal.output,
            "\nProducing echolist ECHOLIST.TXT ...\n\nFinished with echolist ECHOLIST.TXT ...\n"
            "\nArchiving echolist ECHOLIST.TXT ...\n(zip ECHOLIST.ZIP ECHOLIST.TXT)"
            "\nHatching echolist ECHOLIST.TXT ...\n(hatch ECHOLIST.ZIP)");
}

// One age case: the warning period, the update date of the only record, and the text expected
// after its entry, empty when the age calls for neither line.
struct AgeCase {
  std::uint16_t warn;
  date update;
  const char* line;  // what follows the entry before its line end
};

class EcholistAge : public ::testing::TestWithParam<AgeCase> {};

// Publishes a database of one record, so the whole output file is that entry, its line and the
// closing line ends.
TEST_P(EcholistAge, LinesForPurgePeriod180) {
  TestContext tc;
  ECHO e = make_echo("TAG", "Title", kStatusActive, "", GetParam().update);
  tc.write("VELLOMAR.DAT", testing::echo_image(e));
  Context& ctx = *tc.ctx;
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  ctx.cfg.listfile.assign("L.TXT");
  ctx.cfg.PurgePeriod = 180;
  ctx.cfg.WarnPeriod = GetParam().warn;
  NetmailState frames;
  ASSERT_EQ(publish_echolist(ctx, frames), 0);
  // The layout reads current_echo, so the record is set again here instead of relying on what
  // publishing left there.
  ctx.current_echo = e;
  StringStream entry;
  (void)long_entry(ctx, entry);
  // The first line end closes the entry; the second comes before the footer, which is empty here
  // because there is no footer file.
  EXPECT_EQ(tc.read("L.TXT"), crlf(entry.str() + GetParam().line + "\n\n"));
}

// The cases sit on both sides of each limit. The month count in the note is the age divided by 30
// and rounded down: 100 gives 3, 149 gives 4 and 150 gives 5. A warning period of 150 silences the
// note at 100 days, but the removal warning at 151 days does not depend on it.
INSTANTIATE_TEST_SUITE_P(
    Ages, EcholistAge,
    ::testing::Values(AgeCase{60, {2026, 12, 9}, "\n    NOTE! This entry for TAG is 3 months old and may not be accurate. "},
                      AgeCase{60, {2026, 22, 10}, ""},                 // 60 days
                      AgeCase{60, {2026, 21, 7}, kWarning},            // 151 days
                      AgeCase{150, {2026, 12, 9}, ""},                 // 100 days, default warning period
                      AgeCase{150, {2026, 21, 7}, kWarning},
                      AgeCase{60, {2026, 23, 6}, kWarning},            // 179 days: 209 > 180
                      // 149 + 30 and 150 + 30 are not greater than 180: only the note.
                      AgeCase{60, {2026, 23, 7}, "\n    NOTE! This entry for TAG is 4 months old and may not be accurate. "},
                      AgeCase{60, {2026, 22, 7}, "\n    NOTE! This entry for TAG is 5 months old and may not be accurate. "}));

// A failed archive ends the call with 1, because the hatch would otherwise go ahead without a new
// archive.
TEST_F(Publishing, ArchiveThatCannotStartStopsBeforeTheHatch) {
  ctx().cfg.list_archivecmd.assign("zip it");
  ctx().cfg.list_hatchcmd.assign("hatch it");
  tc.runner.fail_to_start = true;
  EXPECT_EQ(publish_echolist(ctx(), frames), 1);
  // The runner records a command even when it fails to start, so this shows that the archive was
  // tried and the hatch was not.
  EXPECT_EQ(tc.runner.commands, (std::vector<std::string>{"zip it"}));
  EXPECT_EQ(tc.terminal.errors, " error in archive command: cannot start\n");
  EXPECT_THAT(tc.terminal.output, ::testing::Not(::testing::HasSubstr("Hatching")));
  EXPECT_TRUE(tc.exists("ECHOLIST.TXT"));  // the list itself is complete and in place
}

// An empty archive command is not a failure: its line is printed with empty parentheses, nothing
// is run, and the hatch follows.
TEST_F(Publishing, EmptyArchiveCommandGoesStraightToTheHatch) {
  ctx().cfg.list_hatchcmd.assign("hatch it");
  ASSERT_EQ(publish_echolist(ctx(), frames), 0);
  EXPECT_EQ(tc.runner.commands, (std::vector<std::string>{"hatch it"}));
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("\nArchiving echolist ECHOLIST.TXT ...\n()\nHatching"));
}

TEST_F(Publishing, AListThatCannotBeCreatedChangesNothing) {
  tc.write("ECHOLIST.TXT", "the old list");
  // The folder does not exist, so the list cannot be created under this name.
  ctx().cfg.listfile.assign("NOFOLDER\\ECHOLIST.TXT");
  ctx().cfg.list_archivecmd.assign("zip it");
  EXPECT_EQ(publish_echolist(ctx(), frames), kListNotCreated);
  EXPECT_THAT(tc.terminal.errors, ::testing::HasSubstr("Can't create NOFOLDER\\ECHOLIST.TXT")) << tc.terminal.errors;
  EXPECT_TRUE(tc.runner.commands.empty());
  // The delete list is not made when the uplink list cannot be, and an old list stays whole.
  tc.write("NETWORK.NO", "old delete list");
  ctx().cfg.uplinkfile.assign("NOFOLDER\\UPLINK.LST");
  EXPECT_EQ(publish_uplink(ctx()), kListNotCreated);
  EXPECT_EQ(tc.read("NETWORK.NO"), "old delete list");
  EXPECT_FALSE(tc.exists("NETWORK.NO.new"));
  // Neither failed call may print its "Producing" line, so that line must wait until the file
  // could be created.
  EXPECT_EQ(tc.terminal.output, "");
}

// The format text is written once for each record that is not deleted, with %TAG replaced by the
// area tag. Nothing is put between the header and the first entry, so "Tags:" runs straight into
// "ALPHA;".
TEST_F(Publishing, LikeListThroughAFormatFile) {
  tc.write("TAGS.FMT", "%TAG;");
  tc.write("TAGS.HDR", "Tags:");
  ASSERT_EQ(publish_like(ctx(), frames, "TAGS"), 0);
  EXPECT_EQ(tc.read("LIKE.LST"), crlf("Tags:ALPHA;BRAVO;1STECHO;OLDIE;SIXTY;ancient;\n"));
  EXPECT_EQ(tc.terminal.output,
            "\nProducing formatted echolist LIKE.LST ...\n\nFinished with formatted echolist LIKE.LST ...\n");
  // A format name without its FMT file gives 1.
  EXPECT_EQ(publish_like(ctx(), frames, "MISSING"), 1);
}

// The built-in page head, used when no header file replaces it.
std::string head() {
  return "<html>\n<head>\n<title>An VELLOMAR Echolist\n</title>\n</head>\n<body>\n<H2>An VELLOMAR Echolist</H2>";
}

// One index row. The title is inserted as given, so callers pass it already escaped, as in
// "&lt;b&gt;&amp;".
std::string row(const std::string& href, const std::string& tag, const std::string& title) {
  return "\n<tr><td width=30%><a href=\"" + href + "\">" + tag + "</A></td><td>" + title + "</td></tr>";
}

// Index and entries share one file, so the links are bare anchors. 1STECHO links to #d1STECHO
// because a tag that does not start with a letter gets a "d" in front.
TEST_F(Publishing, HtmlSingleFile) {
  ASSERT_EQ(publish_html(ctx(), frames, false), 0);
  const std::vector<ECHO> e = sample_echoes();
  std::string expected = head() + "\n<a name=\"top\">\n<TABLE WIDTH=85%>" + row("#ALPHA", "ALPHA", "Fresh echo") +
                         row("#BRAVO", "BRAVO", "Unlisted echo") +
                         row("#d1STECHO", "1STECHO", "Digit echo &lt;b&gt;&amp;") + row("#OLDIE", "OLDIE", "Old echo") +
                         row("#SIXTY", "SIXTY", "Sixty days") + row("#ancient", "ancient", "Very old echo") +
                         "\n</table>";
  // Index 2 is the deleted CHARLIE, which is left out of the index rows as well.
  for (std::size_t i : {0u, 1u, 3u, 4u, 5u, 6u}) expected += layout_of(e[i], html_entry) + "\n";
  expected += "\n\n</body>\n</html>";
  EXPECT_EQ(tc.read("ECHOLIST.HTM"), crlf(expected));
  EXPECT_EQ(tc.terminal.output,
            "\nProducing HTML echolist ECHOLIST.HTM ...\n\nFinished with HTML echolist ECHOLIST.HTM ...\n");
  EXPECT_FALSE(tc.exists("a.htm"));
}

// Entries move to one page per first letter, whatever its case, so ALPHA and ancient share a.htm;
// a tag starting with a digit goes to etal.htm. The main file keeps only the index, whose links
// name the page as well as the anchor.
TEST_F(Publishing, HtmlAToZPages) {
  // This footer closes the index file only; the letter pages keep the built-in ending.
  tc.write("HTML.FTR", "<p>the end</body></html>");
  ASSERT_EQ(publish_html(ctx(), frames, true), 0);
  const std::vector<ECHO> e = sample_echoes();
  const std::string index = row("a.htm#ALPHA", "ALPHA", "Fresh echo") + row("b.htm#BRAVO", "BRAVO", "Unlisted echo") +
                            row("etal.htm#d1STECHO", "1STECHO", "Digit echo &lt;b&gt;&amp;") +
                            row("o.htm#OLDIE", "OLDIE", "Old echo") + row("s.htm#SIXTY", "SIXTY", "Sixty days") +
                            row("a.htm#ancient", "ancient", "Very old echo");
  EXPECT_EQ(tc.read("ECHOLIST.HTM"),
            crlf(head() + "\n<a name=\"top\">\n<TABLE WIDTH=85%>" + index + "\n</table>\n<p>the end</body></html>"));
  const std::string top = "\n<a name=\"top\"></a>";
  EXPECT_EQ(tc.read("a.htm"), crlf(head() + top + layout_of(e[0], html_entry) + "\n" + layout_of(e[6], html_entry) +
                                   "\n\n\n</body>\n</html>"));
  // A letter without entries still gets a page with head and ending.
  EXPECT_EQ(tc.read("q.htm"), crlf(head() + top + "\n\n</body>\n</html>"));
  EXPECT_EQ(tc.read("c.htm"), crlf(head() + top + "\n\n</body>\n</html>"));  // CHARLIE is deleted
  EXPECT_EQ(tc.read("etal.htm"), crlf(head() + top + layout_of(e[3], html_entry) + "\n\n\n</body>\n</html>"));
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(tc.exists(std::string(1, c) + ".htm")) << c;
}

TEST_F(Publishing, HtmlExtensionSwitch) {
  // This bit changes the page extension from htm to html, in the links and in the file names
  // alike. The index file keeps its name, ECHOLIST.HTM.
  ctx().cfg.otherbit = 0x02;
  // Replaces the built-in head of the letter pages; the "top" anchor is still added after it,
  // since the entries link back to it.
  tc.write("ATOZ.HDR", "<html><body>");
  ASSERT_EQ(publish_html(ctx(), frames, true), 0);
  const std::string list = tc.read("ECHOLIST.HTM");
  EXPECT_THAT(list, ::testing::HasSubstr("<a href=\"a.html#ALPHA\">"));
  EXPECT_THAT(list, ::testing::HasSubstr("<a href=\"etal.html#d1STECHO\">"));
  EXPECT_TRUE(tc.exists("z.html"));
  EXPECT_TRUE(tc.exists("etal.html"));
  EXPECT_FALSE(tc.exists("a.htm"));
  EXPECT_EQ(tc.read("q.html"), crlf("<html><body>\n<a name=\"top\"></a>\n\n</body>\n</html>"));
}

// OLDIE at 151 days is too young for this list, and CHARLIE is old enough but deleted, which
// leaves one entry.
TEST_F(Publishing, OutdatedList) {
  tc.write("OUTDATED.HDR", "Outdated:");
  ASSERT_EQ(publish_special(ctx(), frames, "OUTDATED", ListLayout::kShort, ""), 0);
  // Older than 180 days and not deleted, in the short layout.
  EXPECT_EQ(tc.read("OUTDATED.LST"), crlf("Outdated:\nancient             Very old echo\n"));
  EXPECT_EQ(tc.terminal.output, "Publishing list of outdated entries\nFinished with special echolist ...\n");
}

// The group is matched without regard to case, while the file name keeps the case as typed: "@net"
// writes net.LST. CHARLIE is in the group too, but it is deleted and stays out.
TEST_F(Publishing, GroupList) {
  tc.write("NET.HDR", "Net group");
  ASSERT_EQ(publish_special(ctx(), frames, "@net", ListLayout::kShort, ""), 0);
  EXPECT_EQ(tc.read("net.LST"), crlf("Net group\n\nALPHA               (NET) Fresh echo"
                                     "\nOLDIE               (NET) Old echo\n"));
  // Given group files replace the name built from the group, so the long list goes to NETLONG.TXT;
  // the header still comes from NET.HDR.
  const GroupListFiles group{"NETLONG.TXT", ""};
  ASSERT_EQ(publish_special(ctx(), frames, "@NET", ListLayout::kLong, "", &group), 0);
  const std::vector<ECHO> e = sample_echoes();
  EXPECT_EQ(tc.read("NETLONG.TXT"),
            crlf("Net group\n" + layout_of(e[0], long_entry) + layout_of(e[4], long_entry) + "\n"));
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("\nPublishing special echolist NETLONG.TXT ...\n"));
}

TEST_F(Publishing, NodeListLongIncludesDeletedEntries) {
  // CHARLIE's address has no zone and still matches 2:280/100. BRAVO goes to another node and
  // stays out.
  tc.write("AREAS.BBS", "MAIL\\A ALPHA 2:280/100 2:280/5\r\nMAIL\\C CHARLIE 280/100\r\nMAIL\\B BRAVO 2:280/7\r\n");
  // A footer left loaded by an earlier list of the run is written; no frame file is read here.
  frames.frame_footer = "earlier footer";
  tc.write("LONG.HDR", "never read");
  ASSERT_EQ(publish_special(ctx(), frames, "#2:280/100", ListLayout::kLong, ""), 0);
  const std::vector<ECHO> e = sample_echoes();
  EXPECT_EQ(tc.read("ECHOLIST.###"), crlf(layout_of(e[0], long_entry) + layout_of(e[2], long_entry) + "\nearlier footer"));
  // The same node in the short layout goes to a different file and drops the deleted CHARLIE.
  ASSERT_EQ(publish_special(ctx(), frames, "#2:280/100", ListLayout::kShort, ""), 0);
  EXPECT_EQ(tc.read("ECHOLIST.##"), crlf("\nALPHA               (NET) Fresh echo\nearlier footer"));
  // An areas file that cannot be found gives 99.
  EXPECT_EQ(publish_special(ctx(), frames, "!NOSUCH.BBS", ListLayout::kShort, ""), 99);
}

// The file names SIXTY first, but the list follows the database order, so OLDIE comes first. The
// short layout writes to the configured uplink file.
TEST_F(Publishing, AreasFileListUsesTheConfiguredNames) {
  tc.write("MY.BBS", "X SIXTY 1/1\nX OLDIE 1/2\n");
  ASSERT_EQ(publish_special(ctx(), frames, "!MY.BBS", ListLayout::kShort, ""), 0);
  EXPECT_EQ(tc.read("UPLINK.LST"), crlf("\nOLDIE               (NET) Old echo\nSIXTY               Sixty days\n"));
}

// One activity log line per list, in the log's own form: "22-Dec-26 10:30  " and the text.
TEST_F(Publishing, EachListLogsOneLine) {
  ctx().cfg.logfile.assign("VELLOMAR.LOG");
  ASSERT_EQ(open_activity_log(ctx()), 0);
  tc.write("TAGS.FMT", "%TAG;");
  tc.write("AREAS.BBS", "MAIL\\A ALPHA 2:280/100\r\n");
  struct Case {
    std::vector<std::string> words;
    const char* line;
  };
  const Case cases[] = {
      {{"SHORT"}, "Publishing uplink list report UPLINK.LST"},
      {{"LONG"}, "Publishing echolist ECHOLIST.TXT"},
      {{"LIKE", "TAGS"}, "Publishing formatted echolist LIKE.LST"},
      {{"HTML"}, "Publishing HTML echolist ECHOLIST.HTM"},
      {{"HTML", "A-Z"}, "Publishing HTML echolist ECHOLIST.HTM"},
      {{"OUTDATED"}, "Publishing list of outdated entries"},
      {{"@NET", "LONG"}, "Publishing special echolist NET.LST"},
  };
  for (const Case& c : cases) {
    // The log grows through the whole test, so only the text added after this size belongs to the
    // current command. An A-Z run must also add just one line, despite its many pages.
    const std::size_t before = tc.read("VELLOMAR.LOG").size();
    ASSERT_EQ(publish_command(ctx(), frames, c.words), 0) << c.words[0];
    EXPECT_EQ(tc.read("VELLOMAR.LOG").substr(before), std::string("22-Dec-26 10:30  ") + c.line + "\r\n") << c.words[0];
  }
  // The node and areas-file lists log nothing of their own.
  const std::size_t before = tc.read("VELLOMAR.LOG").size();
  ASSERT_EQ(publish_command(ctx(), frames, {"#2:280/100"}), 0);
  ASSERT_EQ(publish_command(ctx(), frames, {"!AREAS.BBS", "LONG"}), 0);
  EXPECT_EQ(tc.read("VELLOMAR.LOG").size(), before);
}

// Command words are accepted in either case, and the calls share one terminal, so the output
// checks build on the earlier calls.
TEST_F(Publishing, CommandWords) {
  EXPECT_EQ(publish_command(ctx(), frames, {}), 0);
  EXPECT_EQ(tc.terminal.output, "");
  // An unknown word is not an error: it is treated as a special list that selects nothing, and
  // only the closing line is printed.
  EXPECT_EQ(publish_command(ctx(), frames, {"nonsense"}), 0);
  EXPECT_EQ(tc.terminal.output, "\nFinished with special echolist ...\n");
  // LIKE without a format name returns 0 and writes no list.
  EXPECT_EQ(publish_command(ctx(), frames, {"LIKE"}), 0);
  EXPECT_FALSE(tc.exists("LIKE.LST"));
  EXPECT_EQ(publish_command(ctx(), frames, {"short"}), 0);
  EXPECT_TRUE(tc.exists("UPLINK.LST"));
  EXPECT_EQ(publish_command(ctx(), frames, {"html", "a-z"}), 0);
  EXPECT_TRUE(tc.exists("m.htm"));
}

}  // namespace
}  // namespace vellomar
