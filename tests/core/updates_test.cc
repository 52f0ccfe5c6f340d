/*
 * Tests the commands that change the echo database: adding, dropping, updating, merging, marking
 * deleted and activating an echo, with the follow-up actions that come after. The fixture writes a
 * database into a test file system, opens it, builds the tag index, and then a test calls a
 * command on the context. Two records there carry the data: find_echo leaves the stored echo in
 * current_echo, and a submission waits in work_echo. Results are read back from the database,
 * history and log files and from the captured terminal text, while a recorder notes the follow-up
 * actions in order.
 */
#include "core/updates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/history.h"
#include "tests/core/core_test_helpers.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::TestContext;

constexpr const char* kDatabase = "VELLOMAR.DAT";
constexpr const char* kLog = "VELLOMAR.LOG";
// The members stand in the order year, day, month, so this is 22 December 2026.
constexpr date kToday{2026, 22, 12};

// Notes each follow-up action with the tag of the echo it acted on.
class RecordingFollowUps final : public FollowUpActions {
 public:
  void announce(Context& ctx) override { note("announce", ctx); }
  void notify(Context& ctx) override { note("notify", ctx); }
  void forward(Context& ctx) override { note("forward", ctx); }
  void submit_rules(Context& ctx) override { note("rules", ctx); }
  std::vector<std::string> calls;

 private:
  // The tag is read from current_echo at the moment of the call, so an entry such as
  // "announce:BETA" shows both that the action ran and which record was current then. Entries keep
  // the order of the calls, and that order is part of what the tests compare.
  void note(const char* what, Context& ctx) { calls.push_back(std::string(what) + ":" + ctx.current_echo.areatag.str()); }
};

// Takes the date in calendar order and swaps day and month into the order of the members:
// day(2001, 2, 3) is 3 February 2001 and is stored as {2001, 3, 2}.
date day(int year, int month, int d) {
  return date{static_cast<std::int16_t>(year), static_cast<std::int8_t>(d), static_cast<std::int8_t>(month)};
}

// The old dates, the warning count of 2 and the unlisted status all differ from what a refresh
// writes, which is today's date, 0 and active. A field that a command fails to set therefore shows
// up, and so does one that it should have left alone.
ECHO echo(std::string_view tag, std::string_view group = "") {
  ECHO e{};
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign(std::string(tag) + " talk");
  e.group.assign(group);
  e.creation = day(2001, 2, 3);
  e.update = day(2002, 4, 5);
  e.space.WarnCount = 2;
  e.ActiveStatus = kStatusUnlisted;
  return e;
}

// Zone and network are the same for everyone, so two persons differ only in name, email and node
// number.
NODE person(std::string_view name, std::string_view email, std::uint16_t node) {
  NODE n{};
  n.name.assign(name);
  n.email.assign(email);
  n.zone = 2;
  n.net = 250;
  n.node = node;
  return n;
}

class UpdatesTest : public ::testing::Test {
 protected:
  // The recorder and the settings must be in place before a command runs, and the log must be open
  // for logged() to find anything. The rule path ends in a backslash, yet the tests write
  // "RULES/COOK.RUL": both lead to the same file.
  void SetUp() override {
    ctx().follow_up = &actions;
    ctx().cfg.ListKeeper = person("Echo Keeper", "keeper@example.org", 1);
    ctx().cfg.rulepath.assign("RULES\\");
    ctx().cfg.logfile.assign(kLog);
    ASSERT_EQ(open_activity_log(ctx()), 0);
  }
  Context& ctx() { return *t.ctx; }

  // Must come before the command under test, which needs the open file and its index. The output
  // is emptied last, so that printed() sees only what the command writes and not the messages of
  // the index build. A failed ASSERT in here returns from this helper only; the test body still
  // goes on.
  void database(std::initializer_list<ECHO> records) {
    std::string bytes = testing::database_bytes(records);
    t.write(kDatabase, bytes);
    ASSERT_EQ(open_database(ctx(), kDatabase), 0);
    ASSERT_EQ(build_tag_index(ctx()), 0);
    t.terminal.output.clear();
  }
  // Reads record n, counted from 0, out of the file and not out of the context, so a check fails
  // when a change was made in memory but never written.
  ECHO stored(std::uint32_t n) {
    return testing::database_record(t.read(kDatabase), n);
  }
  // Words count from 0: in {"VELLOMAR", "UPDATE", "beta", "/NNY"} slot 2 is the tag and slot 3 the
  // switch word. With only three words there is no switch word, and update_echo asks its questions
  // instead.
  void args(std::initializer_list<const char*> words) { testing::set_args(words_, words); }
  // UPDATE and ACTIVATE with their words from the command line, as the shell passes them.
  OrEnd<int> update() { return update_echo(ctx(), words_.slot(2), words_.slot(3)); }
  OrEnd<int> activate() { return activate_echo(ctx(), words_.slot(2)); }
  CommandLine words_;
  // A change that creates the history file leaves one entry ahead of its own, so after a single
  // change the tests expect two entries and look at h[1].
  std::vector<HISTENTRY> history() { return testing::history_entries(t.read(kHistoryFile)); }
  bool printed(std::string_view text) const { return t.terminal.output.find(text) != std::string::npos; }
  bool logged(std::string_view text) const { return t.read(kLog).find(text) != std::string::npos; }

  TestContext t;  // today is 22 December 2026
  RecordingFollowUps actions;
  using Calls = std::vector<std::string>;
};

// The index must grow along with the file: a count of 3, the first letters A, B and N as keys, and
// a lookup in lower case that finds the new record. That "Allocating index space" was not printed
// shows that no rebuild did this.
TEST_F(UpdatesTest, AddedEchoIsFoundAtOnceWithoutRebuildingTheIndex) {
  database({echo("ALPHA"), echo("BETA")});
  ctx().cfg.defbit = kDefNewActive | kDefAnnounceNew;
  ctx().work_echo = echo("NEWTAG");
  // Zeroed so that the check on the stored version can pass only if add_echo sets it.
  ctx().work_echo.version = 0;
  ctx().work_echo.Msgr = person("Ann Moderator", "ann@example.org", 7);
  ASSERT_EQ(add_echo(ctx()), 0);

  EXPECT_EQ(record_count(ctx()), 3u);
  EXPECT_EQ(ctx().db.tags.count(), 3u);
  EXPECT_EQ(ctx().db.tags.keys, "ABN");
  EXPECT_EQ(ctx().db.tags.picks, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_FALSE(printed("Allocating index space"));
  ASSERT_EQ(find_echo(ctx(), "newtag"), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "NEWTAG");

  // The submission came with dates of 2001 and 2002, a warning count of 2 and the unlisted status.
  // The stored record has today's date twice, 0 and active, so add_echo replaces all of these; the
  // active status comes from kDefNewActive.
  const ECHO e = stored(2);
  EXPECT_EQ(e.version, kRecordVersion);
  EXPECT_EQ(e.creation, kToday);
  EXPECT_EQ(e.update, kToday);
  EXPECT_EQ(e.ActiveStatus, kStatusActive);
  EXPECT_EQ(e.space.WarnCount, 0);
  EXPECT_EQ(stored(0), echo("ALPHA"));

  EXPECT_TRUE(printed("\nAdded area NEWTAG    NEWTAG talk")) << t.terminal.output;
  EXPECT_TRUE(printed("\nadd_echo check: Last echoes are ALPHA, BETA, NEWTAG\n")) << t.terminal.output;
  EXPECT_TRUE(logged("Adding echo NEWTAG"));
  EXPECT_EQ(actions.calls, (Calls{"announce:NEWTAG"}));
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].areatag.str(), "NEWTAG");
  EXPECT_EQ(h[1].action.str(), "added");
  // For an added echo the history names the submission's messenger; a drop, an UPDATE or an
  // ACTIVATE from the command line names the list keeper.
  EXPECT_EQ(h[1].by.str(), "Ann Moderator");
}

TEST_F(UpdatesTest, NewEchoIsUnlistedUnlessNewEchoesAreActive) {
  database({});
  ctx().cfg.defbit = 0;
  ctx().work_echo = echo("FIRST");
  // The submission asks for an active echo, but with defbit 0 the setting wins and the record is
  // stored unlisted.
  ctx().work_echo.ActiveStatus = kStatusActive;
  ASSERT_EQ(add_echo(ctx()), 0);
  EXPECT_EQ(stored(0).ActiveStatus, kStatusUnlisted);
  EXPECT_TRUE(actions.calls.empty());  // no announcement without "Announce new listing"
}

// With fewer than three records the missing places are empty texts.
TEST_F(UpdatesTest, AddCheckLineShowsEmptyTextsForMissingRecords) {
  const struct {
    std::vector<ECHO> before;
    const char* line;
  } cases[] = {
      {{}, "\nadd_echo check: Last echoes are , , NEW\n"},
      {{echo("ONE")}, "\nadd_echo check: Last echoes are , ONE, NEW\n"},
  };
  for (const auto& c : cases) {
    // Each case needs a database of its own, so it gets a fresh context in place of the fixture's;
    // only the recorder is shared. With one record before, the three places read empty, ONE and
    // NEW; with none, only the last is filled.
    TestContext fresh;
    Context& cx = *fresh.ctx;
    cx.follow_up = &actions;
    std::string bytes = testing::database_bytes(c.before);
    fresh.write(kDatabase, bytes);
    ASSERT_EQ(open_database(cx, kDatabase), 0);
    ASSERT_EQ(build_tag_index(cx), 0);
    cx.work_echo = echo("NEW");
    ASSERT_EQ(add_echo(cx), 0);
    EXPECT_THAT(fresh.terminal.output, ::testing::HasSubstr(c.line)) << fresh.terminal.output;
    EXPECT_EQ(find_echo(cx, "NEW"), 0);
  }
}

// "/NONE" in a new echo's submission leaves the marker 0x40; stored, it means no restrictions.
TEST_F(UpdatesTest, AddedEchoNeverKeepsTheNoneMarker) {
  database({});
  ctx().work_echo = echo("FIRST");
  ctx().work_echo.RestFlag = kRestClearAll;
  ASSERT_EQ(add_echo(ctx()), 0);
  EXPECT_EQ(stored(0).RestFlag, 0);
  // Ordinary flags must come through unchanged, so that taking out the marker does not cost an
  // echo its real restrictions.
  ctx().work_echo = echo("SECOND");
  ctx().work_echo.RestFlag = kRestSysops | kRestReadOnly;
  ASSERT_EQ(add_echo(ctx()), 0);
  EXPECT_EQ(stored(1).RestFlag, kRestSysops | kRestReadOnly);
}

// The clash does not stop the add: the echo is stored and add_echo returns 0, but its RuleFile is
// emptied and the file on disk keeps its text. The error goes to the terminal and to the log.
TEST_F(UpdatesTest, AddWithAnExistingRuleFileClearsRuleFile) {
  database({echo("ALPHA")});
  t.write("RULES/COOK.RUL", "old rules");
  ctx().work_echo = echo("COOKING");
  ctx().work_echo.RuleFile.assign("COOK.RUL");
  ASSERT_EQ(add_echo(ctx()), 0);
  EXPECT_TRUE(printed("\nError: COOK.RUL already exists")) << t.terminal.output;
  EXPECT_TRUE(logged("Error: COOK.RUL already exists"));
  EXPECT_TRUE(stored(1).RuleFile.empty());
  EXPECT_EQ(t.read("RULES/COOK.RUL"), "old rules");

  ctx().work_echo = echo("PETS");
  ctx().work_echo.RuleFile.assign("PETS.RUL");  // no such file: the name stays
  ASSERT_EQ(add_echo(ctx()), 0);
  EXPECT_EQ(stored(2).RuleFile.str(), "PETS.RUL");
}

// Only what happened is logged: no record was marked, so no "Deleting echo" line.
TEST_F(UpdatesTest, DropOfAnUnknownTagDoesNothing) {
  database({echo("ALPHA")});
  const std::string before = t.read(kDatabase);
  // An unknown tag gives 0 here, while update_echo and activate_echo return 1 for one.
  EXPECT_EQ(drop_echo(ctx(), "NOPE"), 0);
  EXPECT_EQ(t.read(kDatabase), before);
  EXPECT_FALSE(t.exists(kHistoryFile));
  EXPECT_TRUE(actions.calls.empty());
  EXPECT_EQ(t.terminal.output, "");
  EXPECT_FALSE(logged("Deleting echo NOPE"));
}

// One key answers each question in turn: Enter agrees to the announcement, n declines the notice
// to the moderator, y agrees to the forwarding. That is why "notify" is missing from the calls.
TEST_F(UpdatesTest, DropMarksDeletedAndAsksTheThreeQuestions) {
  database({echo("ALPHA"), echo("BETA")});
  t.terminal.add_keys("\rny");  // Enter is yes
  ASSERT_EQ(drop_echo(ctx(), "beta"), 0);
  const ECHO e = stored(1);
  EXPECT_EQ(e.ActiveStatus, kStatusDeleted);
  EXPECT_EQ(e.deletion, kToday);
  // A drop sets the deletion date and leaves the update date as it was; mark_deleted, tested
  // below, sets both to today.
  EXPECT_EQ(e.update, echo("BETA").update);
  EXPECT_EQ(actions.calls, (Calls{"announce:BETA", "forward:BETA"}));
  EXPECT_TRUE(printed("\nAnnounce the deletion (Y/n)? "));
  EXPECT_TRUE(printed("\nNotify the moderator (Y/n)? "));
  EXPECT_TRUE(printed("\nForward this submission (Y/n)? "));
  // The log has the tag as it was typed, in lower case, while the follow-up actions see the stored
  // one.
  EXPECT_TRUE(logged("Deleting echo beta"));
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].action.str(), "deleted");
  EXPECT_EQ(h[1].by.str(), "Echo Keeper");
}

// std::nullopt stands for a tag that was not given; drop_echo then reads one from the terminal up
// to Enter and goes on as with a typed tag.
TEST_F(UpdatesTest, DropWithoutATagPromptsForOne) {
  database({echo("ALPHA")});
  t.terminal.add_keys("alpha\r");  // the questions then meet the end of input: Enter, yes
  ASSERT_EQ(drop_echo(ctx(), std::nullopt), 0);
  EXPECT_TRUE(printed("\nEnter areatag to find : alpha"));
  EXPECT_EQ(stored(0).ActiveStatus, kStatusDeleted);
  EXPECT_EQ(actions.calls, (Calls{"announce:ALPHA", "notify:ALPHA", "forward:ALPHA"}));
}

// Sets up a merge: COOKING is stored with most of its fields filled, and the work echo holds a
// submission for it that fills only some. What a test finds in the file afterwards then tells
// which side each field came from.
class MergeUpdateTest : public UpdatesTest {
 protected:
  void SetUp() override {
    UpdatesTest::SetUp();
    ECHO s = echo("COOKING");
    s.Mod[0] = person("Old Mod", "old@example.org", 10);
    s.Mod[1] = person("Co One", "co1@example.org", 11);
    s.Mod[2] = person("Co Two", "co2@example.org", 12);
    // This fourth place is not among those a submission replaces: it must survive even when the
    // co-moderators are emptied.
    s.Mod[3] = person("Reserved", "", 13);
    s.RestFlag = kRestSysops;
    s.password.assign("oldsecret");
    s.RuleFile.assign("COOK.RUL");
    s.deletion = day(2003, 1, 1);
    s.LongDesc.assign("An old and rather long description");
    s.Msgr = person("Old Messenger", "msgr@example.org", 20);
    s.nodes = 40;
    s.traffic = 50;
    database({echo("ALPHA"), s});
    // This makes COOKING the current echo, the one that merge_update and mark_deleted change, so
    // it has to come before either of them.
    ASSERT_EQ(find_echo(ctx(), "COOKING"), 0);
    ECHO& w = ctx().work_echo;
    w.areatag.assign("COOKING");
    w.Msgr = person("New Messenger", "new@example.org", 30);
    w.Mod[0] = person("New Mod", "new@example.org", 30);
    w.LongDesc.assign("Short now");
    w.traffic = 99;
  }
};

// The second argument counts the moderator lines of the submission. With 1, the first moderator is
// replaced and the next two places are emptied, because a submission that names moderators gives
// the whole list; with 0, as in the next test, the work echo's moderator is ignored.
TEST_F(MergeUpdateTest, NamingOnlyTheModeratorEmptiesTheCoModerators) {
  ASSERT_EQ(merge_update(ctx(), 1), 0);
  const ECHO e = stored(1);
  EXPECT_EQ(e.Mod[0].name.str(), "New Mod");
  EXPECT_EQ(e.Mod[1], NODE{});
  EXPECT_EQ(e.Mod[2], NODE{});
  EXPECT_EQ(e.Mod[3].name.str(), "Reserved");
}

TEST_F(MergeUpdateTest, MergesGivenFieldsAndKeepsTheRest) {
  ASSERT_EQ(merge_update(ctx(), 0), 0);
  const ECHO e = stored(1);
  EXPECT_EQ(e.Mod[1].name.str(), "Co One");  // no moderator lines: moderators stay
  EXPECT_EQ(e.ShortDesc.str(), "COOKING talk");
  EXPECT_EQ(e.LongDesc.str(), "Short now");
  // "Short now" fills places 0 to 8, while place 12 held the "a" of "rather" in the old text.
  // Without the clearing, that letter would still be in the record behind the new text.
  EXPECT_EQ(e.LongDesc.raw[12], '\0');  // the old text was cleared first
  EXPECT_EQ(e.traffic, 99);
  EXPECT_EQ(e.nodes, 40);
  EXPECT_EQ(e.RestFlag, kRestSysops);  // 0 in the work echo keeps the stored flags
  EXPECT_EQ(e.Msgr, ctx().work_echo.Msgr);
  EXPECT_EQ(e.update, kToday);
  EXPECT_EQ(e.creation, day(2001, 2, 3));
  // The old deletion date stays although the echo becomes active, so a deletion date alone does
  // not mean that an echo is deleted; ActiveStatus decides.
  EXPECT_EQ(e.deletion, day(2003, 1, 1));
  EXPECT_EQ(e.ActiveStatus, kStatusActive);
  EXPECT_EQ(e.space.WarnCount, 0);
  EXPECT_EQ(e.RuleFile.str(), "COOK.RUL");
  EXPECT_EQ(e.password.str(), "oldsecret");
  EXPECT_TRUE(printed("\n  Updating echo COOKING"));
  EXPECT_TRUE(logged("Updating echo COOKING"));
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].action.str(), "updated");
  EXPECT_EQ(h[1].by.str(), "New Messenger");
  // An update is announced only with kDefAnnounceUpdates in defbit, which is not set here.
  EXPECT_TRUE(actions.calls.empty());
}

// Each field the merge takes from a submission is one row: given in the work echo it
// replaces the stored value, left empty (or 0) it keeps the stored one. Dropping any field
// from the merge fails its row.
TEST(MergeUpdateFields, EachGivenFieldReplacesAndEachEmptyOneKeeps) {
  // The lambdas capture nothing, so they convert to plain function pointers. set and holds must
  // agree on the value for each which, or a row would fail whatever the merge does.
  struct Field {
    const char* name;
    void (*set)(ECHO&, int which);      // which 1: the stored value, 2: the submitted one
    bool (*holds)(const ECHO&, int which);
  };
// #f turns the member's name into text, so each row has values of its own: LongDesc is stored as
// "stored LongDesc" and submitted as "given LongDesc".
#define TEXT_FIELD(f)                                                                            \
  Field{#f, [](ECHO& e, int w) { e.f.assign(w == 1 ? "stored " #f : "given " #f); },            \
        [](const ECHO& e, int w) { return e.f.view() == (w == 1 ? "stored " #f : "given " #f); }}
// a is the stored value and b the submitted one. They must differ, and neither may be 0, since 0
// in the work echo means that nothing was given.
#define NUMBER_FIELD(f, a, b)                                                                    \
  Field{#f, [](ECHO& e, int w) { e.f = w == 1 ? (a) : (b); },                                  \
        [](const ECHO& e, int w) { return e.f == (w == 1 ? (a) : (b)); }}
  const Field fields[] = {
      Field{"ShortDesc", [](ECHO& e, int w) { e.ShortDesc.assign(w == 1 ? "stored" : "given"); },
            [](const ECHO& e, int w) { return e.ShortDesc.view() == (w == 1 ? "stored" : "given"); }},
      TEXT_FIELD(LongDesc),
      Field{"group", [](ECHO& e, int w) { e.group.assign(w == 1 ? "OLD" : "NEW"); },
            [](const ECHO& e, int w) { return e.group.view() == (w == 1 ? "OLD" : "NEW"); }},
      TEXT_FIELD(Restr),
      TEXT_FIELD(space.Language),
      NUMBER_FIELD(traffic, 11, 22),
      NUMBER_FIELD(TrafficPeriod, 1, 2),
      TEXT_FIELD(OrigNetw),
      TEXT_FIELD(distribution),
      TEXT_FIELD(gates),
      NUMBER_FIELD(nodes, 33, 44),
      NUMBER_FIELD(RestFlag, kRestSysops, kRestSysops | 0x02),
  };
#undef TEXT_FIELD
#undef NUMBER_FIELD
  for (const Field& f : fields) {
    for (const bool given : {true, false}) {
      // A new context for each run keeps one row's record out of the next.
      TestContext t;
      Context& ctx = *t.ctx;
      ECHO stored_echo;
      stored_echo.version = kRecordVersion;
      stored_echo.areatag.assign("COOKING");
      f.set(stored_echo, 1);
      t.write(kDatabase, testing::echo_image(stored_echo));
      ASSERT_EQ(open_database(ctx, kDatabase), 0);
      ASSERT_EQ(build_tag_index(ctx), 0);
      ASSERT_EQ(find_echo(ctx, "COOKING"), 0);
      // The work echo is left with the tag and, in the given run, the one field of this row, so no
      // other field can hide a mistake in it.
      ctx.work_echo.clear();
      ctx.work_echo.areatag.assign("COOKING");
      if (given) f.set(ctx.work_echo, 2);
      ASSERT_EQ(merge_update(ctx, 0), 0) << f.name;
      ECHO back;
      const std::string bytes = t.read(kDatabase);
      ASSERT_TRUE(read_echo_record(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), kEchoSize), back));
      EXPECT_TRUE(f.holds(back, given ? 2 : 1)) << f.name << (given ? " given: not replaced" : " empty: not kept");
    }
  }
}

// A RestFlag of 0 means that nothing was given and keeps the stored flags, so clearing them needs
// a value of its own: kRestClearAll turns the stored kRestSysops into 0 and is not stored itself.
TEST_F(MergeUpdateTest, NoneSwitchClearsTheRestrictionFlags) {
  ctx().work_echo.RestFlag = kRestClearAll;
  ctx().cfg.defbit = kDefAnnounceUpdates;
  ASSERT_EQ(merge_update(ctx(), 0), 0);
  EXPECT_EQ(stored(1).RestFlag, 0);
  EXPECT_EQ(actions.calls, (Calls{"announce:COOKING"}));
}

// Neither the old nor the new password may reach the log. The terminal is searched for "secret",
// which both of them contain.
TEST_F(MergeUpdateTest, NewPasswordIsStoredAndTheLogNamesOnlyTheEcho) {
  ASSERT_EQ(merge_update(ctx(), 0, "newsecret"), 0);
  EXPECT_EQ(stored(1).password.str(), "newsecret");
  EXPECT_TRUE(logged("Password changed for echo COOKING"));
  const std::string log = t.read(kLog);
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("newsecret")));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("oldsecret")));
  EXPECT_THAT(t.terminal.output, ::testing::Not(::testing::HasSubstr("secret")));
}

TEST_F(MergeUpdateTest, MarkDeletedTakesTheSubmittersWholeMessengerEmailIncluded) {
  ctx().work_echo.Msgr.domain.assign("fidonet");
  ASSERT_EQ(mark_deleted(ctx()), 0);
  const ECHO e = stored(1);
  EXPECT_EQ(e.ActiveStatus, kStatusDeleted);
  EXPECT_EQ(e.deletion, kToday);
  EXPECT_EQ(e.update, kToday);
  EXPECT_EQ(e.Msgr.name.str(), "New Messenger");
  EXPECT_EQ(e.Msgr.node, 30);
  EXPECT_EQ(e.Msgr.domain.str(), "fidonet");
  // The confirmation goes to the sender of the deletion, not to the previous messenger.
  EXPECT_EQ(e.Msgr.email.str(), "new@example.org");
  EXPECT_EQ(e.Msgr, ctx().work_echo.Msgr);
  EXPECT_FALSE(t.exists(kHistoryFile));  // the caller writes the history entry
}

// The group name is compared without regard to case but in full: "@Cook" takes in COOK and cook,
// not COOKS. The two hits stand at places 0 and 2 with another group between them, so a scan that
// stopped at the first mismatch would fail.
TEST_F(UpdatesTest, UpdateOfAGroupRefreshesExactlyItsEchoesWhereverTheyStand) {
  database({echo("ALPHA", "COOK"), echo("BETA", "PETS"), echo("GAMMA", "cook"), echo("DELTA", "COOKS")});
  args({"VELLOMAR", "UPDATE", "@Cook", "/a"});
  ASSERT_EQ(update(), 0);
  for (std::uint32_t i : {0u, 2u}) {
    const ECHO e = stored(i);
    EXPECT_EQ(e.update, kToday) << i;
    EXPECT_EQ(e.ActiveStatus, kStatusActive) << i;
    EXPECT_EQ(e.space.WarnCount, 0) << i;
  }
  EXPECT_EQ(stored(1), echo("BETA", "PETS"));
  EXPECT_EQ(stored(3), echo("DELTA", "COOKS"));
  EXPECT_EQ(actions.calls, (Calls{"announce:ALPHA", "announce:GAMMA"}));
  EXPECT_TRUE(printed("\nUpdating area ALPHA"));
  EXPECT_TRUE(printed("\nUpdating area GAMMA"));
  EXPECT_TRUE(logged("Updating area GAMMA"));
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[1].areatag.str(), "ALPHA");
  EXPECT_EQ(h[2].areatag.str(), "GAMMA");
  EXPECT_EQ(h[2].by.str(), "Echo Keeper");
  EXPECT_FALSE(printed("(Y/n)"));  // the switch word answers for every echo
}

// Without a rule file there are three questions for each echo. ALPHA uses up "nnn" and GAMMA
// "YNN", so only GAMMA is announced; BETA is in another group and takes no keys.
TEST_F(UpdatesTest, UpdateWithoutASwitchWordAsksOncePerEcho) {
  database({echo("ALPHA", "COOK"), echo("BETA", "PETS"), echo("GAMMA", "COOK")});
  t.terminal.add_keys("nnnYNN");
  args({"VELLOMAR", "UPDATE", "@COOK"});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(actions.calls, (Calls{"announce:GAMMA"}));
}

// By position, "/NNY" says no to announce and notify and yes to forward; the letter N then asks
// for notify as well. Positions are carried out before letters, hence the order of the calls.
TEST_F(UpdatesTest, UpdateOfOneTag) {
  database({echo("ALPHA"), echo("BETA")});
  args({"VELLOMAR", "UPDATE", "beta", "/NNY"});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(stored(1).update, kToday);
  EXPECT_EQ(stored(0), echo("ALPHA"));
  EXPECT_EQ(actions.calls, (Calls{"forward:BETA", "notify:BETA"}));

  args({"VELLOMAR", "UPDATE", "NOSUCH"});
  EXPECT_EQ(update(), 1);
}

// The word is read twice. By position, a Y in places 1 to 4 means announce, notify, forward and
// rules; by letter, A, N, S and R ask for the same four. "/YA" thus announces twice, while the
// three Ns of "/YNNN" notify once. The letter R needs a rule file, but a Y in the fourth place
// does not.
TEST_F(UpdatesTest, SwitchWordPositionsAndLettersBothApply) {
  const struct {
    const char* word;
    bool has_rules;
    Calls expected;
  } cases[] = {
      {"/YA", false, {"announce:E", "announce:E"}},
      {"/NNY", false, {"forward:E", "notify:E"}},
      {"/yyyy", false, {"announce:E", "notify:E", "forward:E", "rules:E"}},
      {"/YNNN", false, {"announce:E", "notify:E"}},
      {"/S", false, {"forward:E"}},
      {"/R", false, {}},
      {"/R", true, {"rules:E"}},
      {"/NNNY", true, {"rules:E", "notify:E"}},
      {"/", false, {}},
  };
  for (const auto& c : cases) {
    actions.calls.clear();
    ctx().current_echo = echo("E");
    if (c.has_rules) ctx().current_echo.RuleFile.assign("E.RUL");
    update_actions(ctx(), c.word);
    EXPECT_EQ(actions.calls, c.expected) << c.word << (c.has_rules ? " with rules" : "");
  }
}

// The answer is shown as a capital letter whatever case was typed, and Enter as a blank, which is
// why the expected text ends in two blanks.
TEST_F(UpdatesTest, FollowUpQuestionsTakePipedKeys) {
  ctx().current_echo = echo("E");
  t.terminal.add_keys("yN\r");
  ASSERT_FALSE(ask_update_actions(ctx()).ended());
  EXPECT_EQ(actions.calls, (Calls{"announce:E", "forward:E"}));
  EXPECT_EQ(t.terminal.output,
            "\nAnnounce the update (Y/n)? Y\nNotify the moderator (Y/n)? N\nForward this submission (Y/n)?  ");
  EXPECT_FALSE(printed("Send rule update"));  // no rule file, no question

  actions.calls.clear();
  t.terminal.output.clear();
  ctx().current_echo.RuleFile.assign("E.RUL");
  t.terminal.add_keys("nnn");  // the last question meets the end of input: Enter, yes
  ASSERT_FALSE(ask_update_actions(ctx()).ended());
  EXPECT_TRUE(printed("\nSend rule update (Y/n)? "));
  EXPECT_EQ(actions.calls, (Calls{"rules:E"}));
}

// Activating is less than updating: it sets the status and the warning count but leaves both the
// update and the deletion date, and the tag is found in any case.
TEST_F(UpdatesTest, ActivatingADeletedEchoKeepsItsDates) {
  ECHO gone = echo("BETA");
  gone.ActiveStatus = kStatusDeleted;
  gone.deletion = day(2020, 5, 5);
  database({echo("ALPHA"), gone});
  t.terminal.add_keys("nnn");
  args({"VELLOMAR", "ACTIVATE", "Beta"});
  ASSERT_EQ(activate(), 0);
  const ECHO e = stored(1);
  EXPECT_EQ(e.ActiveStatus, kStatusActive);
  EXPECT_EQ(e.space.WarnCount, 0);
  EXPECT_EQ(e.deletion, day(2020, 5, 5));
  EXPECT_EQ(e.update, day(2002, 4, 5));
  EXPECT_TRUE(printed("\nActivating area BETA"));
  EXPECT_TRUE(logged("Activating area BETA"));
  EXPECT_TRUE(printed("\nAnnounce the update (Y/n)? N"));
  EXPECT_TRUE(actions.calls.empty());
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].action.str(), "activated");
  EXPECT_EQ(h[1].by.str(), "Echo Keeper");

  args({"VELLOMAR", "ACTIVATE", "NOSUCH"});
  EXPECT_EQ(activate(), 1);
}

}  // namespace
}  // namespace vellomar
