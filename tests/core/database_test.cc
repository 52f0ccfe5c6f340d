/*
 * Checks the echo database from opening and version check through indexing, lookup, scanning,
 * rewriting and appending, and the tag pattern match. A test writes records to a file, calls
 * functions on a Context, then compares return codes, output, file position, current echo and
 * stored bytes. The position and the current echo are shared by the calls: a read leaves the
 * position behind its record, and a rewrite goes over the record just before it. A file is opened
 * before its index is built or deferred. FaultFileSystem counts reads or makes them fail.
 */
#include "core/database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/echo_record.h"
#include "core/context.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/records.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::echo_image;
using testing::database_bytes;
using testing::FaultFileSystem;
using testing::FileOp;
using testing::TestContext;

// Signed and 64 bits wide, like the position it is compared with, so that products such as 70000
// records are formed without overflow or a mixed-sign comparison.
constexpr std::int64_t kRec = static_cast<std::int64_t>(kEchoSize);

// Version 3 lets the record pass the version check, so a test that wants an older database changes
// that one field afterwards.
ECHO make_echo(const char* tag, const char* desc = "") {
  ECHO e;
  e.version = 3;
  e.areatag.assign(tag);
  e.ShortDesc.assign(desc);
  return e;
}

class DatabaseTest : public ::testing::Test {
 protected:
  // TEST_F builds the fixture without arguments, so its tests start with no keys waiting. Those
  // that need keys add them to the terminal or make a TestContext of their own.
  explicit DatabaseTest(std::string_view keys = {}) : tc_(keys) {}

  Context& ctx() { return *tc_.ctx; }

  // Writes the file, opens it and builds the index, as start-up does (without the check).
  void open_with(const std::string& bytes) {
    tc_.write("VELLOMAR.DAT", bytes);
    // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on
    // with a database that is not open or not indexed, so read the first failure reported.
    ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(ctx()), 0);
  }
  std::int64_t position() { return ctx().db.position(); }
  std::string stored() const { return tc_.read("VELLOMAR.DAT"); }

  TestContext tc_;
};

TEST_F(DatabaseTest, OpenCreatesAMissingFileEmptyAndRemembersThePath) {
  ASSERT_FALSE(tc_.exists("NEW.DAT"));
  EXPECT_EQ(open_database(ctx(), "NEW.DAT"), 0);
  EXPECT_TRUE(ctx().db.is_open());
  EXPECT_EQ(ctx().db.path(), "NEW.DAT");
  EXPECT_TRUE(tc_.exists("NEW.DAT"));
  EXPECT_EQ(tc_.read("NEW.DAT"), "");
}

TEST_F(DatabaseTest, OpenKeepsAnExistingFileWhole) {
  const std::string bytes = database_bytes({make_echo("ONE"), make_echo("TWO")});
  tc_.write("VELLOMAR.DAT", bytes);
  EXPECT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  // The count is available straight after opening, before an index has been built.
  EXPECT_EQ(record_count(ctx()), 2u);
  EXPECT_EQ(stored(), bytes);
}

// Two ways to fail: a folder that does not exist, and a name that belongs to a folder. Both give
// 1, and the folder must still be a folder afterwards.
TEST_F(DatabaseTest, OpenFailsWithoutTouchingWhatIsThere) {
  EXPECT_EQ(open_database(ctx(), "NOFOLDER\\X.DAT"), 1);
  EXPECT_FALSE(ctx().db.is_open());
  std::filesystem::create_directory(tc_.dir.file("ADIR.DAT"));
  EXPECT_EQ(open_database(ctx(), "ADIR.DAT"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(tc_.dir.file("ADIR.DAT")));
}

TEST(DatabaseEmpty, EmptyFileGivesAnEmptyIndexAfterItsMessage) {
  // The single key is for the message about an empty database. Once the index is built the key
  // must be gone, which shows that the message waited for it.
  TestContext tc("x");
  Context& ctx = *tc.ctx;
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  EXPECT_FALSE(check_database_version(ctx).ended());  // an empty file passes
  EXPECT_EQ(build_tag_index(ctx), 0);
  EXPECT_EQ(tc.terminal.output, "\nNo entries in selected database");
  EXPECT_FALSE(tc.terminal.key_waiting()) << "the message waits for a key";
  EXPECT_EQ(ctx.db.tags.count(), 0u);
  EXPECT_EQ(find_echo(ctx, "ANY"), 1);
  // An empty tag is not found because there is no record to compare with. In a database that holds
  // a record with an empty tag, the same call succeeds.
  EXPECT_EQ(find_echo(ctx, ""), 1);
  EXPECT_EQ(read_next_echo(ctx), 1);
}

TEST_F(DatabaseTest, IndexHoldsEveryTagInFileOrder) {
  const std::vector<ECHO> echoes = {make_echo("ZEBRA", "z"), make_echo("apple"), make_echo("MANGO", "m")};
  open_with(database_bytes(echoes));
  EXPECT_EQ(tc_.terminal.output, "\nAllocating index space for 3 entries in selected database");
  const TagIndex& tags = ctx().db.tags;
  ASSERT_EQ(tags.count(), 3u);
  EXPECT_EQ(tags.index[0].str(), "ZEBRA");
  EXPECT_EQ(tags.index[1].str(), "apple");
  EXPECT_EQ(tags.index[2].str(), "MANGO");
  // The first letters are kept as stored, so "apple" gives a small a between the capitals.
  EXPECT_EQ(tags.keys, "ZaM");
  EXPECT_EQ(tags.picks, std::vector<std::uint8_t>(3, 0));
  EXPECT_EQ(position(), 3 * kRec) << "the pass ends behind the last record";
  // Building the index has a side effect callers must expect: the current echo is afterwards the
  // last record of the file.
  EXPECT_EQ(ctx().current_echo, echoes[2]);
}

// The same database bytes twice: `built`, opened with its index built as start-up builds
// it, to compare with, and `ctx`, over a counting file system, opened only.
struct SideBySide {
  // Each context has a folder of its own, so reads and writes on one side cannot disturb the
  // other.
  explicit SideBySide(const std::string& bytes) {
    built_tc.write("VELLOMAR.DAT", bytes);
    tc.write("VELLOMAR.DAT", bytes);
  }
  // Opening is kept out of the constructor because a gtest ASSERT cannot be used there. Callers
  // wrap this in ASSERT_NO_FATAL_FAILURE so that a failure here stops them as well.
  void open() {
    ASSERT_EQ(open_database(built(), "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(built()), 0);
    ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  }
  Context& built() { return *built_tc.ctx; }

  // The waiting key answers the message for an empty database. Both sides have one, so both can
  // run the case with no records.
  TestContext built_tc{"x"};
  TestContext tc{"x"};
  // Members are built in the order they are declared. This one wraps the file system of tc and is
  // itself passed to ctx, so the three must stay in this order.
  FaultFileSystem fs{*tc.fs};
  Context ctx{fs, tc.clock, tc.terminal, tc.runner};
};

// The tags, first letters and marks of the two indexes are the same.
void expect_same_tags(const TagIndex& got, const TagIndex& want) {
  // The as_in_file flag is left out because it may rightly differ: a rewrite during a pass clears
  // it though the tags stay the same. Tests check it themselves.
  EXPECT_EQ(got.index, want.index);
  EXPECT_EQ(got.keys, want.keys);
  EXPECT_EQ(got.picks, want.picks);
}

// The index a pass hands over must leave everything as building it from the file does:
// the same message, tags, first letters, marks, last record loaded and position.
TEST(TagIndexBuilder, AdoptedIndexIsTheOneTheFileWouldGive) {
  struct Case {
    const char* name;
    std::vector<const char*> tags;
    std::size_t fed;          // records given to the builder, from the first on
    std::size_t partial;      // bytes of a cut-off record behind the whole ones
    bool reads_whole_file;    // the builder is short of records: the file is read after all
  };
  const Case cases[] = {
      {"every record", {"ZEBRA", "apple", "MANGO"}, 3, 0, false},
      {"a partial record behind", {"ONE", "TWO"}, 2, 1000, false},
      {"one record", {"SOLE"}, 1, 0, false},
      {"the builder a record short", {"A", "B", "C"}, 2, 0, true},
      {"the builder empty", {"A", "B"}, 0, 0, true},
      {"an empty file", {}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ECHO> echoes;
    for (const char* tag : c.tags) echoes.push_back(make_echo(tag, tag));
    // With partial at 0 the tail is an empty string and the file ends on a record boundary. With
    // 1000 the file ends in the first 1000 bytes of a record that must not be indexed.
    SideBySide two(database_bytes(echoes, echo_image(make_echo("CUT")).substr(0, c.partial)));
    ASSERT_NO_FATAL_FAILURE(two.open());
    Context& ctx = two.ctx;
    Context& read_ctx = two.built();
    TagIndexBuilder built;
    built.reserve(static_cast<std::uint32_t>(c.fed));
    for (std::size_t i = 0; i < c.fed; ++i) {
      // The image lasts for one turn of the loop, while the index is adopted after the loop. The
      // builder therefore has to take what it needs from the bytes before add returns.
      const std::string image = echo_image(echoes[i]);
      built.add(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    }
    EXPECT_EQ(built.count(), c.fed);
    // The builder's count decides what happens: with as many records as the file holds its tags
    // are taken over, and with fewer, such as 2 of 3, the tags come from the file.
    ASSERT_EQ(adopt_tag_index(ctx, built), 0);

    EXPECT_EQ(two.tc.terminal.output, two.built_tc.terminal.output);
    expect_same_tags(ctx.db.tags, read_ctx.db.tags);
    EXPECT_EQ(ctx.db.tags.as_in_file, read_ctx.db.tags.as_in_file);
    EXPECT_EQ(ctx.current_echo, read_ctx.current_echo);
    EXPECT_EQ(ctx.db.position(), read_ctx.db.position());
    if (c.reads_whole_file) {
      EXPECT_GE(two.fs.reads("VELLOMAR.DAT"), c.tags.size()) << "each record read (a view is a read here)";
    } else {
      EXPECT_LE(two.fs.reads("VELLOMAR.DAT"), 1u) << "at most the last record, to load it";
    }
  }
}

// Start-up leaves the index to a list or a publication, which reads every record anyway:
// whatever comes first, that pass or a lookup, the index must end up as building it at
// start-up gives it, and the state start-up leaves must be the same.
TEST(DeferredTagIndex, GatheredIndexIsTheOneTheFileWouldGive) {
  // Each value is one route to a full index after start-up has put it off: by reading on, by a
  // lookup, or by a mixture with jumps and writes between.
  enum class Then { kPass, kFind, kJumpThenPass, kHalfPassThenFind, kRewriteThenPass };
  struct Case {
    const char* name;
    std::vector<const char*> tags;
    std::size_t partial;  // bytes of a cut-off record behind the whole ones
    Then then;
  };
  const Case cases[] = {
      {"a pass over every record", {"ZEBRA", "apple", "MANGO", "KIWI"}, 0, Then::kPass},
      {"a pass, a partial record behind", {"ONE", "TWO"}, 1000, Then::kPass},
      {"one record", {"SOLE"}, 0, Then::kPass},
      {"a lookup before any pass", {"ZEBRA", "apple", "MANGO", "KIWI"}, 0, Then::kFind},
      {"a jump, then a pass", {"ZEBRA", "apple", "MANGO", "KIWI"}, 0, Then::kJumpThenPass},
      {"half a pass, then a lookup", {"ZEBRA", "apple", "MANGO", "KIWI"}, 0, Then::kHalfPassThenFind},
      {"a rewrite in the pass", {"ZEBRA", "apple", "MANGO"}, 0, Then::kRewriteThenPass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ECHO> echoes;
    for (const char* tag : c.tags) echoes.push_back(make_echo(tag, tag));
    const std::string bytes = database_bytes(echoes, echo_image(make_echo("CUT")).substr(0, c.partial));
    SideBySide two(bytes);
    ASSERT_NO_FATAL_FAILURE(two.open());
    Context& ctx = two.ctx;
    Context& built = two.built();
    // Deferring must look the same from outside as building: the same message, the last record as
    // current echo and the same position. Only the tags are still to come.
    ASSERT_EQ(defer_tag_index(ctx), 0);
    EXPECT_EQ(two.tc.terminal.output, two.built_tc.terminal.output);
    EXPECT_EQ(ctx.current_echo, built.current_echo);
    EXPECT_EQ(ctx.db.position(), built.db.position());

    // Gathering starts at record 0, so a pass seeks there before it reads. An ASSERT that fails in
    // here leaves the lambda only, and the test goes on to its checks.
    const auto pass = [&](std::size_t records) {
      ASSERT_TRUE(ctx.db.seek_record(0));
      for (std::size_t i = 0; i < records; ++i) ASSERT_EQ(read_next_echo(ctx), 0);
    };
    const std::size_t count = echoes.size();
    switch (c.then) {
      case Then::kPass: pass(count); break;
      case Then::kFind:
        ASSERT_EQ(find_echo(ctx, "mango"), 0);
        // The built side does the same lookup so that the current echo and position of both can be
        // compared after equal steps.
        ASSERT_EQ(find_echo(built, "mango"), 0);
        EXPECT_EQ(ctx.current_echo, built.current_echo);
        EXPECT_EQ(ctx.db.position(), built.db.position());
        break;
      case Then::kJumpThenPass:
        // With nothing gathered yet, record 0 is the one whose turn it is. The records read here
        // are 1 and 2, so neither counts, and the full pass that follows has to supply all four
        // tags.
        ASSERT_EQ(read_echo(ctx, 1), 0);
        ASSERT_EQ(read_next_echo(ctx), 0);
        EXPECT_EQ(ctx.db.tags.count(), 0u) << "records read out of turn add nothing";
        pass(count);
        break;
      case Then::kHalfPassThenFind: {
        pass(2);
        EXPECT_EQ(ctx.db.tags.count(), 2u);
        // The position and the echo are noted in the middle of a pass, because completing the
        // index reads the remaining records and has to put both back afterwards.
        const std::int64_t at = ctx.db.position();
        const ECHO loaded = ctx.current_echo;
        ASSERT_EQ(complete_tag_index(ctx), 0);
        EXPECT_EQ(ctx.db.position(), at) << "completing the index leaves the position";
        EXPECT_EQ(ctx.current_echo, loaded) << "and the current echo";
        ASSERT_EQ(read_next_echo(ctx), 0);
        EXPECT_EQ(ctx.current_echo, echoes[2]) << "so the pass goes on where it was";
        ASSERT_EQ(find_echo(ctx, "KIWI"), 0);
        break;
      }
      case Then::kRewriteThenPass:
        pass(1);
        // The rewrite ends behind record 0, where it began, so the next two reads deliver records
        // 1 and 2 and the gathering is not interrupted.
        ASSERT_EQ(rewrite_current(ctx), 0);
        ASSERT_EQ(read_next_echo(ctx), 0);
        ASSERT_EQ(read_next_echo(ctx), 0);
        break;
    }
    const TagIndex& got = ctx.db.tags;
    const TagIndex& want = built.db.tags;
    // Whatever route was taken, no tag may still be outstanding and no read may have failed before
    // the tags are compared.
    EXPECT_EQ(got.pending, 0u);
    EXPECT_FALSE(got.pending_read_failed);
    expect_same_tags(got, want);
    EXPECT_EQ(got.as_in_file, c.then != Then::kRewriteThenPass) << "a write while gathering is a write";
    if (c.then == Then::kPass) {
      EXPECT_LE(two.fs.bytes_read("VELLOMAR.DAT"), bytes.size() + kEchoSize)
          << "the file once, and the last record for start-up's current echo";
    }
  }
}

// A record that reads at start-up but not in the pass that was to gather its tag is what a
// failed index build would have been; a lookup that meets it finds nothing.
TEST(DeferredTagIndex, ARecordThatCannotBeReadIsNoted) {
  const std::vector<ECHO> echoes = {make_echo("A"), make_echo("B"), make_echo("C"), make_echo("D")};
  for (const bool by_lookup : {false, true}) {
    SCOPED_TRACE(by_lookup ? "a lookup" : "a pass");
    TestContext tc("x");
    tc.write("VELLOMAR.DAT", database_bytes(echoes));
    FaultFileSystem fs(*tc.fs);
    // The spot lies ten bytes into the third record, C. The deferral that follows still succeeds,
    // because the trouble shows only when that record is read.
    fs.bad_spot("VELLOMAR.DAT", 2 * kRec + 10);
    Context ctx(fs, tc.clock, tc.terminal, tc.runner);
    ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
    ASSERT_EQ(defer_tag_index(ctx), 0);
    EXPECT_FALSE(ctx.db.tags.pending_read_failed);
    if (by_lookup) {
      // Tag A is in a readable record, yet the lookup fails: the index has to be complete before
      // it is searched, and completing it stops at C.
      EXPECT_EQ(find_echo(ctx, "A"), 1);
    } else {
      ASSERT_TRUE(ctx.db.seek_record(0));
      EXPECT_EQ(read_next_echo(ctx), 0);
      EXPECT_EQ(read_next_echo(ctx), 0);
      EXPECT_EQ(read_next_echo(ctx), 1);
    }
    EXPECT_TRUE(ctx.db.tags.pending_read_failed);
    // A and B were gathered before the failure, so 2 of the 4 tags are held and 2, C and D, remain
    // pending.
    EXPECT_EQ(ctx.db.tags.count(), 2u) << "the tags read stay, the rest still pending";
    EXPECT_EQ(ctx.db.tags.pending, 2u);
  }
}

// Every write may change a tag, so the index no longer vouches for the file behind it.
TEST_F(DatabaseTest, IndexStopsMatchingTheFileAtAnyWrite) {
  open_with(database_bytes({make_echo("A"), make_echo("B")}));
  EXPECT_TRUE(ctx().db.tags.as_in_file);
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  // The record goes back exactly as it was read, and the flag is cleared all the same. The act of
  // writing counts, not a change in the tag.
  ASSERT_EQ(rewrite_current(ctx()), 0);
  EXPECT_FALSE(ctx().db.tags.as_in_file) << "after a rewrite";

  // The index is built anew before each step. Otherwise the flag could still be false from the
  // step before, and the check would pass without testing anything.
  ASSERT_EQ(build_tag_index(ctx()), 0);
  ASSERT_EQ(append_echo(ctx()), 0);
  EXPECT_FALSE(ctx().db.tags.as_in_file) << "after an append";

  ASSERT_EQ(build_tag_index(ctx()), 0);
  tc_.write("OTHER.DAT", database_bytes({make_echo("C")}));
  ASSERT_TRUE(ctx().db.switch_to(ctx().fs, "OTHER.DAT").ok());
  EXPECT_FALSE(ctx().db.tags.as_in_file) << "after a switch to another file";

  ASSERT_EQ(build_tag_index(ctx()), 0);
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  EXPECT_FALSE(ctx().db.tags.as_in_file) << "after opening a file again";
}

TEST_F(DatabaseTest, RebuildingReplacesTheOldIndex) {
  open_with(database_bytes({make_echo("A"), make_echo("B")}));
  // The mark is set to show that marks do not outlive a rebuild: the new index has one entry, and
  // its mark is 0.
  ctx().db.tags.picks[1] = 1;
  tc_.write("OTHER.DAT", database_bytes({make_echo("C")}));
  ASSERT_EQ(open_database(ctx(), "OTHER.DAT"), 0);
  ASSERT_EQ(build_tag_index(ctx()), 0);
  ASSERT_EQ(ctx().db.tags.count(), 1u);
  EXPECT_EQ(ctx().db.tags.index[0].str(), "C");
  EXPECT_EQ(ctx().db.tags.picks[0], 0);
  EXPECT_EQ(find_echo(ctx(), "A"), 1);
}

TEST_F(DatabaseTest, PartialRecordAtTheEndIsNeitherIndexedNorFound) {
  // The 1000 bytes contain the whole tag, so it could be read from them. It must not be found all
  // the same, since only complete records count.
  std::string tail = echo_image(make_echo("PARTIAL")).substr(0, 1000);
  open_with(database_bytes({make_echo("ONE"), make_echo("TWO")}, tail));
  EXPECT_EQ(record_count(ctx()), 2u);
  EXPECT_EQ(ctx().db.tags.count(), 2u);
  EXPECT_EQ(find_echo(ctx(), "PARTIAL"), 1);
  EXPECT_EQ(position(), 2 * kRec) << "the end of the file's whole records";
  // Record 2 would begin where the partial one does. Reading it by number fails just as reading on
  // from record 1 does.
  EXPECT_EQ(read_echo(ctx(), 2), 1);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "TWO") << "a failed read leaves the current echo";

  // A sequential scan stops at the last whole record and stays behind it.
  ASSERT_EQ(read_echo(ctx(), 1), 0);
  EXPECT_EQ(read_next_echo(ctx()), 1);
  EXPECT_EQ(position(), 2 * kRec);
}

TEST_F(DatabaseTest, SequentialScanReadsEachRecordInTurn) {
  open_with(database_bytes({make_echo("A"), make_echo("B"), make_echo("C")}));
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  EXPECT_EQ(position(), kRec);
  ASSERT_EQ(read_next_echo(ctx()), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "B");
  ASSERT_EQ(read_next_echo(ctx()), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "C");
  EXPECT_EQ(read_next_echo(ctx()), 1);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "C");
}

// Passes read the records a block of them at a time: a file of several blocks and a partial
// record is indexed and scanned whole, each record as stored, a rewrite in the middle of the
// scan (as the weed does) lands on its record, reads back as rewritten, and the scan goes
// on behind it.
TEST_F(DatabaseTest, ScanAcrossReadBlocksWithRewritesStopsAtThePartialRecord) {
  constexpr int kCount = 150;  // more than two blocks
  std::vector<ECHO> echoes;
  for (int i = 0; i < kCount; ++i) {
    // The tag, description, last moderator and traffic depend on the record number, so a record
    // taken from the wrong place in a block cannot pass for the right one.
    ECHO e = make_echo(("TAG" + std::to_string(i)).c_str(), ("desc " + std::to_string(i)).c_str());
    e.LongDesc.assign(std::string(static_cast<std::size_t>(i) * 7, 'x'));
    e.Mod[4].name.assign("Mod " + std::to_string(i));
    e.traffic = i * 1000;
    echoes.push_back(e);
  }
  open_with(database_bytes(echoes, echo_image(make_echo("PARTIAL")).substr(0, 2000)));
  ASSERT_EQ(ctx().db.tags.count(), static_cast<std::uint32_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(ctx().db.tags.index[i].str(), echoes[i].areatag.str());
  EXPECT_EQ(ctx().current_echo, echoes.back());

  ASSERT_TRUE(ctx().db.seek_record(0));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(read_next_echo(ctx()), 0) << i;
    EXPECT_EQ(ctx().current_echo, echoes[i]) << i;
    // Rewrites records 3, 43 and 83 alone and 95 to 124 in one run. The single ones are followed
    // by plain reads, while the run alternates between writing and reading for 30 records.
    if (i % 40 == 3 || (i >= 95 && i < 125)) {  // a run of them over block edges, as the weed makes
      ctx().current_echo.ShortDesc.assign("rewritten");
      ASSERT_EQ(rewrite_current(ctx()), 0) << i;
      echoes[i] = ctx().current_echo;
      // Reading the record back serves two purposes: it shows that no stale copy is returned, and
      // it leaves the position behind record i, where the next turn of the loop reads on.
      ASSERT_EQ(read_echo(ctx(), static_cast<std::uint32_t>(i)), 0) << i;
      EXPECT_EQ(ctx().current_echo, echoes[i]) << "read back as rewritten: " << i;
    }
  }
  EXPECT_EQ(read_next_echo(ctx()), 1) << "the partial record is not read";
  EXPECT_EQ(position(), kCount * kRec);
  // The comparison stops before the partial record, whose bytes database_bytes(echoes) does not
  // contain. The echoes changed by the loop are already in that list.
  EXPECT_EQ(stored().substr(0, kCount * kRec), database_bytes(echoes));
}

TEST_F(DatabaseTest, FindComparesWholeTagsIgnoringLetterCaseOnly) {
  // ECHO_TAG occurs twice, as records 1 and 3, with different descriptions. The description and
  // the position behind record 1 tell which of them was found.
  const std::vector<ECHO> echoes = {make_echo("OTHER"), make_echo("ECHO_TAG", "first"), make_echo("A[B"),
                                    make_echo("ECHO_TAG", "second")};
  open_with(database_bytes(echoes));
  ASSERT_EQ(find_echo(ctx(), "echo_tag"), 0);
  EXPECT_EQ(ctx().current_echo.ShortDesc.str(), "first") << "the first of equal tags wins";
  EXPECT_EQ(position(), 2 * kRec) << "the position stands behind the record found";

  // The brackets [ and { differ by 0x20, just as capital and small letters do. Folding without
  // asking whether a character is a letter would make A{B, which is among the misses below, match
  // this tag.
  ASSERT_EQ(find_echo(ctx(), "a[b"), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "A[B");

  const ECHO before = ctx().current_echo;
  for (const char* miss : {"ECHO*", "ECHO?TAG", " ECHO_TAG", "ECHO_TAG ", "ECHO-TAG", "A{B", "ECHO", ""}) {
    // Goes back to record 2 before each miss, so the position starts at three records and the
    // current echo is known. Moving to four records is then the work of the failed lookup.
    ASSERT_EQ(read_echo(ctx(), 2), 0);
    EXPECT_EQ(find_echo(ctx(), miss), 1) << '"' << miss << '"';
    EXPECT_EQ(ctx().current_echo, before) << "a miss leaves the current echo: " << miss;
    EXPECT_EQ(position(), 4 * kRec) << "a miss leaves the position at the end of the file: " << miss;
  }
}

// A stored tag is as long as its terminator says: bytes behind it do not count, a field
// without one holds a tag of all 36 characters, an empty field an empty tag.
TEST_F(DatabaseTest, FindMeasuresStoredTagsByTheirTerminator) {
  ECHO behind = make_echo("AB");
  // The bytes become A, B, zero, X, Y, Z. The copy starts at 3 so that the terminator at 2
  // survives.
  std::memcpy(behind.areatag.raw.data() + 3, "XYZ", 3);  // left there by an older tag
  ECHO full = make_echo("");
  // Filling the raw field gives 36 characters and no terminator, which assigning a text to the
  // field need not give.
  full.areatag.raw.fill('Q');
  const std::vector<ECHO> echoes = {make_echo("LONGER_TAG"), make_echo("LONG"), behind, full, make_echo("")};
  open_with(database_bytes(echoes));
  struct Case {
    std::string tag;
    int record;  // -1: not found
  };
  // The lengths are tried from both sides: 36 letters find record 3, while 35 and 37 find nothing.
  // "AB" with its zero and XYZ is six characters long and does not equal the two-character tag.
  for (const Case& c : std::vector<Case>{{"long", 1},
                                         {"longer_tag", 0},
                                         {"LONGE", -1},
                                         {"ab", 2},
                                         {std::string("AB\0XYZ", 6), -1},
                                         {"ABXYZ", -1},
                                         {std::string(36, 'q'), 3},
                                         {std::string(35, 'Q'), -1},
                                         {std::string(37, 'Q'), -1},
                                         {"", 4}}) {
    SCOPED_TRACE(c.tag);
    ASSERT_EQ(find_echo(ctx(), c.tag), c.record < 0 ? 1 : 0);
    if (c.record >= 0) {
      EXPECT_EQ(position(), (c.record + 1) * kRec);
    }
  }
}

TEST_F(DatabaseTest, WithoutATagFindAsksOnlyInMenuMode) {
  // The keys are added before the index is built. The message for a database with entries does not
  // wait for a key, so all of them are still there when the lookup runs.
  tc_.terminal.add_keys("echo_tag\r");
  open_with(database_bytes({make_echo("OTHER"), make_echo("ECHO_TAG")}));
  tc_.terminal.output.clear();

  EXPECT_EQ(find_echo(ctx(), std::nullopt), 1);
  EXPECT_EQ(tc_.terminal.output, "") << "no prompt outside menu mode";
  EXPECT_TRUE(tc_.terminal.key_waiting()) << "no key read outside menu mode";

  // The same call now asks for the tag. The keys typed are echoed behind the prompt, and the
  // letters are compared without regard to case.
  ctx().switches.menu_mode = true;
  EXPECT_EQ(find_echo(ctx(), std::nullopt), 0);
  EXPECT_EQ(tc_.terminal.output, "\nEnter areatag to find : echo_tag");
  EXPECT_EQ(ctx().current_echo.areatag.str(), "ECHO_TAG");
}

TEST_F(DatabaseTest, RewriteWritesOverTheRecordJustRead) {
  const std::vector<ECHO> echoes = {make_echo("A"), make_echo("B"), make_echo("C")};
  open_with(database_bytes(echoes));
  // The lookup leaves the position at two records, so the rewrite has to step back one record,
  // write B and end where it began.
  ASSERT_EQ(find_echo(ctx(), "B"), 0);
  ctx().current_echo.ShortDesc.assign("changed");
  ASSERT_EQ(rewrite_current(ctx()), 0);
  EXPECT_EQ(position(), 2 * kRec);

  ECHO b = echoes[1];
  b.ShortDesc.assign("changed");
  EXPECT_EQ(stored(), database_bytes({echoes[0], b, echoes[2]}));

  ASSERT_EQ(read_echo(ctx(), 2), 0);
  // Only work_echo is changed. Saving it must make it the current echo and write it over C, the
  // record read just before. Without that read the write would go over another record.
  ctx().work_echo = make_echo("C", "from work");
  ASSERT_EQ(save_work_echo(ctx()), 0);
  EXPECT_EQ(ctx().current_echo.ShortDesc.str(), "from work");
  EXPECT_EQ(stored(), database_bytes({echoes[0], b, make_echo("C", "from work")}));
}

TEST_F(DatabaseTest, RewriteWithNoRecordBehindThePositionFails) {
  const std::string bytes = database_bytes({make_echo("A")});
  tc_.write("VELLOMAR.DAT", bytes);
  // Straight after opening the position is 0 and there is no record in front of it. The rewrite
  // must refuse and not write at the start of the file.
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);  // position 0
  ctx().current_echo = make_echo("WRONG");
  EXPECT_EQ(rewrite_current(ctx()), 1);
  EXPECT_EQ(stored(), bytes);
}

TEST_F(DatabaseTest, RewriteCarriesBytesBehindTerminators) {
  std::string old(kEchoSize, '\0');
  // The pattern gives nearly every byte a value other than zero, so a field that is cleared or
  // shortened when the record is written shows up as a difference.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 13 + 1);
  old[0] = 3;
  old.replace(1, 4, std::string("OLD\0", 4));  // tag "OLD", garbage behind it
  open_with(echo_image(make_echo("FIRST")) + old);
  ASSERT_EQ(find_echo(ctx(), "old"), 0);
  ctx().current_echo.areatag.assign("NU");
  ASSERT_EQ(rewrite_current(ctx()), 0);

  std::string want = old;
  // The new tag replaces three bytes: N, U and a terminator. The fourth byte, the terminator of
  // OLD, stays, and so does the pattern behind it.
  want.replace(1, 3, std::string("NU\0", 3));
  EXPECT_EQ(stored(), echo_image(make_echo("FIRST")) + want);
}

TEST_F(DatabaseTest, AppendWritesBehindTheLastWholeRecord) {
  const std::string tail(700, 'g');
  open_with(database_bytes({make_echo("A"), make_echo("B")}, tail));
  // The new record starts at two records, where the 700 stray bytes begin, and covers them
  // completely. The file then has three whole records and no tail.
  ctx().current_echo = make_echo("NEW", "added");
  ASSERT_EQ(append_echo(ctx()), 0);
  EXPECT_EQ(position(), 3 * kRec);
  EXPECT_EQ(stored(), database_bytes({make_echo("A"), make_echo("B"), make_echo("NEW", "added")}));
  EXPECT_EQ(record_count(ctx()), 3u);
}

TEST(DatabaseVersion, WrongVersionEndsTheRunWithCode13) {
  TestContext tc;
  ECHO old = make_echo("OLD");
  old.version = 2;
  const std::string bytes = database_bytes({old, make_echo("NEW")});
  tc.write("VELLOMAR.DAT", bytes);
  ASSERT_EQ(open_database(*tc.ctx, "VELLOMAR.DAT"), 0);
  // The wrong version does not stop the process here. It is handed back as an ending with its
  // code, which the caller has to pass on, and the database has been closed by then.
  const MaybeEnd checked = check_database_version(*tc.ctx);
  ASSERT_TRUE(checked.ended());
  EXPECT_EQ(checked.ending().code(), 13);
  EXPECT_EQ(tc.terminal.output, "This is not a version 3 databaseYou need to update files with kestrel\n");
  EXPECT_FALSE(tc.ctx->db.is_open());
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), bytes) << "nothing is written";
}

TEST(DatabaseVersion, ShortFileIsJudgedByItsFirstByte) {
  TestContext tc;
  // Six bytes are no whole record, but the version is a record's first byte and can be judged: 7
  // is refused, and the 3 in the second file passes.
  tc.write("BAD.DAT", std::string("\x07short", 6));
  ASSERT_EQ(open_database(*tc.ctx, "BAD.DAT"), 0);
  const MaybeEnd bad = check_database_version(*tc.ctx);
  ASSERT_TRUE(bad.ended());
  EXPECT_EQ(bad.ending().code(), 13);
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("This is not a version 3 database"));

  tc.terminal.output.clear();
  tc.write("GOOD.DAT", std::string("\x03short", 6));
  ASSERT_EQ(open_database(*tc.ctx, "GOOD.DAT"), 0);
  EXPECT_FALSE(check_database_version(*tc.ctx).ended());
  EXPECT_EQ(tc.terminal.output, "");
}

TEST_F(DatabaseTest, VersionCheckPassesVersion3AndRewinds) {
  const std::vector<ECHO> echoes = {make_echo("FIRST"), make_echo("SECOND")};
  tc_.write("VELLOMAR.DAT", database_bytes(echoes));
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  EXPECT_FALSE(check_database_version(ctx()).ended());
  EXPECT_EQ(tc_.terminal.output, "");
  EXPECT_EQ(ctx().current_echo, echoes[0]) << "record 0 is read into the current echo";
  // Record 0 has been read, but the position goes back to 0. Code that scans the file after the
  // check would otherwise begin with the second record.
  EXPECT_EQ(position(), 0);
}

TEST_F(DatabaseTest, SkipSwitchLeavesAnyVersionAlone) {
  ECHO old = make_echo("OLD");
  old.version = 2;
  tc_.write("VELLOMAR.DAT", database_bytes({old}));
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  ctx().switches.skip_version_check = true;
  EXPECT_FALSE(check_database_version(ctx()).ended());  // returns: no exit
  EXPECT_EQ(tc_.terminal.output, "");
  // The current echo tells a skipped check from one that passed: a check that runs loads record 0,
  // and here the echo is still empty.
  EXPECT_EQ(ctx().current_echo, ECHO{}) << "the skipped check reads nothing";
}

TEST_F(DatabaseTest, GarbageFileNeverCrashesAndStaysAsItWas) {
  std::string garbage(5 * kEchoSize + 17, '\0');
  // A fixed seed gives the same garbage on every run, so a failure can be repeated. The unsigned
  // multiplication wraps by rule, and the shift takes the byte from the upper half.
  std::uint32_t seed = 12345;
  for (char& c : garbage) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  open_with(garbage);
  EXPECT_EQ(ctx().db.tags.count(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(read_echo(ctx(), i), 0);
    const std::string tag = ctx().current_echo.areatag.str();
    EXPECT_EQ(find_echo(ctx(), tag), 0) << "record " << i;
    // The lookup may have stopped at an earlier record with an equal tag. Reading record i again
    // puts the position behind it, so that the rewrite returns those bytes to their own place.
    ASSERT_EQ(read_echo(ctx(), i), 0);
    EXPECT_EQ(rewrite_current(ctx()), 0);  // written back as it was read
  }
  EXPECT_EQ(read_echo(ctx(), 5), 1);
  // A number this large has to be refused as past the end. Its offset must not wrap round to a
  // place within the file.
  EXPECT_EQ(read_echo(ctx(), 1u << 31), 1);
  EXPECT_EQ(find_echo(ctx(), "NOT THERE AT ALL"), 1);
  EXPECT_EQ(stored(), garbage);
}

// With no file open the operations report 1 and the count is 0. The version check is the
// exception: it lets the run go on.
TEST(DatabaseClosed, OperationsFailWithoutAFile) {
  TestContext tc;
  Context& ctx = *tc.ctx;
  EXPECT_EQ(record_count(ctx), 0u);
  EXPECT_EQ(build_tag_index(ctx), 1);
  EXPECT_EQ(read_echo(ctx, 0), 1);
  EXPECT_EQ(read_next_echo(ctx), 1);
  EXPECT_EQ(rewrite_current(ctx), 1);
  EXPECT_EQ(save_work_echo(ctx), 1);
  EXPECT_EQ(append_echo(ctx), 1);
  EXPECT_EQ(find_echo(ctx, "X"), 1);
  EXPECT_FALSE(check_database_version(ctx).ended());  // nothing to check, no exit
}

// After the index is built a lookup reads the one record it found, and a miss reads nothing.
TEST_F(DatabaseTest, FindReadsOnlyTheRecordFound) {
  std::vector<ECHO> echoes;
  for (int i = 0; i < 40; ++i) echoes.push_back(make_echo(("TAG" + std::to_string(i)).c_str()));
  open_with(database_bytes(echoes));
  FaultFileSystem counting(*tc_.fs);
  // Opening the file again through the counting file system leaves the old index unusable, so it
  // is built once more. Those reads happen before the counters are noted and do not count against
  // the lookups.
  ASSERT_TRUE(ctx().db.switch_to(counting, "VELLOMAR.DAT").ok());
  ASSERT_EQ(build_tag_index(ctx()), 0);
  ASSERT_FALSE(counting.opens("VELLOMAR.DAT").empty());
  const std::size_t reads = counting.reads("VELLOMAR.DAT");
  const std::size_t bytes_read = counting.bytes_read("VELLOMAR.DAT");
  const auto read_since = [&] { return counting.bytes_read("VELLOMAR.DAT") - bytes_read; };

  ASSERT_EQ(find_echo(ctx(), "tag39"), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "TAG39");
  EXPECT_EQ(read_since(), kRec);
  EXPECT_EQ(counting.reads("VELLOMAR.DAT") - reads, 1u);
  ASSERT_EQ(find_echo(ctx(), "TAG7"), 0);
  // A second lookup costs one more record and no more. TAG7 is record 7, so the position is then
  // eight records.
  EXPECT_EQ(read_since(), 2 * kRec);
  EXPECT_EQ(position(), 8 * static_cast<std::int64_t>(kRec));
  EXPECT_EQ(find_echo(ctx(), "NOT_THERE"), 1);
  EXPECT_EQ(read_since(), 2 * kRec);
}

TEST_F(DatabaseTest, FailedReadsAndWritesReportOne) {
  const std::string bytes = database_bytes({make_echo("A"), make_echo("B")});
  open_with(bytes);
  FaultFileSystem faulty(*tc_.fs);
  // Clears the old settings first, so calling it with false is enough to make reads and writes
  // work again. Opening is never made to fail, which lets the switch below succeed.
  const auto fail = [&](bool on) {
    faulty.clear();
    if (!on) return;
    faulty.fail(FileOp::kRead, "VELLOMAR.DAT");
    faulty.fail(FileOp::kWrite, "VELLOMAR.DAT");
  };
  fail(true);
  ASSERT_TRUE(ctx().db.switch_to(faulty, "VELLOMAR.DAT").ok());

  EXPECT_EQ(build_tag_index(ctx()), 1);
  EXPECT_EQ(ctx().db.tags.count(), 0u) << "no half-built index is left";
  EXPECT_EQ(read_echo(ctx(), 0), 1);

  fail(false);
  // This read must work, because it puts the position behind record 0. Without it the rewrite
  // below would fail for lack of a record and not because of the write.
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  fail(true);
  ctx().current_echo.ShortDesc.assign("lost");
  EXPECT_EQ(rewrite_current(ctx()), 1);
  EXPECT_EQ(append_echo(ctx()), 1);
  EXPECT_EQ(stored(), bytes);
}

// The index counts in 32 bits: a database past 65,535 records is indexed whole. The file is
// sparse, so only the records that carry a tag take space.
TEST_F(DatabaseTest, IndexHoldsMoreThan65535Records) {
  // A 16-bit counter would turn 70000 into 4464. The records at 65535 and 65536 carry tags because
  // they stand on either side of that limit.
  constexpr std::uint32_t kCount = 70000;
  {
    std::ofstream out(tc_.dir.file("BIG.DAT"), std::ios::binary);
    const auto put = [&](std::uint32_t n, const char* tag) {
      // Seeking past the end and writing there leaves a gap that reads as zeros, so the records
      // between are whole but have an empty tag. The block around the stream closes it before the
      // file is opened as a database.
      out.seekp(static_cast<std::streamoff>(n) * kRec);
      const std::string image = echo_image(make_echo(tag));
      out.write(image.data(), static_cast<std::streamsize>(image.size()));
    };
    put(0, "FIRST");
    put(65535, "R65535");
    put(65536, "R65536");
    put(kCount - 1, "LAST");
  }
  ASSERT_EQ(std::filesystem::file_size(tc_.dir.file("BIG.DAT")), std::uintmax_t{kCount} * kEchoSize);
  ASSERT_EQ(open_database(ctx(), "BIG.DAT"), 0);
  ASSERT_EQ(build_tag_index(ctx()), 0);
  EXPECT_EQ(tc_.terminal.output, "\nAllocating index space for 70000 entries in selected database");
  EXPECT_EQ(record_count(ctx()), kCount);
  ASSERT_EQ(ctx().db.tags.count(), kCount);
  EXPECT_EQ(ctx().db.tags.keys.size(), kCount);

  ASSERT_EQ(find_echo(ctx(), "last"), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "LAST");
  // LAST is record 69999, so the position behind it is the full 70000 records, and its byte offset
  // needs more than a 16-bit record number.
  EXPECT_EQ(position(), std::int64_t{kCount} * kRec);
  ASSERT_EQ(find_echo(ctx(), "R65536"), 0);
  EXPECT_EQ(position(), std::int64_t{65537} * kRec);
  ASSERT_EQ(find_echo(ctx(), "R65535"), 0);
  EXPECT_EQ(position(), std::int64_t{65536} * kRec);
}

struct TagspecCase {
  const char* pattern;
  const char* text;
  // Compared with the result as a number: 1 for a match and 0 for none.
  int want;
};

TEST(MatchTagspec, FollowsTheWildcardRules) {
  // Starting over explains the harder rows. "*AB" on "AXAB" fails at X, begins again and matches
  // the second A and the B. "A*BC" on "ABXBC" fails at X too, but beginning again needs another A,
  // and none follows.
  const std::vector<TagspecCase> cases = {
      {"COOK*", "COOKING", 1},
      {"COOK*", "cooking", 1},
      {"COOK*", "COOK", 0},     // a star needs the text to go on
      {"*ING", "COOKING", 1},
      {"*ing", "COOKING", 0},   // the character after the stars is compared exactly
      {"C*K", "CooK", 1},
      {"C*K", "Cook", 0},
      {"C?OK", "COOK", 1},
      {"c?ok", "COOK", 1},
      {"C?OK", "COK", 0},
      {"*", "X", 1},
      {"*", "", 0},
      {"***", "ABC", 1},
      {"A*B", "AXB", 1},
      {"A*B", "AXBXB", 0},      // the restart begins with the pattern's first character
      {"*AB", "AXAB", 1},       // a mismatch after the stars starts over further on
      {"*AB", "AXABX", 0},
      {"A*BC", "ABXBC", 0},
      {"*X*Y", "AXBY", 1},
      {"*?", "A", 1},           // stars before '?' add nothing
      {"*?", "", 0},
      {"*?B", "AB", 1},
      {"*?B", "XAB", 0},        // ... so the 'B' must come second
      {"", "", 1},
      {"", "A", 0},
      {"A?", "A", 0},
      {"AB", "A", 0},
      {"COOK", "COOKS", 0},
      {"ECHO_TAG", "echo_tag", 1},
      {"A[B", "A{B", 0},        // only letters fold
      {"A B", "a b", 1},
  };
  for (const TagspecCase& c : cases) {
    EXPECT_EQ(match_tagspec(c.pattern, c.text), c.want) << c.pattern << " vs " << c.text;
  }
}

}  // namespace
}  // namespace vellomar
