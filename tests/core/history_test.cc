/*
 * Checks the history file at three levels: the bytes of one entry, the entries that write_history
 * and HistoryAppender add, and what the HISTORY command lists or packs. The command tests put
 * their words into words_ with args() and then call history(), which runs the command on those
 * words and collects its output in a stream. Expected output comes from listed() and expected
 * files from history_bytes(), so a listing or a whole file is compared in one step. The failure
 * tests put a file system of their own over the one in TestContext and then read the result
 * through the lower one.
 */
#include "core/history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/text_stream.h"
#include "platform/format.h"
#include "tests/core/core_test_helpers.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::history_bytes;
using testing::TestContext;

// Stores the year exactly as given: 99 stays 99 and is not turned into 1999, which the tests of
// two-digit years depend on.
HISTENTRY entry(int year, int month, int day, std::string_view tag, std::string_view action = "updated",
                std::string_view by = "Echo Keeper") {
  HISTENTRY e{};
  e.when.da_year = static_cast<std::int16_t>(year);
  e.when.da_mon = static_cast<std::int8_t>(month);
  e.when.da_day = static_cast<std::int8_t>(day);
  e.areatag.assign(tag);
  e.action.assign(action);
  e.by.assign(by);
  return e;
}

// The line feed comes first, so joined lines need no separator. Tag and name are padded and cut to
// 20 characters, the action to 9: "added" gets four blanks behind it. The year is printed as
// stored, so a two-digit one must be changed to 1999 before the call.
std::string listed(const HISTENTRY& e) {
  return format_text("\n    %-20.20s was %-9.9s by %-20.20s on %d/%d/%d", e.areatag.str().c_str(),
                     e.action.str().c_str(), e.by.str().c_str(), int{e.when.da_mon}, int{e.when.da_day},
                     int{e.when.da_year});
}

class HistoryTest : public ::testing::Test {
 protected:
  // Call this before history(), which passes on whatever words_ holds. Slot 0 is the program, slot
  // 1 the command, slot 2 a date or tag and slot 3 the word PACK.
  void args(std::initializer_list<const char*> words) { testing::set_args(words_, words); }
  int history(TextStream& out) { return testing::history_from(ctx(), out, words_); }
  CommandLine words_;
  Context& ctx() { return *t.ctx; }
  std::vector<HISTENTRY> on_disk() { return testing::history_entries(t.read(kHistoryFile)); }

  TestContext t;  // today is 22 December 2026
};

TEST(HistEntry, FieldsLandAtTheirOffsets) {
  const HISTENTRY e = entry(2026, 12, 22, "COOKING", "submit-fo", "Echo Keeper");
  const std::vector<std::uint8_t> bytes = write_history_entry(e);
  ASSERT_EQ(bytes.size(), kHistEntrySize);
  std::string golden;
  golden += std::string("\xEA\x07\x16\x0C", 4);                  // 2026 low byte first, day 22, month 12
  golden += std::string("COOKING") + std::string(36 - 7, '\0');  // areatag at 4
  golden += std::string("submit-fo") + std::string(1, '\0');     // action at 40
  golden += std::string("Echo Keeper") + std::string(36 - 11, '\0');  // by at 50
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), golden);

  HISTENTRY back;
  EXPECT_TRUE(read_history_entry(bytes, back));
  EXPECT_EQ(back, e);
  // An entry takes 4 + 36 + 10 + 36 = 86 bytes; with 85, one too few, reading must report failure.
  EXPECT_FALSE(read_history_entry(std::span<const std::uint8_t>(bytes.data(), 85), back));
}

TEST_F(HistoryTest, FirstEntryOfANewFileSaysTheFileWasCreated) {
  // write_history has no parameter for the tag: it takes it from the current echo, which therefore
  // has to be set first.
  ctx().current_echo.areatag.assign("COOKING");
  ASSERT_EQ(write_history(ctx(), "added", "Ann Moderator"), 0);
  std::vector<HISTENTRY> entries = on_disk();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], entry(2026, 12, 22, "History file", "created", "Vellomar"));
  EXPECT_EQ(entries[1], entry(2026, 12, 22, "COOKING", "added", "Ann Moderator"));

  ASSERT_EQ(write_history(ctx(), "deleted", "Echo Keeper"), 0);  // an existing file: one more only
  entries = on_disk();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2], entry(2026, 12, 22, "COOKING", "deleted", "Echo Keeper"));
}

TEST_F(HistoryTest, LongActionWordIsStoredAndListedCutToNineCharacters) {
  ctx().current_echo.areatag.assign("COOKING");
  ASSERT_EQ(write_history(ctx(), "submit-forwarded", "Echo Keeper"), 0);
  const std::string bytes = t.read(kHistoryFile);
  // Two entries, because the file is new and starts with its "created" entry; the substr calls
  // below skip that one.
  ASSERT_EQ(bytes.size(), 2 * kHistEntrySize);
  // The second entry byte for byte: every byte behind a text is 0.
  const HISTENTRY expected = entry(2026, 12, 22, "COOKING", "submit-fo", "Echo Keeper");
  const std::vector<std::uint8_t> golden = write_history_entry(expected);
  EXPECT_EQ(bytes.substr(kHistEntrySize), std::string(golden.begin(), golden.end()));
  // The action field is ten bytes at offset 40: nine characters and a terminator. The explicit
  // length 10 makes the zero count in the comparison.
  EXPECT_EQ(bytes.substr(kHistEntrySize + 40, 10), std::string("submit-fo\0", 10));

  args({"VELLOMAR", "HISTORY"});
  StringStream out;
  ASSERT_EQ(history(out), 0);
  EXPECT_THAT(out.str(), ::testing::HasSubstr(" was submit-fo by ")) << out.str();
}

TEST_F(HistoryTest, HistoryFileThatCannotBeOpenedGivesTwo) {
  args({"VELLOMAR", "HISTORY"});
  StringStream out;
  EXPECT_EQ(history(out), 2);  // no history file yet

  ctx().current_echo.areatag.assign("COOKING");
  t.write("VELLOMAR.HIS/keep", "");  // a folder in the file's place
  EXPECT_EQ(write_history(ctx(), "added", "Ann"), 2);
  EXPECT_EQ(history(out), 2);
  // Neither failed call may have written even a heading to the stream.
  EXPECT_EQ(out.str(), "");
}

// Gives each test a file of seven entries. Two pairs lie on either side of a 15 March, in 1999 and
// in 2026, to show that a start date includes its own day. The entry tagged "3" is from 2020 but
// stands behind those of 2026, so a listing that sorted by date would fail.
class HistoryListing : public HistoryTest {
 protected:
  void SetUp() override {
    t.write(kHistoryFile, history_bytes({old99, edge99, two_digit, before, from, tag3, lower}));
  }
  const HISTENTRY old99 = entry(1999, 3, 14, "OLD");
  const HISTENTRY edge99 = entry(1999, 3, 15, "EDGE99");
  const HISTENTRY two_digit = entry(99, 3, 16, "TWODIGIT", "warned", "Vellomar");  // listed as 1999
  const HISTENTRY before = entry(2026, 3, 14, "BEFORE");
  const HISTENTRY from = entry(2026, 3, 15, "FROM", "added", "Ann Moderator");
  const HISTENTRY tag3 = entry(2020, 1, 1, "3", "deleted");
  const HISTENTRY lower = entry(2026, 6, 1, "cooking");
};

TEST_F(HistoryListing, WithoutArgumentsListsEverythingWithNormalizedYears) {
  args({"VELLOMAR", "HISTORY"});
  StringStream out;
  ASSERT_EQ(history(out), 0);
  // Only the expected copy gets the full year; the entry on disk still holds 99.
  HISTENTRY shown = two_digit;
  shown.when.da_year = 1999;
  EXPECT_EQ(out.str(), listed(old99) + listed(edge99) + listed(shown) + listed(before) + listed(from) +
                           listed(tag3) + listed(lower));
}

TEST_F(HistoryListing, DateOrTagInSlotTwo) {
  HISTENTRY shown = two_digit;
  shown.when.da_year = 1999;
  // With the test clock in 2026, "3/15" means 15 March 2026: BEFORE is a day too early, FROM is
  // listed, and the entry of 2020 is left out although it stands later in the file. A heading
  // repeats the year as typed, 99 and not 1999, but always with slashes, also for a date typed
  // with dashes. A tag without entries still gets its heading and the result 0.
  const struct {
    const char* word;
    std::string expected;
  } cases[] = {
      {"3/15", listed(from) + listed(lower)},  // two numbers: this year, nothing announced
      {"3/15/99", "\nReading history from 3/15/99" + listed(edge99) + listed(shown) + listed(before) +
                      listed(from) + listed(tag3) + listed(lower)},
      {"3-15-2026", "\nReading history from 3/15/2026" + listed(from) + listed(lower)},
      {"3", "\nReading history for 3" + listed(tag3)},  // one number is a tag
      {"COOKING", "\nReading history for COOKING" + listed(lower)},  // tags ignore case
      {"NOSUCH", "\nReading history for NOSUCH"},
  };
  for (const auto& c : cases) {
    args({"VELLOMAR", "HISTORY", c.word});
    StringStream out;
    EXPECT_EQ(history(out), 0) << c.word;
    EXPECT_EQ(out.str(), c.expected) << c.word;
  }
}

TEST_F(HistoryListing, PackDropsEntriesOlderThanTheDate) {
  args({"VELLOMAR", "HISTORY", "3/15/99", "pack"});
  StringStream out;
  ASSERT_EQ(history(out), 0);
  EXPECT_EQ(out.str(), "\nReading history from 3/15/99");  // packing lists nothing
  HISTENTRY normalized = two_digit;
  normalized.when.da_year = 1999;
  // OLD, one day before the start date, is the only entry dropped. The others keep their order,
  // and the two-digit year is now written to disk as 1999, so packing changes kept entries too.
  EXPECT_EQ(t.read(kHistoryFile), history_bytes({edge99, normalized, before, from, tag3, lower}));
  EXPECT_FALSE(t.exists(kPackedHistoryFile));
}

TEST_F(HistoryListing, PackIgnoresTheTag) {
  args({"VELLOMAR", "HISTORY", "COOKING", "PACK"});
  StringStream out;
  ASSERT_EQ(history(out), 0);
  // Were the tag used as a filter, only the entry "cooking" would be left. The oldest entry is
  // from 1999, so the start date removes nothing either.
  EXPECT_EQ(on_disk().size(), 7u);  // start date 1/1/1980 and no tag filter
}

// A rename that fails must leave the old history file whole and no packed file behind.
TEST_F(HistoryListing, FailedPackKeepsTheOldFile) {
  const std::string before_pack = t.read(kHistoryFile);
  testing::FaultFileSystem fs(*t.fs);
  fs.fail(testing::FileOp::kRename, "*", 0, ENOSPC);
  // A second context over the failing file system, sharing clock and terminal with the first. The
  // checks below read through t and so see what is really on disk.
  Context failing(fs, t.clock, t.terminal, t.runner);
  // This date would drop four of the seven entries, the three of 1999 and the one of 2020, so a
  // pack that went through could not leave the file unchanged.
  args({"VELLOMAR", "HISTORY", "1/1/2026", "PACK"});
  StringStream out;
  EXPECT_EQ(testing::history_from(failing, out, words_), 3);
  EXPECT_EQ(t.read(kHistoryFile), before_pack);
  EXPECT_FALSE(t.exists(kPackedHistoryFile));
}

TEST_F(HistoryTest, PartialEntryAtTheEndIsSkippedAndOverwrittenByTheNextEntry) {
  const HISTENTRY first = entry(2026, 1, 2, "COOKING");
  // 40 bytes are less than an entry's 86, so they can't be read as one. The next entry must start
  // at offset 86, not 126, or every later entry would be read from the wrong place.
  t.write(kHistoryFile, history_bytes({first}) + std::string(40, 'x'));
  args({"VELLOMAR", "HISTORY"});
  StringStream out;
  ASSERT_EQ(history(out), 0);
  EXPECT_EQ(out.str(), listed(first));

  ctx().current_echo.areatag.assign("PETS");
  ASSERT_EQ(write_history(ctx(), "added", "Ann"), 0);
  EXPECT_EQ(t.read(kHistoryFile), history_bytes({first, entry(2026, 12, 22, "PETS", "added", "Ann")}));
}

// Counts the opens of the history file, so a test sees one open for a pass of appends.
class CountingOpens final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    // Counted before the call is passed on, so a failed open counts as well.
    if (path == kHistoryFile) ++history_opens;
    return ForwardingFileSystem::open(path, mode, file);
  }
  int history_opens = 0;
};

TEST_F(HistoryTest, AppenderOpensTheFileOnceAndWritesWhatSingleAppendsWrite) {
  const HISTENTRY first = entry(2026, 1, 2, "COOKING");
  const date when = entry(2026, 12, 22, "").when;
  CountingOpens counting(*t.fs);
  {
    HistoryAppender history(counting);
    for (const char* tag : {"PETS", "BOATS", "TRAINS"}) ASSERT_TRUE(history.append(when, tag, "deleted", "Vellomar").ok());
  }
  // One open covers the "created" entry and all three appends.
  EXPECT_EQ(counting.history_opens, 1);
  const std::string created = history_bytes({entry(2026, 12, 22, "History file", "created", "Vellomar")});
  const std::string appended = history_bytes({entry(2026, 12, 22, "PETS", "deleted", "Vellomar"),
                                           entry(2026, 12, 22, "BOATS", "deleted", "Vellomar"),
                                           entry(2026, 12, 22, "TRAINS", "deleted", "Vellomar")});
  EXPECT_EQ(t.read(kHistoryFile), created + appended);

  // An existing file gets no "created" entry, and a partial entry at its end is written over.
  t.write(kHistoryFile, history_bytes({first}) + std::string(40, 'x'));
  HistoryAppender history(counting);
  for (const char* tag : {"PETS", "BOATS", "TRAINS"}) ASSERT_TRUE(history.append(when, tag, "deleted", "Vellomar").ok());
  // Read while the appender still exists: an entry must have reached the file by the time append
  // returns.
  EXPECT_EQ(t.read(kHistoryFile), history_bytes({first}) + appended);
}

TEST_F(HistoryTest, AppenderAfterAFailedWriteWritesOverThePartialEntry) {
  const HISTENTRY first = entry(2026, 1, 2, "COOKING");
  const date when = entry(2026, 12, 22, "").when;
  t.write(kHistoryFile, history_bytes({first}));
  testing::FaultFileSystem faults(*t.fs);
  // The limit counts bytes written from here on, not the 86 already in the file: PETS takes 86 and
  // BOATS gets the remaining 30. The file then has 86 + 86 + 30 = 202 bytes.
  faults.full_after(kHistoryFile, kHistEntrySize + 30);  // the second entry is cut after 30 bytes
  HistoryAppender history(faults);
  ASSERT_TRUE(history.append(when, "PETS", "deleted", "Vellomar").ok());
  const Status failed = history.append(when, "BOATS", "deleted", "Vellomar");
  EXPECT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find(kHistoryFile), std::string::npos) << failed.message();
  EXPECT_EQ(t.read(kHistoryFile).size(), 2 * kHistEntrySize + 30);
  faults.clear();  // room again: the next entry takes the partial one's place
  // The same appender goes on after its failure. TRAINS has to start at offset 172, right behind
  // PETS, so that nothing of BOATS remains.
  ASSERT_TRUE(history.append(when, "TRAINS", "deleted", "Vellomar").ok());
  EXPECT_EQ(t.read(kHistoryFile), history_bytes({first, entry(2026, 12, 22, "PETS", "deleted", "Vellomar"),
                                              entry(2026, 12, 22, "TRAINS", "deleted", "Vellomar")}));
}

}  // namespace
}  // namespace vellomar
