#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/logs.h"
#include "housekeeping/database_files.h"
#include "housekeeping/database_sort.h"
#include "housekeeping/weed_and_burn.h"
#include "tests/core/core_test_helpers.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"
#include "tests/support/rendered_screen.h"
#include "tests/support/ticking_clock.h"

namespace vellomar {
namespace {

using testing::database_bytes;
using testing::database_records;
using testing::FaultFileSystem;
using testing::FileOp;
using testing::TestContext;

ECHO make_echo(std::string_view tag, date update = {2026, 1, 12}, std::int8_t status = kStatusActive) {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.update = update;
  e.ActiveStatus = status;
  return e;
}

std::string format_tag(int i) {
  std::string tag = std::to_string(i);
  return "T" + std::string(4 - tag.size(), '0') + tag;
}

std::vector<std::string> tags_of(const std::string& bytes) {
  std::vector<std::string> tags;
  for (const ECHO& e : database_records(bytes)) tags.push_back(e.areatag.str());
  return tags;
}

// The keeper's exchange sort, written out literally as the reference for sort_keys.
void reference_exchange_sort(std::vector<SortKey>& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      const std::string& a = t[j].key;
      const std::string& b = t[i].key;
      // strcmp on unsigned bytes
      std::size_t k = 0;
      while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
      const int aj = k < a.size() ? static_cast<unsigned char>(a[k]) : 0;
      const int bi = k < b.size() ? static_cast<unsigned char>(b[k]) : 0;
      if (aj < bi) std::swap(t[i], t[j]);
    }
  }
}

std::vector<SortKey> random_table(std::mt19937& rng, std::size_t n, const std::string& alphabet, std::size_t max_len) {
  std::vector<SortKey> t;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t len = 1 + rng() % max_len;
    std::string key;
    for (std::size_t k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
    t.push_back({key, static_cast<std::int64_t>(i) * 2481});
  }
  return t;
}

std::vector<std::int64_t> positions(const std::vector<SortKey>& t) {
  std::vector<std::int64_t> p;
  for (const SortKey& k : t) p.push_back(k.position);
  return p;
}

TEST(SortKeys, MatchesTheExchangeSortOnRandomTables) {
  std::mt19937 rng(20261222);
  int with_duplicates = 0, without = 0;
  for (int round = 0; round < 400; ++round) {
    // Small alphabets and short keys give many equal keys; wide ones almost none.
    const bool crowded = round % 2 == 0;
    const std::string alphabet = crowded ? std::string("aAb\xe9") : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789.-_\x80\xff");
    std::vector<SortKey> table = random_table(rng, 1 + rng() % 60, alphabet, crowded ? 3 : 12);
    std::vector<std::string> seen;
    for (const SortKey& k : table) seen.push_back(k.key);
    std::sort(seen.begin(), seen.end());
    (std::adjacent_find(seen.begin(), seen.end()) != seen.end() ? with_duplicates : without)++;
    std::vector<SortKey> expected = table;
    reference_exchange_sort(expected);
    sort_keys(table);
    ASSERT_EQ(positions(table), positions(expected)) << "round " << round;
  }
  EXPECT_GT(with_duplicates, 50);
  EXPECT_GT(without, 50);
}

TEST(SortKeys, KeysAreTheFirstThirtyCharacters) {
  EXPECT_EQ(sort_key(std::string(35, 'x')), std::string(30, 'x'));
  EXPECT_EQ(sort_key("SHORT"), "SHORT");
}

class Housekeeping : public ::testing::Test {
 protected:
  Context& ctx() { return *tc.ctx; }
  void use_database(const std::vector<ECHO>& echoes, const std::string& name = "VELLOMAR.DAT") {
    tc.write(name, database_bytes(echoes));
    ASSERT_EQ(open_database(ctx(), name), 0);
    ASSERT_EQ(build_tag_index(ctx()), 0);
    tc.terminal.output.clear();
  }
  std::string stored(const std::string& name = "VELLOMAR.DAT") { return tc.read(name); }
  std::vector<HISTENTRY> history() { return testing::history_entries(tc.read("VELLOMAR.HIS")); }
  TestContext tc;
};

// Today is 22-Dec-2026; an age counts 365 a year and 30 a month.
TEST_F(Housekeeping, WeedMarksOnlyEchoesOlderThanThePurgePeriod) {
  ctx().cfg.PurgePeriod = 180;
  use_database({make_echo("EXACTLY", {2026, 22, 6}), make_echo("ONE.MORE", {2026, 21, 6}),
                make_echo("NINETY.NINE", {99, 1, 1}), make_echo("GONE", {2020, 1, 1}, kStatusDeleted),
                make_echo("FRESH", {2026, 1, 12}, kStatusUnlisted)});
  const std::string before = stored();
  ASSERT_EQ(weed_outdated(ctx()), 0);
  const std::vector<ECHO> after = database_records(stored());
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[0].ActiveStatus, kStatusActive);
  EXPECT_EQ(after[1].ActiveStatus, kStatusDeleted);
  EXPECT_EQ(after[1].deletion, (date{2026, 22, 12}));
  EXPECT_EQ(after[2].ActiveStatus, kStatusDeleted);
  EXPECT_EQ(after[2].update.da_year, 1999);  // the normalized year is written back
  EXPECT_EQ(after[3].deletion, date{});      // already deleted: untouched
  EXPECT_EQ(after[4].ActiveStatus, kStatusUnlisted);
  // Records not weeded are byte for byte as they were.
  for (std::size_t i : {0u, 3u, 4u}) {
    EXPECT_EQ(stored().substr(i * kEchoSize, kEchoSize), before.substr(i * kEchoSize, kEchoSize)) << i;
  }
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 3u);  // "created" and one per weeded echo
  EXPECT_EQ(h[1].areatag.str(), "ONE.MORE");
  EXPECT_EQ(h[1].action.str(), "deleted");
  EXPECT_EQ(h[1].by.str(), "Vellomar");
  EXPECT_EQ(h[2].areatag.str(), "NINETY.NINE");
  EXPECT_EQ(tc.terminal.output, "\nWeeding out old echoes");
  // The pass leaves the last record in the current echo, its year normalized.
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FRESH");
}

TEST_F(Housekeeping, WeedOfAPartialRecordLeavesItAlone) {
  ctx().cfg.PurgePeriod = 180;
  tc.write("VELLOMAR.DAT", database_bytes({make_echo("OLD", {2020, 1, 1})}) + std::string(100, 'x'));
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  ASSERT_EQ(weed_outdated(ctx()), 0);
  const std::string after = stored();
  ASSERT_EQ(after.size(), kEchoSize + 100);
  EXPECT_EQ(after.substr(kEchoSize), std::string(100, 'x'));
  EXPECT_EQ(database_records(after)[0].ActiveStatus, kStatusDeleted);
}

TEST_F(Housekeeping, SortOrdersByCaseAndKeepsEveryByte) {
  ECHO b = make_echo("b");
  b.LongDesc.assign("the b echo");
  use_database({b, make_echo("A"), make_echo("a")});
  ASSERT_EQ(sort_database(ctx(), ""), 0);
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(database_records(stored())[2], b);
  EXPECT_EQ(tc.terminal.output.substr(0, 27), "\nSorting echoes in database");
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("b (0)\rA (2481)\ra (4962)\rA (2481)\ra (4962)\rb (0)\r"))
      << tc.terminal.output;
  EXPECT_FALSE(tc.exists("echolist.srt"));
  EXPECT_FALSE(tc.exists("echolist.bak"));
  // The index is rebuilt for the new order.
  EXPECT_EQ(ctx().db.tags.index[0].str(), "A");
  EXPECT_EQ(find_echo(ctx(), "b"), 0);
  EXPECT_EQ(ctx().db.position(), 3 * static_cast<std::int64_t>(kEchoSize));
}

TEST_F(Housekeeping, TagsEqualInThirtyCharactersSortAsEqual) {
  const std::string stem(30, 'T');
  // Three keys equal in their first 30 characters, then a smaller one.
  use_database({make_echo(stem + "3"), make_echo(stem + "1"), make_echo(stem + "2"), make_echo("S")});
  ASSERT_EQ(sort_database(ctx(), ""), 0);
  // i=0: S is exchanged with the first: S 1 2 3, and equal keys never move; a stable sort
  // would give S 3 1 2.
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"S", stem + "1", stem + "2", stem + "3"}));
}

TEST_F(Housekeeping, EqualKeysKeepTheExchangeOrder) {
  const std::string stem(30, 'K');
  // i=0: "B" (1) < "C" -> B C ..; "A" (3) < "B" -> A C K1 B; i=1: K1 > C no swap, B < C -> A B K1 C;
  // i=2: C (3) < K1 -> A B C K1; the equal key K2 at the end never moves before K1.
  use_database({make_echo("C"), make_echo("B"), make_echo(stem + "1"), make_echo("A"), make_echo(stem + "2")});
  ASSERT_EQ(sort_database(ctx(), ""), 0);
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"A", "B", "C", stem + "1", stem + "2"}));
}

TEST_F(Housekeeping, SortOfAnotherDatabaseByName) {
  use_database({make_echo("Z")});
  tc.write("OTHER.DAT", database_bytes({make_echo("y"), make_echo("x")}));
  ctx().cfg.database.assign("VELLOMAR.DAT");
  ASSERT_EQ(sort_database(ctx(), "OTHER.DAT"), 0);
  EXPECT_EQ(tags_of(stored("OTHER.DAT")), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ctx().db.path(), "OTHER.DAT");
  EXPECT_EQ(ctx().cfg.database.str(), "OTHER.DAT");  // the database for the rest of the run
  EXPECT_EQ(find_echo(ctx(), "y"), 0);
  EXPECT_NE(find_echo(ctx(), "Z"), 0);
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"Z"}));
}

TEST_F(Housekeeping, PackOfAnotherDatabaseByName) {
  use_database({make_echo("Z")});
  ctx().cfg.database.assign("VELLOMAR.DAT");
  tc.write("OTHER.DAT", database_bytes({make_echo("y"), make_echo("GONE", {}, kStatusDeleted), make_echo("x")}));
  ASSERT_EQ(burn_deleted(ctx(), "OTHER.DAT"), 0);
  EXPECT_EQ(tags_of(stored("OTHER.DAT")), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(ctx().cfg.database.str(), "OTHER.DAT");
  EXPECT_EQ(find_echo(ctx(), "x"), 0);
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"Z"}));
}

TEST_F(Housekeeping, SortOrPackOfAMissingDatabaseCreatesNothing) {
  use_database({make_echo("Z")});
  ctx().cfg.database.assign("VELLOMAR.DAT");
  EXPECT_EQ(sort_database(ctx(), "NOSUCH.DAT"), 1);
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("Error encountered while opening NOSUCH.DAT"));
  EXPECT_FALSE(tc.exists("NOSUCH.DAT"));
  EXPECT_EQ(burn_deleted(ctx(), "NOSUCH.DAT"), 1);
  EXPECT_FALSE(tc.exists("NOSUCH.DAT"));
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"Z"}));
  EXPECT_EQ(ctx().cfg.database.str(), "VELLOMAR.DAT");
  EXPECT_EQ(find_echo(ctx(), "Z"), 0);
}

TEST_F(Housekeeping, ASortThatCannotCreateItsWorkFileSaysSoAndStillFindsEchoes) {
  use_database({make_echo("b"), make_echo("a")});
  const std::string before = stored();
  std::filesystem::create_directory(tc.dir.file("echolist.srt"));
  EXPECT_EQ(sort_database(ctx(), ""), 1);
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("\nCan't create echolist.srt")) << tc.terminal.output;
  EXPECT_EQ(stored(), before);
  // The index released for the sort is there again for the rest of the run.
  EXPECT_EQ(find_echo(ctx(), "b"), 0);
  EXPECT_EQ(find_echo(ctx(), "a"), 0);
}

TEST_F(Housekeeping, APackOfAnotherDatabaseThatFailsHalfWayIndexesTheOpenOne) {
  // The pack's work file refuses every write, as on a full disk.
  FaultFileSystem fs(*tc.fs);
  fs.full_after("echolist.upd", 0);
  Context ctx(fs, tc.clock, tc.terminal, tc.runner);
  tc.write("VELLOMAR.DAT", database_bytes({make_echo("Z")}));
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  ASSERT_EQ(build_tag_index(ctx), 0);
  const std::string other = database_bytes({make_echo("y"), make_echo("GONE", {}, kStatusDeleted), make_echo("x")});
  tc.write("OTHER.DAT", other);
  EXPECT_EQ(burn_deleted(ctx, "OTHER.DAT"), 1);
  EXPECT_EQ(tc.read("OTHER.DAT"), other);
  EXPECT_EQ(ctx.db.path(), "OTHER.DAT");
  EXPECT_EQ(find_echo(ctx, "x"), 0);
  EXPECT_EQ(ctx.current_echo.areatag.str(), "x");
  EXPECT_NE(find_echo(ctx, "Z"), 0);
}

TEST_F(Housekeeping, PackBurnsDeletedEchoesAndOnlyPlainRuleFiles) {
  ctx().cfg.rulepath.assign("RULES\\");
  tc.write("RULES/GONE.RUL", "rules");
  tc.write("RULES/KEEP.RUL", "rules");
  tc.write("secret.txt", "not a rule file");
  ECHO gone = make_echo("GONE", {2026, 1, 1}, kStatusDeleted);
  gone.RuleFile.assign("GONE.RUL");
  ECHO no_rules = make_echo("NO.RULES", {2026, 1, 1}, kStatusDeleted);
  ECHO sneaky = make_echo("SNEAKY", {2026, 1, 1}, kStatusDeleted);
  sneaky.RuleFile.assign("..\\secret.txt");
  ECHO keep = make_echo("KEEP");
  keep.RuleFile.assign("KEEP.RUL");
  use_database({gone, keep, no_rules, make_echo("UNLISTED", {2026, 1, 1}, kStatusUnlisted), sneaky});
  ASSERT_EQ(burn_deleted(ctx(), ""), 0);
  EXPECT_EQ(tags_of(stored()), (std::vector<std::string>{"KEEP", "UNLISTED"}));
  EXPECT_FALSE(tc.exists("RULES/GONE.RUL"));
  EXPECT_TRUE(tc.exists("RULES/KEEP.RUL"));
  EXPECT_TRUE(tc.exists("RULES"));  // an empty rule file name never names the folder
  EXPECT_TRUE(tc.exists("secret.txt"));
  EXPECT_FALSE(tc.exists("echolist.upd"));
  EXPECT_FALSE(tc.exists("echolist.bak"));
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[1].areatag.str(), "GONE");
  EXPECT_EQ(h[1].action.str(), "burned");
  EXPECT_EQ(h[2].areatag.str(), "NO.RULES");
  EXPECT_EQ(h[3].areatag.str(), "SNEAKY");
  // The new index holds the kept tags in their new places, as a read of the packed file would.
  ASSERT_EQ(ctx().db.tags.count(), 2u);
  EXPECT_EQ(ctx().db.tags.index[0].str(), "KEEP");
  EXPECT_EQ(ctx().db.tags.index[1].str(), "UNLISTED");
  EXPECT_EQ(ctx().db.tags.keys, "KU");
  EXPECT_EQ(ctx().db.tags.picks, std::vector<std::uint8_t>(2, 0));
  EXPECT_EQ(ctx().current_echo.areatag.str(), "UNLISTED") << "the last record loaded";
  EXPECT_EQ(find_echo(ctx(), "UNLISTED"), 0);
  EXPECT_EQ(tc.terminal.output.substr(0, 23), "\nBurning deleted echoes");
}

TEST_F(Housekeeping, PackAndSortKeepAPartialRecordAtTheEnd) {
  const std::string tail = database_bytes({make_echo("CUT.SHORT")}).substr(0, 700);
  tc.write("VELLOMAR.DAT", database_bytes({make_echo("b"), make_echo("B", {}, kStatusDeleted), make_echo("a")}) + tail);
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  ASSERT_EQ(burn_deleted(ctx(), ""), 0);
  EXPECT_EQ(stored(), database_bytes({make_echo("b"), make_echo("a")}) + tail);
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("\nThe last 700 bytes of VELLOMAR.DAT are not a whole record; they stay at its end"));
  ASSERT_EQ(sort_database(ctx(), ""), 0);
  EXPECT_EQ(stored(), database_bytes({make_echo("a"), make_echo("b")}) + tail);
  EXPECT_EQ(ctx().db.tags.count(), 2u);
}

TEST_F(Housekeeping, AWholeDatabaseGetsNoPartialRecordNote) {
  use_database({make_echo("b"), make_echo("a")});
  ASSERT_EQ(sort_database(ctx(), ""), 0);
  ASSERT_EQ(burn_deleted(ctx(), ""), 0);
  EXPECT_EQ(stored(), database_bytes({make_echo("a"), make_echo("b")}));
  EXPECT_THAT(tc.terminal.output, ::testing::Not(::testing::HasSubstr("not a whole record")));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A history that cannot take the entries of a weed or a pack: every record is weeded or
// burned all the same, the failure is said once for the pass (console and log, with the
// reason), the entries that could be written are there, and the pass is no success.
TEST_F(Housekeeping, AHistoryEntryThatCannotBeWrittenIsSaidOnceAndFailsThePass) {
  struct Case {
    const char* name;
    bool pack;
    std::function<void(FaultFileSystem&)> fault;
    const char* reason;
    std::vector<std::string> history_tags;  // what the history holds afterwards
  };
  const auto read_only = [](FaultFileSystem& f) { f.read_only("VELLOMAR.HIS"); };
  // Only the first write fails (the new file's "created" entry with the first echo's); the
  // appender opens the file again for the next echo, which goes in.
  const auto first_write = [](FaultFileSystem& f) { f.fail(FileOp::kWrite, "VELLOMAR.HIS", 1, ENOSPC); };
  const Case cases[] = {
      {"weed, read-only", false, read_only, "Permission denied", {}},
      {"weed, first entry lost", false, first_write, "No space left on device", {"NINETY.NINE", "ANCIENT"}},
      {"pack, read-only", true, read_only, "Permission denied", {}},
      {"pack, first entry lost", true, first_write, "No space left on device", {"NINETY.NINE", "ANCIENT"}},
  };
  for (const Case& c : cases) {
    TestContext t;
    FaultFileSystem fs(*t.fs);
    Context cx(fs, t.clock, t.terminal, t.runner);
    cx.cfg.PurgePeriod = 180;
    cx.cfg.logfile.assign("VELLOMAR.LOG");
    ASSERT_EQ(open_activity_log(cx), 0);
    const std::int8_t outdated_status = c.pack ? kStatusDeleted : kStatusActive;
    t.write("VELLOMAR.DAT", database_bytes({make_echo("OLD", {2020, 1, 1}, outdated_status), make_echo("FRESH"),
                                            make_echo("NINETY.NINE", {99, 1, 1}, outdated_status),
                                            make_echo("ANCIENT", {90, 1, 1}, outdated_status)}));
    ASSERT_EQ(open_database(cx, "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(cx), 0);
    c.fault(fs);
    t.terminal.output.clear();
    EXPECT_EQ(c.pack ? burn_deleted(cx, "") : weed_outdated(cx), 1) << c.name;
    if (c.pack) {
      EXPECT_EQ(tags_of(t.read("VELLOMAR.DAT")), (std::vector<std::string>{"FRESH"})) << c.name;
      EXPECT_FALSE(t.exists("echolist.upd")) << c.name << ": the packed database is in place";
      EXPECT_EQ(find_echo(cx, "FRESH"), 0) << c.name;
    } else {
      std::vector<std::int8_t> statuses;
      for (const ECHO& e : database_records(t.read("VELLOMAR.DAT"))) statuses.push_back(e.ActiveStatus);
      EXPECT_EQ(statuses, (std::vector<std::int8_t>{kStatusDeleted, kStatusActive, kStatusDeleted, kStatusDeleted}))
          << c.name;
    }
    const std::string& out = t.terminal.output;
    EXPECT_EQ(occurrences(out, "Can't write VELLOMAR.HIS"), 1u) << c.name << ": " << out;
    EXPECT_THAT(out, ::testing::HasSubstr("\nCan't write VELLOMAR.HIS")) << c.name;
    const std::string log = t.read("VELLOMAR.LOG");
    EXPECT_EQ(occurrences(log, "Can't write VELLOMAR.HIS"), 1u) << c.name << ": " << log;
    EXPECT_THAT(log, ::testing::HasSubstr(std::string("Can't write VELLOMAR.HIS: ") + c.reason)) << c.name;
    EXPECT_EQ(occurrences(log, c.pack ? "Burned echo " : "Weeded echo "), 3u) << c.name << ": " << log;
    std::vector<std::string> history_tags;
    for (const HISTENTRY& h : testing::history_entries(t.read("VELLOMAR.HIS"))) history_tags.push_back(h.areatag.str());
    EXPECT_EQ(history_tags, c.history_tags) << c.name;
  }
}

// On a terminal the counter is rubbed out before the failure is said and stays away for the
// rest of the pass: behind the failure's line it would read as a count of failures.
TEST_F(Housekeeping, TheHistoryFailureLineRubsTheCounterOutForGood) {
  for (const bool pack : {false, true}) {
    testing::TestContext t({}, /*is_terminal=*/true);
    FaultFileSystem fs(*t.fs);
    testing::TickingClock clock(std::chrono::milliseconds(50));
    Context cx(fs, clock, t.terminal, t.runner);
    cx.cfg.PurgePeriod = 180;
    // Only the last of 6000 echoes is weeded or burned, long after the counter appeared.
    std::vector<ECHO> echoes(6000, make_echo("FRESH"));
    echoes.back() = make_echo("LAST", {2020, 1, 1}, pack ? kStatusDeleted : kStatusActive);
    t.write("VELLOMAR.DAT", database_bytes(echoes));
    ASSERT_EQ(open_database(cx, "VELLOMAR.DAT"), 0);
    fs.read_only("VELLOMAR.HIS");
    t.terminal.output.clear();
    EXPECT_EQ(pack ? burn_deleted(cx, "") : weed_outdated(cx), 1);
    EXPECT_THAT(t.terminal.controls, ::testing::HasSubstr(" of 6000")) << "the counter ran";
    const std::vector<std::string> lines = testing::rendered_lines(t.terminal.output);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], pack ? "Burning deleted echoes" : "Weeding out old echoes");
    EXPECT_EQ(lines[2], "Can't write VELLOMAR.HIS");
    const std::size_t said = t.terminal.output.find("Can't write VELLOMAR.HIS");
    EXPECT_EQ(t.terminal.output.find(" of 6000", said), std::string::npos) << "no counter after the failure";
  }
}

// A record image of random bytes that is still a record: version 3, the given tag (its field
// filled behind the terminator with random bytes too) and status.
std::string random_image(std::mt19937& rng, std::string_view tag, std::int8_t status) {
  std::string image(kEchoSize, '\0');
  for (char& c : image) c = static_cast<char>(rng());
  image[0] = static_cast<char>(kRecordVersion);
  image.replace(kStoredAreatagOffset, tag.size(), tag);
  if (tag.size() < decltype(ECHO::areatag)::kWidth) image[kStoredAreatagOffset + tag.size()] = '\0';
  image[kStoredActiveStatusOffset] = static_cast<char>(status);
  return image;
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(StoredFields, LieWhereTheDecodedRecordHasThem) {
  std::mt19937 rng(7);
  // Tags of every length up to a field without a terminator.
  for (const std::string& tag : {std::string(), std::string("A"), std::string(35, 'x'), std::string(36, 'y')}) {
    for (const std::int8_t status : {kStatusActive, kStatusUnlisted, kStatusDeleted}) {
      const std::string image = random_image(rng, tag, status);
      ECHO e;
      ASSERT_TRUE(read_echo_record(bytes_of(image), e));
      EXPECT_EQ(stored_areatag(bytes_of(image)), e.areatag.view()) << tag;
      EXPECT_EQ(stored_areatag(bytes_of(image)), tag);
      EXPECT_EQ(static_cast<std::int8_t>(image[kStoredActiveStatusOffset]), e.ActiveStatus);
      EXPECT_EQ(e.ActiveStatus, status);
      date update;
      ASSERT_TRUE(read_date(bytes_of(image).subspan(kStoredUpdateOffset, kDateSize), update));
      EXPECT_EQ(update, e.update);
    }
  }
}

TEST(ReadRecords, ReadsAndViewsWholeBlocksAndAroundABadSpotRecordByRecord) {
  struct Case {
    const char* name;
    std::int64_t bad_spot;  // -1: none
    std::uint32_t first, wanted;
    std::uint32_t expected_got;
  };
  const std::int64_t record = static_cast<std::int64_t>(kEchoSize);
  const Case cases[] = {
      {"whole block", -1, 0, 6, 6},
      {"block from the middle", -1, 2, 3, 3},
      {"bad spot inside the fourth record", 3 * record + 100, 0, 6, 3},
      {"bad spot at the start of the first", 0, 0, 6, 0},
      {"bad spot in the last record", 5 * record + kEchoSize - 1, 1, 5, 4},
      {"bad spot behind the block", 5 * record, 0, 5, 5},
  };
  std::mt19937 rng(11);
  std::string file;
  for (int i = 0; i < 6; ++i) file += random_image(rng, "TAG" + std::to_string(i), kStatusActive);
  for (const Case& c : cases) {
    TestContext tc;
    FaultFileSystem fs(*tc.fs);
    Context ctx(fs, tc.clock, tc.terminal, tc.runner);
    tc.write("VELLOMAR.DAT", file);
    ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
    if (c.bad_spot >= 0) fs.bad_spot("VELLOMAR.DAT", c.bad_spot);
    std::vector<std::uint8_t> block;
    std::uint32_t got = 99;
    EXPECT_EQ(read_records(ctx, c.first, c.wanted, block, got), c.expected_got == c.wanted) << c.name;
    ASSERT_EQ(got, c.expected_got) << c.name;
    const std::string expected = file.substr(c.first * kEchoSize, got * kEchoSize);
    EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected)
        << c.name;
    // The view of the same records gives the same, wherever it finds them.
    std::vector<std::uint8_t> scratch;
    std::span<const std::uint8_t> records;
    got = 99;
    EXPECT_EQ(view_records(ctx, c.first, c.wanted, scratch, records, got), c.expected_got == c.wanted) << c.name;
    ASSERT_EQ(got, c.expected_got) << c.name;
    EXPECT_EQ(std::string(records.begin(), records.end()), expected) << c.name;
  }
}

TEST_F(Housekeeping, SortAndPackCarryEveryByteOfTheRecords) {
  // Random bytes everywhere, behind the terminators too: the new files hold the same records.
  std::mt19937 rng(20261222);
  const std::vector<std::pair<std::string, std::int8_t>> echoes = {
      {"MIDDLE", kStatusActive}, {"ZULU", kStatusDeleted}, {"ALPHA", kStatusUnlisted},
      {std::string(36, 'Q'), kStatusActive}, {"BRAVO", kStatusDeleted}, {"alpha", kStatusActive}};
  std::vector<std::string> images;
  for (const auto& [tag, status] : echoes) images.push_back(random_image(rng, tag, status));
  std::string file;
  for (const std::string& image : images) file += image;
  tc.write("VELLOMAR.DAT", file);
  ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
  ASSERT_EQ(build_tag_index(ctx()), 0);

  ASSERT_EQ(sort_database(ctx(), ""), 0);
  EXPECT_EQ(stored(), images[2] + images[4] + images[0] + images[3] + images[1] + images[5]);
  // The second pass shows each record's whole tag, the first its key.
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr(std::string(30, 'Q') + " (7443)\r"));
  EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr(std::string(36, 'Q') + " (7443)\r"));
  ASSERT_EQ(burn_deleted(ctx(), ""), 0);
  EXPECT_EQ(stored(), images[2] + images[0] + images[3] + images[5]);
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[1].areatag.str(), "BRAVO");
  EXPECT_EQ(h[2].areatag.str(), "ZULU");
  // The pass leaves the last record it read in the current echo, as reading one at a time did.
  ECHO last;
  ASSERT_TRUE(read_echo_record(bytes_of(images[5]), last));
  EXPECT_EQ(ctx().current_echo, last);
}

TEST_F(Housekeeping, SortReadsRecordsThatFollowEachOtherTogether) {
  // A database sorted before, with a few echoes added at its end since: longer runs than a
  // block, broken where the new ones belong.
  std::vector<ECHO> echoes;
  for (int i = 0; i < 1000; ++i) echoes.push_back(make_echo(format_tag(i)));
  for (const int late : {999, 5, 500}) echoes.push_back(make_echo(format_tag(late) + "+"));
  FaultFileSystem fs(*tc.fs);
  Context ctx(fs, tc.clock, tc.terminal, tc.runner);
  tc.write("VELLOMAR.DAT", database_bytes(echoes));
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  const std::size_t reads_before = fs.reads("VELLOMAR.DAT");
  ASSERT_EQ(sort_database(ctx, ""), 0);
  std::vector<ECHO> sorted = echoes;
  std::sort(sorted.begin(), sorted.end(), [](const ECHO& a, const ECHO& b) { return a.areatag.str() < b.areatag.str(); });
  EXPECT_EQ(stored(), database_bytes(sorted));
  // Both passes read blocks, not records; the index built again behind them takes the tags
  // the second pass wrote, so it reads only the last record, to leave it loaded.
  EXPECT_LT(fs.reads("VELLOMAR.DAT") - reads_before, 200u);
  ASSERT_EQ(ctx.db.tags.count(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(ctx.db.tags.index[i], sorted[i].areatag) << i;
}

// The start-up index holds the keys SORT needs, unless the file was written since or SORT
// works on another database; the order must come from the file's tags in every case.
struct SortKeySourceCase {
  const char* name;
  bool index_at_start;  // built before SORT, as start-up does
  bool rename_first;    // a record's tag rewritten behind the index's back
  bool key_pass_read;   // whether SORT's first pass reads the file
};

class SortKeySource : public ::testing::TestWithParam<SortKeySourceCase> {};

TEST_P(SortKeySource, SortsByTheFilesTagsAndReadsOnlyWhenTheIndexMayDiffer) {
  TestContext tc;
  FaultFileSystem fs(*tc.fs);
  Context ctx(fs, tc.clock, tc.terminal, tc.runner);
  std::vector<ECHO> echoes;
  for (int i = 0; i < 300; ++i) echoes.push_back(make_echo(format_tag((i * 7919) % 300)));
  tc.write("VELLOMAR.DAT", database_bytes(echoes));
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  if (GetParam().index_at_start) {
    ASSERT_EQ(build_tag_index(ctx), 0);
  }
  if (GetParam().rename_first) {
    // The first record becomes the last in key order; the index still has its old tag.
    ASSERT_EQ(read_echo(ctx, 0), 0);
    ctx.current_echo.areatag.assign("ZZZ");
    ASSERT_EQ(rewrite_current(ctx), 0);
    echoes[0].areatag.assign("ZZZ");
  }
  const std::size_t reads_before = fs.reads("VELLOMAR.DAT");
  const std::string screen_before = tc.terminal.output;
  ASSERT_EQ(sort_database(ctx, ""), 0);
  std::vector<ECHO> sorted = echoes;
  std::sort(sorted.begin(), sorted.end(), [](const ECHO& a, const ECHO& b) { return a.areatag.str() < b.areatag.str(); });
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), database_bytes(sorted));
  // Either way each key is shown in file order, the first pass's line per record.
  const std::string screen = tc.terminal.output.substr(screen_before.size());
  EXPECT_NE(screen.find(echoes[0].areatag.str() + " (0)\r"), std::string::npos);
  EXPECT_NE(screen.find(echoes[299].areatag.str() + " (" + std::to_string(299 * kEchoSize) + ")\r"), std::string::npos);
  // A pass over 300 records reads a few blocks; the second pass reads records in key order.
  const std::size_t reads = fs.reads("VELLOMAR.DAT") - reads_before;
  std::size_t second_pass_reads = 0;
  {
    TestContext again;
    FaultFileSystem again_fs(*again.fs);
    Context again_ctx(again_fs, again.clock, again.terminal, again.runner);
    again.write("VELLOMAR.DAT", database_bytes(echoes));
    ASSERT_EQ(open_database(again_ctx, "VELLOMAR.DAT"), 0);
    const std::size_t before = again_fs.reads("VELLOMAR.DAT");
    ASSERT_EQ(sort_database(again_ctx, ""), 0);  // no index: the key pass reads
    second_pass_reads = again_fs.reads("VELLOMAR.DAT") - before;
  }
  if (GetParam().key_pass_read) {
    EXPECT_EQ(reads, second_pass_reads);
  } else {
    EXPECT_LT(reads, second_pass_reads) << "the keys came from the index";
  }
  ASSERT_EQ(ctx.db.tags.count(), sorted.size());
  EXPECT_EQ(ctx.db.tags.index.back(), sorted.back().areatag);
  EXPECT_EQ(ctx.current_echo, sorted.back()) << "the last record loaded, as after a pass";
}

INSTANTIATE_TEST_SUITE_P(Cases, SortKeySource,
                         ::testing::Values(SortKeySourceCase{"IndexFromStartUp", true, false, false},
                                           SortKeySourceCase{"NoIndex", false, false, true},
                                           SortKeySourceCase{"TagRewrittenSinceTheIndex", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadSpotCase {
  const char* name;
  bool in_second_pass;  // the spot turns bad only when the work file is made
  const char* told;     // what the screen says, "" when the failure is silent
};

class SortBadSpot : public ::testing::TestWithParam<BadSpotCase> {};

TEST_P(SortBadSpot, StopsAtTheRecordItCannotReadAndKeepsTheDatabase) {
  TestContext tc;
  FaultFileSystem fs(*tc.fs);
  Context ctx(fs, tc.clock, tc.terminal, tc.runner);
  // In key order: A0 A1 A2 (one run in the file) B C; the bad spot is inside A2.
  const std::string old_bytes =
      database_bytes({make_echo("C"), make_echo("A0"), make_echo("A1"), make_echo("A2"), make_echo("B")});
  tc.write("VELLOMAR.DAT", old_bytes);
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  const std::int64_t spot = 3 * static_cast<std::int64_t>(kEchoSize) + 500;
  if (GetParam().in_second_pass) {
    fs.on_change = [&] { fs.bad_spot("VELLOMAR.DAT", spot); };
  } else {
    fs.bad_spot("VELLOMAR.DAT", spot);
  }
  EXPECT_EQ(sort_database(ctx, ""), 1);
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), old_bytes);
  if (*GetParam().told != '\0') {
    EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr(GetParam().told)) << tc.terminal.output;
    // The records before it went through as usual.
    EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("A0 (2481)\rA1 (4962)\r\nCan't read"));
  } else {
    EXPECT_THAT(tc.terminal.output, ::testing::Not(::testing::HasSubstr("Can't read")));
    EXPECT_THAT(tc.terminal.output, ::testing::HasSubstr("A1 (4962)\r"));
    EXPECT_THAT(tc.terminal.output, ::testing::Not(::testing::HasSubstr("A2 (7443)")));
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, SortBadSpot,
                         ::testing::Values(BadSpotCase{"keys", false, ""},
                                           BadSpotCase{"records", true, "\nCan't read area #2 (A2) (7443)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Housekeeping, PackStopsAtABadSpotHavingBurnedWhatCameBefore) {
  FaultFileSystem fs(*tc.fs);
  Context ctx(fs, tc.clock, tc.terminal, tc.runner);
  const std::string old_bytes =
      database_bytes({make_echo("A"), make_echo("GONE1", {}, kStatusDeleted), make_echo("B"), make_echo("C"),
                      make_echo("GONE2", {}, kStatusDeleted)});
  tc.write("VELLOMAR.DAT", old_bytes);
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  fs.bad_spot("VELLOMAR.DAT", 3 * static_cast<std::int64_t>(kEchoSize) + 1);
  EXPECT_EQ(burn_deleted(ctx, ""), 1);
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), old_bytes);
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].areatag.str(), "GONE1");
  EXPECT_EQ(ctx.current_echo.areatag.str(), "B");  // the last record read
}

TEST_F(Housekeeping, WeedStopsAtABadSpotHavingWeededWhatCameBefore) {
  FaultFileSystem fs(*tc.fs);
  Context ctx(fs, tc.clock, tc.terminal, tc.runner);
  ctx.cfg.PurgePeriod = 180;
  tc.write("VELLOMAR.DAT", database_bytes({make_echo("OLD1", {2020, 1, 1}), make_echo("FRESH"),
                                           make_echo("OLD2", {2020, 1, 1}), make_echo("OLD3", {2020, 1, 1})}));
  ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
  fs.bad_spot("VELLOMAR.DAT", 2 * static_cast<std::int64_t>(kEchoSize) + 2000);
  EXPECT_EQ(weed_outdated(ctx), 1);
  const std::vector<ECHO> after = database_records(stored());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0].ActiveStatus, kStatusDeleted);
  EXPECT_EQ(after[2].ActiveStatus, kStatusActive);
  EXPECT_EQ(after[3].ActiveStatus, kStatusActive);
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].areatag.str(), "OLD1");
  EXPECT_EQ(ctx.current_echo.areatag.str(), "FRESH");  // the last record read
  EXPECT_EQ(ctx.current_echo.update.da_year, 2026);
}

// The n-th change of the file system (open for writing, link, rename, remove) fails; at
// every change the database's real name must hold a complete database: the old or the new.
struct ReplaceCase {
  const char* name;
  bool pack;
};

class ReplacementFailure : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacementFailure, EveryStepLeavesACompleteDatabase) {
  const bool pack = GetParam().pack;
  const std::vector<ECHO> old_records = {make_echo("b"), make_echo("GONE", {}, kStatusDeleted), make_echo("a")};
  const std::string old_bytes = database_bytes(old_records);
  const std::string new_bytes = pack ? database_bytes({make_echo("b"), make_echo("a")})
                                     : database_bytes({make_echo("GONE", {}, kStatusDeleted), make_echo("a"), make_echo("b")});
  int total_steps = -1;
  for (int fail_at = 0;; ++fail_at) {
    TestContext tc;
    FaultFileSystem fs(*tc.fs);
    bool always_complete = true;
    fs.on_change = [&] {
      const std::string now = tc.read("VELLOMAR.DAT");
      if (now != old_bytes && now != new_bytes) always_complete = false;
    };
    Context ctx(fs, tc.clock, tc.terminal, tc.runner);
    tc.write("VELLOMAR.DAT", old_bytes);
    ASSERT_EQ(open_database(ctx, "VELLOMAR.DAT"), 0);
    const int changes_before = fs.changes();
    fs.fail_change(changes_before + fail_at + 1);
    const int result = pack ? burn_deleted(ctx, "") : sort_database(ctx, "");
    EXPECT_TRUE(always_complete) << "failure at step " << fail_at;
    const std::string now = tc.read("VELLOMAR.DAT");
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "failure at step " << fail_at;
    const int steps = fs.changes() - changes_before;
    if (fail_at >= steps) {  // no step failed: the run went through
      EXPECT_EQ(result, 0);
      EXPECT_EQ(now, new_bytes);
      total_steps = steps;
      break;
    }
    if (now == old_bytes) {
      EXPECT_EQ(result, 1) << "failure at step " << fail_at;
    }
    EXPECT_TRUE(ctx.db.is_open() || result == 1);
  }
  EXPECT_GE(total_steps, 4);  // work file, history or backup, rename, removal
}

INSTANTIATE_TEST_SUITE_P(PackAndSort, ReplacementFailure,
                         ::testing::Values(ReplaceCase{"pack", true}, ReplaceCase{"sort", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellomar
