/*
 * Runs the LIST command and the listing functions beneath it against small databases in a test
 * file system, and compares the text that comes out. ListSelection supplies the database writer,
 * the command-line builder and access to the output; the fixtures derived from it preload records
 * for statuses, areas-file links or key pauses. A database has to be written and opened before a
 * listing, because the functions read the one held by the context. Through list() entries and
 * progress messages share the terminal, while tests that pass their own stream see the entries
 * apart from the messages. Expected texts are assembled here from the layout rules, not taken from
 * the listing code.
 */
#include "publish/list_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/echo_record.h"
#include "core/text_stream.h"
#include "core/context.h"
#include "shell/command_line.h"
#include "platform/scripted_terminal.h"
#include "tests/support/capturing_terminal.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::TestContext;

// Cuts as well as fills, so the result has exactly the given number of characters.
std::string pad(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// The short line as the layout rules give it: the tag in 20 columns, then "(group) " and up to
// 52 characters of title, or up to 55 characters of title without a group.
std::string short_line(std::string_view tag, std::string_view title, std::string_view group = "") {
  // The line end comes first: an entry starts a new line and leaves the cursor behind its title,
  // so consecutive entries can simply be joined.
  std::string line = "\n" + pad(tag, 20);
  if (group.empty()) return line + std::string(title.substr(0, 55));
  return line + "(" + std::string(group.substr(0, 5)) + ") " + std::string(title.substr(0, 52));
}

// The long entry of a record that has only a tag, a title, a status and an update date.
std::string long_text(std::string_view tag, std::string_view title, std::string_view status_word,
                      std::string_view changed, std::string_view group = "") {
  // Blank fields keep their columns and labels instead of being left out, and the counts that
  // make_echo does not set appear as N/A. The group is cut or filled to five characters.
  const std::string blank = "";
  return "\n" + pad(tag, 20) + "\n     " + pad(title, 70) + "\n          No Description given" +
         "\n          Status: " + std::string(status_word) + "\n     Origin:       " + pad(blank, 30) +
         "    Group: " + pad(group, 5) + "\n     Distribution: " + pad(blank, 55) +
         "\n     Gateways:     " + pad(blank, 55) + "\n     Language:     " + pad(blank, 25) +
         "\n     # Nodes: N/A          Volume: N/A          Rules: " + pad(blank, 14) + "\n     Flags:" +
         "\n     Notes: " + pad(blank, 60) + "   " + "\n     Moderators:   , " + "\n     Last changed: " +
         std::string(changed) + " by ";
}

// Gives a record with just enough set for the two expected layouts above; tests change single
// fields afterwards when they need moderators, other dates or a description.
ECHO make_echo(std::string_view tag, std::string_view title, std::int8_t status = kStatusActive,
               std::string_view group = "") {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign(title);
  e.ActiveStatus = status;
  e.group.assign(group);
  e.update = date{2026, 1, 12};  // 1-Dec-2026
  return e;
}

class ListSelection : public ::testing::Test {
 protected:
  Context& ctx() { return *tc.ctx; }
  std::string& output() { return tc.terminal.output; }

  // Replaces VELLOMAR.DAT and opens it in the test context. ASSERT_EQ requires a void function,
  // and a failure leaves only this helper, not the test that called it.
  void use_database(const std::vector<ECHO>& echoes) {
    std::string bytes = testing::database_bytes(echoes);
    tc.write("VELLOMAR.DAT", bytes);
    ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  }

  // Runs LIST with the given words in slots 2 and up; the console output starts empty.
  int list(std::initializer_list<const char*> words) {
    // The layout follows a real command line: program name, command, then the words. argc serves
    // as both the count and the next free slot. Slots 2 to 4 are passed on whether or not a word
    // was given for them.
    CommandLine args;
    args.parmv[0].assign("vellomar");
    args.parmv[1].assign("LIST");
    args.argc = 2;
    for (const char* w : words) args.parmv[static_cast<std::size_t>(args.argc++)].assign(w);
    // Clearing here makes each comparison cover one command, so a test can call list() several
    // times in a row.
    output().clear();
    return list_command(ctx(), args.slot(2), args.slot(3), args.slot(4));
  }
  // The key is the node without its zone: #1:123/456 is announced as 123/456. The text stops just
  // where the progress dots begin.
  static std::string header_for(const std::string& key) {
    return "reading areas file\nReading AREAS.BBS . . .\nSearching for entries with " + key + " . . .";
  }

  TestContext tc;
};

// A small database with one entry of each status.
class ThreeStatuses : public ListSelection {
 protected:
  void SetUp() override {
    use_database({make_echo("ALPHA", "First echo"), make_echo("BETA", "Dropped echo", kStatusDeleted),
                  make_echo("GAMMA", "Hidden echo", kStatusUnlisted, "GRP")});
  }
  const std::string alpha = short_line("ALPHA", "First echo");
  const std::string beta = short_line("BETA", "Dropped echo");
  const std::string gamma = short_line("GAMMA", "Hidden echo", "GRP");
};

TEST_F(ThreeStatuses, PlainShortAndAllGiveTheShortListWithoutDeletedEntries) {
  const std::vector<std::vector<const char*>> cases = {{}, {"SHORT"}, {"ALL"}, {"short"}, {"All"}};
  for (const auto& words : cases) {
    const std::string name = words.empty() ? "LIST" : words[0];
    // An initializer_list cannot be built from a vector at run time, so the call is spelt out for
    // each possible number of words.
    EXPECT_EQ(words.empty() ? list({}) : list({words[0]}), 0) << name;
    EXPECT_EQ(output(), alpha + gamma) << name;
  }
}

// LONG is the one listing without a criterion that shows deleted records; the status line tells
// them apart, its word padded to eight characters.
TEST_F(ThreeStatuses, LongListIncludesDeletedEntries) {
  EXPECT_EQ(list({"LONG"}), 0);
  EXPECT_EQ(output(), long_text("ALPHA", "First echo", "Active  ", "1-Dec-2026") +
                          long_text("BETA", "Dropped echo", "Deleted ", "1-Dec-2026") +
                          long_text("GAMMA", "Hidden echo", "Unlisted", "1-Dec-2026", "GRP"));
}

// A status criterion overrides the usual hiding of deleted records. The second word picks the
// layout in either case, and an unknown one such as "whatever" falls back to the short layout.
TEST_F(ThreeStatuses, StatusCriteriaPickTheirEntriesInTheChosenLayout) {
  struct Case {
    std::vector<const char*> words;
    std::string expected;
  } cases[] = {
      {{"DELETED"}, beta},
      {{"deleted"}, beta},
      {{"UNLISTED"}, gamma},
      {{"ACTIVE"}, alpha},
      {{"DELETED", "SHORT"}, beta},
      {{"DELETED", "whatever"}, beta},
      {{"DELETED", "LONG"}, long_text("BETA", "Dropped echo", "Deleted ", "1-Dec-2026")},
      {{"Active", "long"}, long_text("ALPHA", "First echo", "Active  ", "1-Dec-2026")},
  };
  for (const Case& c : cases) {
    const int result = c.words.size() == 1 ? list({c.words[0]}) : list({c.words[0], c.words[1]});
    EXPECT_EQ(result, 0) << c.words[0];
    EXPECT_EQ(output(), c.expected) << c.words[0] << " " << (c.words.size() > 1 ? c.words[1] : "");
  }
}

// LIKE needs a format name behind it, in the second word or the third depending on whether a
// criterion comes first. Without it the command returns 1 before any entry is written.
TEST_F(ThreeStatuses, LikeWithoutAFormatNameFailsAndListsNothing) {
  EXPECT_EQ(list({"LIKE"}), 1);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(list({"DELETED", "LIKE"}), 1);
  EXPECT_EQ(output(), "");
}

// The layout does not change the selection: plain LIKE leaves out the deleted BETA just as the
// short list does, and DELETED LIKE shows only that record.
TEST_F(ThreeStatuses, LikeWritesEntriesThroughTheFormatFile) {
  tc.write("TAGS.FMT", "%TAG.8|%TITL\n");
  EXPECT_EQ(list({"LIKE", "TAGS.FMT"}), 0);
  EXPECT_EQ(output(), "ALPHA   |First echo\nGAMMA   |Hidden echo\n");
  EXPECT_EQ(list({"like", "TAGS"}), 0);  // ".FMT" is tried when the name has none
  EXPECT_EQ(output(), "ALPHA   |First echo\nGAMMA   |Hidden echo\n");
  EXPECT_EQ(list({"DELETED", "LIKE", "TAGS.FMT"}), 0);
  EXPECT_EQ(output(), "BETA    |Dropped echo\n");
}

// Entries are put together before they go to the screen; one far longer than the usual long
// entry must come out whole, and the next one after it alone.
TEST_F(ListSelection, AnEntryLongerThanItsBufferComesOutWhole) {
  const std::string first(71, 'a'), second(71, 'b');
  use_database({make_echo("ALPHA", first), make_echo("BETA", second)});
  std::string format;
  // 200 repeats of five characters make a format of 1000, which stays under the 1024 that
  // load_format keeps. Each entry then grows to 200 times 71, or 14200 characters.
  for (int i = 0; i < 200; ++i) format += "%TITL";
  tc.write("WIDE.FMT", format);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += first;
  for (int i = 0; i < 200; ++i) expected += second;
  EXPECT_EQ(list({"LIKE", "WIDE.FMT"}), 0);
  EXPECT_EQ(output(), expected);
}

// A missing format file is a failed listing, also for LIST LIKE.
TEST_F(ThreeStatuses, MissingFormatFileListsNothingAndFails) {
  EXPECT_EQ(list({"LIKE", "NONE.FMT"}), 1);
  EXPECT_EQ(output(), "");
  // The same failure is checked one level down, where the result is already 1 and the caller's
  // stream must stay empty.
  StringStream out;
  EXPECT_EQ(like_list(ctx(), out, "NONE.FMT"), 1);
  EXPECT_EQ(select_list(ctx(), out, "ACTIVE", ListLayout::kLike, "NONE.FMT"), 1);
  EXPECT_EQ(out.str(), "");
}

// Having nothing to list is a success with result 0, unlike the closed database below, which gives
// 1.
TEST_F(ListSelection, ListsOfAnEmptyDatabaseAreEmpty) {
  use_database({});
  EXPECT_EQ(list({}), 0);
  EXPECT_EQ(list({"LONG"}), 0);
  EXPECT_EQ(list({"ACTIVE"}), 0);
  EXPECT_EQ(output(), "");
}

TEST_F(ListSelection, AClosedDatabaseFailsTheListing) {
  // The fixture opens no database by itself, so the close makes the state explicit. Each entry
  // point has to report the failure by its result, the command included.
  ctx().db.close();
  StringStream out;
  EXPECT_EQ(short_list(ctx(), out), 1);
  EXPECT_EQ(long_list(ctx(), out), 1);
  EXPECT_EQ(select_list(ctx(), out, "ACTIVE", ListLayout::kShort, ""), 1);
  EXPECT_EQ(list({}), 1);
}

// Keeps each write it is given apart, to show how a listing reaches its output.
class WriteLog final : public TextStream {
 public:
  std::vector<std::string> writes;

 protected:
  // The text is copied into a string because a string_view only borrows the writer's buffer, which
  // may be reused for the next entry.
  void take(std::string_view text) override { writes.emplace_back(text); }
};

// With a person at the keyboard each entry reaches the output in a write of its own, so a
// pause shows everything listed before it; with piped keys nothing pauses the list and the
// entries go on in batches of at least 512 KiB, each ending behind a whole entry. The text
// is the same either way.
TEST_F(ListSelection, EntriesGoOnOneAtATimeForAKeyboardAndInBatchesOtherwise) {
  constexpr int kCount = 2400;  // long entries of about 700 bytes: over three batches
  std::vector<ECHO> echoes;
  for (int i = 0; i < kCount; ++i) {
    ECHO e = make_echo("TAG" + std::to_string(i), "Title " + std::to_string(i));
    // The letter changes from one record to the next and repeats after 26, so swapped neighbours
    // would differ in their body as well as in their tag.
    e.LongDesc.assign(std::string(500, static_cast<char>('a' + i % 26)));
    echoes.push_back(e);
  }
  use_database(echoes);
  WriteLog one_by_one, batched;
  // Only this flag differs between the two runs; the records and the context stay the same, so the
  // unbatched writes can serve as the reference for the batched ones.
  tc.terminal.set_keyboard_is_terminal(true);
  ASSERT_EQ(long_list(ctx(), one_by_one), 0);
  tc.terminal.set_keyboard_is_terminal(false);
  ASSERT_EQ(long_list(ctx(), batched), 0);

  // An ASSERT, because the loop below indexes the writes by record number and must not run past a
  // shorter log.
  ASSERT_EQ(one_by_one.writes.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_TRUE(one_by_one.writes[i].starts_with("\n" + pad("TAG" + std::to_string(i), 20) + "\n")) << i;
  }
  ASSERT_GE(batched.writes.size(), 3u);
  std::size_t entry = 0;
  for (std::size_t w = 0; w < batched.writes.size(); ++w) {
    // The last batch holds whatever is left and may be smaller than the minimum.
    if (w + 1 < batched.writes.size()) {
      EXPECT_GE(batched.writes[w].size(), 512u * 1024) << w;
    }
    std::string entries;
    // Whole entries are joined until they are at least as long as the batch. If a batch stopped
    // inside an entry, the joined text would be longer than the batch and the comparison below
    // would fail.
    while (entry < one_by_one.writes.size() && entries.size() < batched.writes[w].size()) {
      entries += one_by_one.writes[entry++];
    }
    EXPECT_EQ(batched.writes[w], entries) << "batch " << w << " ends behind entry " << entry;
  }
  // Catches entries lost at the end: all of the reference writes must have been used up by the
  // batches.
  EXPECT_EQ(entry, one_by_one.writes.size());
}

// A read that fails part way through ends the listing with 1; the entries before it have
// reached the output, batched or not.
TEST_F(ListSelection, AReadFailureKeepsTheEntriesListedBeforeIt) {
  use_database({make_echo("ALPHA", "First"), make_echo("BETA", "Second"), make_echo("GAMMA", "Third")});
  testing::FaultFileSystem faulty(*tc.fs);
  // The switch comes after use_database, which writes and opens the file through the ordinary file
  // system; from here on reads go through the one that can fail.
  ASSERT_TRUE(ctx().db.switch_to(faulty, "VELLOMAR.DAT").ok());
  for (const bool keyboard : {true, false}) {
    SCOPED_TRACE(keyboard);
    tc.terminal.set_keyboard_is_terminal(keyboard);
    // Two whole records and 100 bytes of the third can be read, so the failure strikes inside
    // GAMMA. In the batched run ALPHA and BETA are still held back at that moment and must be
    // written out before the listing returns 1.
    faulty.unreadable_after("VELLOMAR.DAT", 2 * static_cast<std::int64_t>(kEchoSize) + 100);
    StringStream out;
    EXPECT_EQ(short_list(ctx(), out), 1);
    EXPECT_EQ(out.str(), short_line("ALPHA", "First") + short_line("BETA", "Second"));
  }
}

TEST_F(ListSelection, OutdatedListsEntriesOlderThanThePurgePeriod) {
  // The age must exceed the period. From 22 November to 22 December is exactly 30 days, so EXACT
  // stays out, while OLDER, dated one day earlier, is 31 days old and is listed.
  ctx().cfg.PurgePeriod = 30;  // today is 22-Dec-2026
  ECHO exact = make_echo("EXACT", "Thirty days");
  exact.update = date{2026, 22, 11};
  ECHO older = make_echo("OLDER", "Thirty-one days");
  older.update = date{2026, 21, 11};
  ECHO fresh = make_echo("FRESH", "Yesterday");
  fresh.update = date{2026, 21, 12};
  ECHO future = make_echo("FUTURE", "Next year");  // a negative age is a huge unsigned one
  future.update = date{2027, 1, 1};
  // The year 26 is taken as 2026 for the comparison, which makes this record 31 days old as well.
  ECHO two_digit = make_echo("SHORTYEAR", "Year 26");
  two_digit.update = date{26, 21, 11};
  ECHO gone = make_echo("GONE", "Old and deleted", kStatusDeleted);
  gone.update = date{2020, 1, 1};
  ECHO hidden = make_echo("HIDDEN", "Old and unlisted", kStatusUnlisted);
  hidden.update = date{2020, 1, 1};
  use_database({exact, older, fresh, future, two_digit, gone, hidden});

  EXPECT_EQ(list({"OUTDATED"}), 0);
  EXPECT_EQ(output(), short_line("OLDER", "Thirty-one days") + short_line("FUTURE", "Next year") +
                          short_line("SHORTYEAR", "Year 26") + short_line("HIDDEN", "Old and unlisted"));

  // The long layout shows the four-digit year; the record on disk keeps its two digits.
  const std::string before = tc.read("VELLOMAR.DAT");
  // The same selection in the other layout, with the criterion in lower case and the layout in
  // upper case.
  EXPECT_EQ(list({"outdated", "LONG"}), 0);
  EXPECT_THAT(output(), ::testing::HasSubstr("Last changed: 21-Nov-2026 by "));
  EXPECT_THAT(output(), ::testing::Not(::testing::HasSubstr("Last changed: 21-Nov-26 by ")));
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), before);
  // Records lie back to back from the start of the file, so SHORTYEAR, the fifth, begins at 4
  // times kEchoSize. The byte read here is its year, still 26 although the listing showed 2026.
  EXPECT_EQ(static_cast<unsigned char>(before[4 * kEchoSize + 1076]), 26);
}

// Both sides are cut to five characters and then compared whole, ignoring case. So @ABCDEF still
// finds abcde, but @abcd finds only ABCD and @ABC finds nothing: a shorter word is not a prefix
// search. Deleted members stay out, unlisted ones are shown.
TEST_F(ListSelection, GroupIsComparedOverItsFirstFiveCharacters) {
  use_database({make_echo("ONE", "Lower case group", kStatusActive, "abcde"),
                make_echo("TWO", "Shorter group", kStatusActive, "ABCD"),
                make_echo("THREE", "Deleted member", kStatusDeleted, "ABCDE"),
                make_echo("FOUR", "Unlisted member", kStatusUnlisted, "AbCdE")});
  const std::string one = short_line("ONE", "Lower case group", "abcde");
  const std::string two = short_line("TWO", "Shorter group", "ABCD");
  const std::string four = short_line("FOUR", "Unlisted member", "AbCdE");
  struct Case {
    const char* word;
    std::string expected;
  } cases[] = {{"@ABCDE", one + four}, {"@ABCDEF", one + four}, {"@abcd", two}, {"@ABC", ""}, {"@", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(list({c.word}), 0) << c.word;
    EXPECT_EQ(output(), c.expected) << c.word;
  }
}

TEST_F(ListSelection, ModeratorIsTheFirstModEntryInAnyCase) {
  ECHO upper = make_echo("UPPER", "Moderated by him");
  upper.Mod[0].name.assign("JOHN SMITH");
  ECHO comod = make_echo("COMOD", "Co-moderated by him");
  comod.Mod[0].name.assign("Jane Doe");
  comod.Mod[1].name.assign("John Smith");
  ECHO longer = make_echo("LONGER", "Another man");
  longer.Mod[0].name.assign("John Smithson");
  ECHO gone = make_echo("GONE", "Deleted", kStatusDeleted);
  gone.Mod[0].name.assign("John Smith");
  ECHO mixed = make_echo("MIXED", "Mixed case");
  mixed.Mod[0].name.assign("john smith");
  use_database({upper, comod, longer, gone, mixed});

  // The underscore stands for a space, since the criterion has to be a single word. The whole name
  // must match, which keeps John Smithson out, and a match in the second Mod slot does not count.
  EXPECT_EQ(list({"^John_Smith"}), 0);
  EXPECT_EQ(output(), short_line("UPPER", "Moderated by him") + short_line("MIXED", "Mixed case"));
  EXPECT_EQ(list({"^jane_doe"}), 0);
  EXPECT_EQ(output(), short_line("COMOD", "Co-moderated by him"));
}

// A pattern has to cover the whole tag, so "cook" finds COOK but not COOKING. The star also runs
// across a dot, as in cooking.local, and deleted records stay out even when their tag fits.
TEST_F(ListSelection, AnyOtherWordIsATagPattern) {
  use_database({make_echo("COOKING", "Recipes"), make_echo("cooking.local", "Local recipes"),
                make_echo("COOKBOOK", "Deleted", kStatusDeleted), make_echo("COOK", "Bare"),
                make_echo("FOO", "Other")});
  struct Case {
    const char* word;
    std::string expected;
  } cases[] = {
      {"COOK*", short_line("COOKING", "Recipes") + short_line("cooking.local", "Local recipes")},
      {"cook", short_line("COOK", "Bare")},
      {"F?O", short_line("FOO", "Other")},
      {"NOTHING*", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list({c.word}), 0) << c.word;
    EXPECT_EQ(output(), c.expected) << c.word;
  }
}

const std::string kTag34 = std::string(30, 'X') + "_T34";  // 34 characters: kept
const std::string kTag35 = std::string(31, 'Y') + "_T35";  // 35 characters: ignored, not cut

class AreasFile : public ListSelection {
 protected:
  void SetUp() override {
    ECHO old = make_echo("OLD", "Deleted area", kStatusDeleted);
    // The record with the shortened 34-character tag is a trap: if the reader cut the overlong tag
    // instead of ignoring it, "Cut tag" would turn up in the listings.
    use_database({make_echo("FOO", "Foo area"), make_echo("BAR", "Bar area"), make_echo(kTag34, "Long tag"),
                  make_echo(kTag35, "Too long tag"),
                  make_echo(kTag35.substr(0, 34), "Cut tag"), old, make_echo("NOLINKS", "No links")});
    // A line holds a path, a tag and then the links. FOO appears twice, the second time in lower
    // case behind which a tab comes instead of a space, and its link carries another zone and a
    // domain.
    tc.write("AREAS.BBS",
             "; comment line FOO 123/456\r\n"
             "C:\\MAIL\\FOO FOO 123/456 789\r\n"
             "C:\\MAIL\\BAR BAR 1:123/789 2:5/6\r\n"
             "C:\\MAIL\\L35 " + kTag35 + " 123/456\r\n"
             "C:\\MAIL\\L34 " + kTag34 + " 2:44/1 1:123/456.0\r\n"
             "C:\\MAIL\\NOLINKS NOLINKS\r\n"
             "C:\\MAIL\\OLD OLD 123/456\r\n"
             "C:\\MAIL\\FOO2 foo\t3:123/456@fidonet\r\n");
  }
  // One dot for each line read that is not a comment: eight lines minus the first. Lines that add
  // no tag, such as the overlong one or the one without links, still count.
  const std::string kSevenDots = ".......";
};

// Zone, point and domain play no part in the match: 123/456, 1:123/456.0 and 3:123/456@fidonet all
// answer to #1:123/456. Entries come in database order, not file order, and a tag collected twice
// lists its record twice in a row. OLD is linked too but is deleted.
TEST_F(AreasFile, NodeCriterionListsTheAreasLinkedToTheNode) {
  EXPECT_EQ(list({"#1:123/456"}), 0);
  EXPECT_EQ(output(), header_for("123/456") + kSevenDots + "\nreading vellomar" +
                          short_line("FOO", "Foo area") + short_line("FOO", "Foo area") +  // stored twice
                          short_line(kTag34, "Long tag"));
  EXPECT_EQ(tc.terminal.errors, "");
}

TEST_F(AreasFile, ANodeWordWithoutANetNeverMatches) {
  EXPECT_EQ(list({"#1:123/789"}), 0);  // the 789 on FOO's line is net 0
  EXPECT_EQ(output(), header_for("123/789") + kSevenDots + "\nreading vellomar" + short_line("BAR", "Bar area"));
}

TEST_F(AreasFile, NodeCriterionInTheLongLayout) {
  // 2:5/6 is the second link on BAR's line, so the search has to go through all links of a line
  // and not just the first.
  EXPECT_EQ(list({"#2:5/6", "LONG"}), 0);
  EXPECT_EQ(output(), header_for("5/6") + kSevenDots + "\nreading vellomar" +
                          long_text("BAR", "Bar area", "Active  ", "1-Dec-2026"));
}

TEST_F(AreasFile, AreasFileCriterionListsEveryAreaOfTheFile) {
  // NOLINKS is missing because its line has no link, and OLD because its record is deleted. The
  // order is that of the database.
  const std::string listed = short_line("FOO", "Foo area") + short_line("FOO", "Foo area") +
                             short_line("BAR", "Bar area") + short_line(kTag34, "Long tag");
  EXPECT_EQ(list({"!"}), 0);  // AREAS.BBS by default
  EXPECT_EQ(output(), "reading areas file" + kSevenDots + "\nreading vellomar" + listed);
  // With a link on its line NOLINKS is listed, which shows that its absence above came from the
  // areas file and not from the record.
  tc.write("OTHER.BBS", "P BAR 1:1/1\nP NOLINKS 1:1/1\n");
  EXPECT_EQ(list({"!OTHER.BBS"}), 0);
  EXPECT_EQ(output(), "reading areas file..\nreading vellomar" + short_line("BAR", "Bar area") +
                          short_line("NOLINKS", "No links"));
}

TEST_F(ListSelection, MissingAreasFileGivesResult99) {
  use_database({make_echo("FOO", "Foo area")});
  StringStream out;
  // select_list reports an areas file that cannot be opened as 99, apart from the 1 of other
  // failures. The node criterion has already announced the file by then, but the "Searching" line
  // is not reached.
  EXPECT_EQ(select_list(ctx(), out, "#1:2/3", ListLayout::kShort, ""), 99);
  EXPECT_EQ(output(), "reading areas file\nReading AREAS.BBS . . .");
  EXPECT_EQ(tc.terminal.errors, "Can't open AREAS.BBS: No such file or directory\n");

  output().clear();
  tc.terminal.errors.clear();
  EXPECT_EQ(select_list(ctx(), out, "!NOFILE.BBS", ListLayout::kShort, ""), 99);
  EXPECT_EQ(output(), "reading areas file");
  EXPECT_EQ(tc.terminal.errors, "Can't open NOFILE.BBS: No such file or directory\n");  // said for "!" too
  EXPECT_EQ(out.str(), "");
  // The command does not pass 99 on; its caller sees the ordinary failure result 1.
  EXPECT_EQ(list({"!NOFILE.BBS"}), 1);
}

TEST_F(ListSelection, TagCollectionStopsAt499Tags) {
  use_database({make_echo("T497", "Kept"), make_echo("T498", "Last kept"), make_echo("T499", "Beyond"),
                make_echo("T500", "Beyond")});
  std::string areas;
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    // The number is filled to three digits, so 7 becomes T007 and the file runs from T000 to T599
    // without repeated tags.
    areas += "P T" + std::string(3 - n.size(), '0') + n + " 1:2/3\n";
  }
  tc.write("AREAS.BBS", areas);

  AreaTagTable tags;
  ASSERT_EQ(collect_areafile_tags(ctx(), "", tags), 0);
  // 499 tags starting at T000 end at T498, which places the limit exactly between the records T498
  // and T499.
  ASSERT_EQ(tags.size(), 499u);
  EXPECT_EQ(tags.tag(0), "T000");
  EXPECT_EQ(tags.tag(498), "T498");

  EXPECT_EQ(list({"#1:2/3"}), 0);
  // Reading stops with the table full, so there are 499 dots although the file has 600 lines.
  EXPECT_EQ(output(), header_for("2/3") + std::string(499, '.') + "\nreading vellomar" + short_line("T497", "Kept") +
                          short_line("T498", "Last kept"));
}

TEST_F(ListSelection, GarbageInTheAreasFileAddsNothingAndNeverBreaksTheReading) {
  use_database({make_echo("FIRST", "Before the garbage"), make_echo("WIDE", "Many links"),
                make_echo("LAST", "After the garbage"), make_echo("HIDDEN", "Behind a NUL")});
  // The current length serves as the node number, which makes each link different; none of them is
  // in net 7, so only the link added behind them can match.
  std::string links;
  while (links.size() < 5000) links += "1:2/" + std::to_string(links.size()) + " ";
  // FIRST is linked to another node: the search for 7/7 must pass over it, while the listing of
  // the whole file further down includes it.
  std::string areas = "P FIRST 1:9/9\n";
  areas += "P WIDE " + links + "1:7/7\n";  // a line of 5000 bytes: the link at its end counts
  areas += std::string(3000, 'Z') + "\n";  // one long word
  areas += std::string("\x01\x02\xff\xfe junk\n");
  areas += std::string("P HIDDEN\0 1:7/7\n", 16);  // the text ends at the NUL byte
  areas += "\n";
  areas += "   \t  \n";
  areas += "onlyone\n";
  areas += "P LAST 1:7/7";  // no line end at the end of the file
  tc.write("AREAS.BBS", areas);

  // Nine lines give nine dots, the blank ones included. HIDDEN appears in neither listing, because
  // its link stands behind the NUL and its line therefore counts as having none.
  EXPECT_EQ(list({"#1:7/7"}), 0);
  EXPECT_EQ(output(), header_for("7/7") + "........." + "\nreading vellomar" +
                          short_line("WIDE", "Many links") + short_line("LAST", "After the garbage"));

  EXPECT_EQ(list({"!AREAS.BBS"}), 0);
  EXPECT_EQ(output(), "reading areas file.........\nreading vellomar" + short_line("FIRST", "Before the garbage") +
                          short_line("WIDE", "Many links") + short_line("LAST", "After the garbage"));
}

TEST_F(ListSelection, AnAreasLineIsReadWholeHoweverLong) {
  use_database({make_echo("WIDE", "Many links"), make_echo("NEXT", "Next line")});
  std::string links;
  for (int i = 1; links.size() < 100000; ++i) links += "1:2/" + std::to_string(i) + " ";
  tc.write("AREAS.BBS", "P WIDE " + links + "1:7/7\nP NEXT 1:7/7\n");

  EXPECT_EQ(list({"#1:7/7"}), 0);
  // Two dots for two lines: the long one is not taken in pieces, its last link is seen, and the
  // next line starts where it should.
  EXPECT_EQ(output(), header_for("7/7") + ".." + "\nreading vellomar" + short_line("WIDE", "Many links") +
                          short_line("NEXT", "Next line"));
}

// A keyboard that writes "<k>" to the output whenever a key is taken, so the output shows
// where in the listing the pause happened.
struct MarkingKeys {
  explicit MarkingKeys(std::string_view keys, bool keyboard = true) : script(keys), terminal(script) {
    // Keys only pause a listing when the keyboard counts as a terminal, so this flag decides
    // between a person typing and piped input.
    script.set_keyboard_is_terminal(keyboard);
    terminal.mark_keys = true;
  }
  // What was written; nothing may have gone to the error output.
  const std::string& output() const {
    EXPECT_EQ(terminal.errors(), "");
    return terminal.output();
  }
  // The terminal is built on the script, and members are initialised in the order they are
  // declared, so the script has to come first.
  ScriptedTerminal script;
  testing::CapturingTerminal terminal;
};

class KeyPause : public ListSelection {
 protected:
  void SetUp() override {
    use_database({make_echo("ALPHA", "First"), make_echo("BETA", "Second"), make_echo("GAMMA", "Third")});
  }
  // A context on the same files, with the logging keyboard.
  std::unique_ptr<Context> keyed(MarkingKeys& keys) {
    // A context of its own is needed because the terminal is fixed when the context is built. It
    // shares the fixture's file system and so finds the VELLOMAR.DAT written in SetUp. Callers
    // declare their keys before the context, which is therefore destroyed first.
    auto c = std::make_unique<Context>(*tc.fs, tc.clock, keys.terminal, tc.runner);
    EXPECT_EQ(open_database(*c, "VELLOMAR.DAT"), 0);
    return c;
  }
  const std::string a = short_line("ALPHA", "First"), b = short_line("BETA", "Second"),
                    g = short_line("GAMMA", "Third");
};

TEST_F(KeyPause, AWaitingKeyPausesUntilTheNextKey) {
  MarkingKeys keys("pr");
  auto c = keyed(keys);
  // Entries have to go to the same screen as the key marks, or their order relative to each other
  // could not be compared.
  ScreenStream out(c->screen);
  EXPECT_EQ(short_list(*c, out), 0);
  // The p stops the list and is used up by that; a second key is then waited for. With no further
  // key waiting, the other two entries follow without a break.
  EXPECT_EQ(keys.output(), a + "<p><r>" + b + g);  // paused after the first entry, resumed by r
}

// Piped keys belong to the waits after the list (the menu's "any key", its next choice).
TEST_F(KeyPause, PipedKeysNeverPauseAList) {
  MarkingKeys keys("pr", /*keyboard=*/false);
  auto c = keyed(keys);
  ScreenStream out(c->screen);
  EXPECT_EQ(short_list(*c, out), 0);
  EXPECT_EQ(keys.output(), a + b + g);
  // An unchanged order alone would not show that the keys survived; none may have been taken, and
  // the first must still be waiting for whoever reads next.
  EXPECT_EQ(keys.terminal.keys_taken(), 0u);
  EXPECT_TRUE(keys.script.key_waiting());
}

TEST_F(KeyPause, EndOfInputDuringThePauseResumesAtOnce) {
  MarkingKeys keys("p");
  auto c = keyed(keys);
  ScreenStream out(c->screen);
  EXPECT_EQ(long_list(*c, out), 0);
  // The p starts a pause but no key is left to end it. The end of input has to count as the
  // answer, or the list would wait for ever; it is met once, and the rest comes out in full.
  EXPECT_EQ(keys.output(), long_text("ALPHA", "First", "Active  ", "1-Dec-2026") + "<p><end>" +
                             long_text("BETA", "Second", "Active  ", "1-Dec-2026") +
                             long_text("GAMMA", "Third", "Active  ", "1-Dec-2026"));
}

TEST_F(KeyPause, SelectionPausesBeforeTheEntry) {
  MarkingKeys keys("12");
  auto c = keyed(keys);
  ScreenStream out(c->screen);
  // All three tags end in A, so the pattern selects everything and the place of the marks is the
  // only difference from the full list: here the key is looked for before an entry is written, not
  // after it.
  EXPECT_EQ(select_list(*c, out, "*A", ListLayout::kShort, ""), 0);
  EXPECT_EQ(keys.output(), "<1><2>" + a + b + g);
}

TEST_F(KeyPause, AreasFileCriteriaDoNotPause) {
  tc.write("AREAS.BBS", "P BETA 1:1/1\n");
  MarkingKeys keys("xy");
  auto c = keyed(keys);
  ScreenStream out(c->screen);
  EXPECT_EQ(select_list(*c, out, "!", ListLayout::kShort, ""), 0);
  // No marks appear although a keyboard is attached and keys are waiting; the checks below confirm
  // that both keys are left for later.
  EXPECT_EQ(keys.output(), "reading areas file.\nreading vellomar" + b);
  EXPECT_EQ(keys.terminal.keys_taken(), 0u);
  EXPECT_TRUE(keys.script.key_waiting());
}

}  // namespace
}  // namespace vellomar
