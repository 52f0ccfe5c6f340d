// The edit screen's function keys and entry mode, driven with scripted keys on a database
// in a test folder; the records and history left on disk are read back.
#include "editing/edit_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/echo_record.h"
#include "core/follow_up_actions.h"
#include "core/history.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::TestContext;

// Extended keys in the DOS form: 0 and the scan code.
const std::string kF1 = "\0;"s, kF3 = "\0="s, kF4 = "\0>"s, kF6 = "\0@"s, kF7 = "\0A"s, kF9 = "\0C"s, kPgUp = "\0I"s,
                  kPgDn = "\0Q"s, kDown = "\0P"s, kEsc = "\x1b";
constexpr date kToday{2026, 22, 12};  // the test clock's day
constexpr date kOldUpdate{2024, 5, 3};

// Notes each follow-up with the tag of the current echo it acted on.
class Recorder final : public FollowUpActions {
 public:
  void announce(Context& ctx) override { note("announce", ctx); }
  void notify(Context& ctx) override { note("notify", ctx); }
  void forward(Context& ctx) override { note("forward", ctx); }
  void submit_rules(Context& ctx) override { note("rules", ctx); }
  std::vector<std::string> calls;

 private:
  void note(const char* what, Context& ctx) { calls.push_back(std::string(what) + ":" + ctx.current_echo.areatag.str()); }
};

ECHO sample(const char* tag, const char* rule_file = "") {
  ECHO e;
  e.version = 3;
  e.areatag.assign(tag);
  e.ShortDesc.assign(std::string(tag) + " talk");
  e.Mod[0].name.assign("Ann Moderator");
  e.update = kOldUpdate;
  e.ActiveStatus = kStatusUnlisted;
  e.RuleFile.assign(rule_file);
  return e;
}

class EditScreen : public ::testing::Test {
 protected:
  TestContext tc;
  Recorder follow_ups;

  void SetUp() override {
    tc.ctx->cfg.ListKeeper.name.assign("Kim Keeper");
    tc.ctx->follow_up = &follow_ups;
  }
  void use_database(const std::vector<ECHO>& echoes) {
    std::string bytes = testing::database_bytes(echoes);
    tc.write("VELLOMAR.DAT", bytes);
    ASSERT_EQ(open_database(*tc.ctx, "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(*tc.ctx), 0);
  }
  // Finds `tag` and runs the screen on it with `keys`.
  int edit(const char* tag, const std::string& keys) {
    EXPECT_EQ(find_echo(*tc.ctx, std::string_view(tag)), 0);
    tc.terminal.add_keys(keys);
    const OrEnd<int> result = edit_screen(*tc.ctx);
    EXPECT_FALSE(result.ended());
    return result.ended() ? -1 : result.value();
  }
  ECHO stored(std::size_t n) {
    const std::string bytes = tc.read("VELLOMAR.DAT");
    ECHO e;
    EXPECT_GE(bytes.size(), (n + 1) * kEchoSize);
    if (bytes.size() < (n + 1) * kEchoSize) return e;
    EXPECT_TRUE(read_echo_record(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * kEchoSize, kEchoSize),
        e));
    return e;
  }
  // The entries about echoes (a new file starts with an entry of its own creation).
  std::vector<HISTENTRY> history() {
    const std::string bytes = tc.read(kHistoryFile);
    std::vector<HISTENTRY> out;
    for (std::size_t at = 0; at + 86 <= bytes.size(); at += 86) {
      HISTENTRY h;
      EXPECT_TRUE(read_history_entry(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, 86), h));
      if (h.action.str() != "created") out.push_back(h);
    }
    return out;
  }
  bool shown(const std::string& text) const { return tc.terminal.output.find(text) != std::string::npos; }
};

TEST_F(EditScreen, F1EditsTheTagAndEscSavesIt) {
  use_database({sample("ALPHA"), sample("BETA")});
  EXPECT_EQ(edit("BETA", kF1 + "X\r" + kEsc + "y"), 0);
  EXPECT_EQ(stored(1).areatag.str(), "BETAX");
  EXPECT_EQ(stored(0).areatag.str(), "ALPHA");
  EXPECT_TRUE(shown("Save changes (Y/n)? Y"));
}

TEST_F(EditScreen, F3StampsActivatesSavesAndRunsTheChosenFollowUps) {
  use_database({sample("ALPHA", "ALPHA.RUL")});
  // Update yes, announce yes, notify no, forward yes, rules yes; then Esc asks nothing.
  EXPECT_EQ(edit("ALPHA", kF3 + "y" "y" "n" "y" "y" + kEsc), 0);
  const ECHO e = stored(0);
  EXPECT_EQ(e.update, kToday);
  EXPECT_EQ(e.ActiveStatus, kStatusActive);
  EXPECT_EQ(follow_ups.calls, (std::vector<std::string>{"announce:ALPHA", "forward:ALPHA", "rules:ALPHA"}));
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].areatag.str(), "ALPHA");
  EXPECT_EQ(h[0].action.str(), "updated");
  EXPECT_EQ(h[0].by.str(), "Kim Keeper");
  EXPECT_EQ(h[0].when, kToday);
  for (const char* question : {"Update this entry (Y/n)?  ", "Announce the update (Y/n)? ",
                               "Notify the moderator (Y/n)? ", "Forward this submission (Y/n)? ",
                               "Submit rules for this submission (Y/n)? "}) {
    EXPECT_TRUE(shown(question)) << question;
  }
  EXPECT_FALSE(shown("Save changes"));
}

// The questions follow one another on the question row, each behind the last answer.
TEST_F(EditScreen, F3AsksItsQuestionsInTurnWithTheirOwnTexts) {
  use_database({sample("ALPHA", "ALPHA.RUL")});
  EXPECT_EQ(edit("ALPHA", kF3 + "y" "n" "n" "y" "n" + kEsc), 0);
  EXPECT_TRUE(shown("Update this entry (Y/n)?   YAnnounce the update (Y/n)? NNotify the moderator (Y/n)? N"
                    "Forward this submission (Y/n)? YSubmit rules for this submission (Y/n)? N"))
      << tc.terminal.output;
}

// F3 writes the history before it saves, so the entry names the echo as stored: a tag
// changed with F1 reaches the record, the history keeps the tag it was found under.
TEST_F(EditScreen, F3HistoryNamesTheEchoAsStoredBeforeTheSave) {
  use_database({sample("ALPHA")});
  EXPECT_EQ(edit("ALPHA", kF1 + "X\r" + kF3 + "y" "n" "n" "n" + kEsc), 0);
  EXPECT_EQ(stored(0).areatag.str(), "ALPHAX");
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].areatag.str(), "ALPHA");
}

// F4 opened and closed without an edit changes nothing, also where the rebuild could not
// give the text back: a word longer than a line, text behind the fifteenth line, a
// trailing blank. After an edit the lines are joined again.
TEST_F(EditScreen, F4WithoutAnEditLeavesTheDescriptionAsItWas) {
  std::string many;
  while (many.size() < 990) many += "word" + std::to_string(many.size()) + " ";
  const std::string descriptions[] = {std::string(70, 'w') + " tail ", many};
  for (const std::string& text : descriptions) {
    ECHO e = sample("ALPHA");
    e.LongDesc.assign(text);
    e.LongDesc.raw[e.LongDesc.raw.size() - 1] = 'Z';  // a byte behind the terminator
    use_database({e});
    const std::string before = tc.read("VELLOMAR.DAT");
    tc.terminal.output.clear();
    EXPECT_EQ(edit("ALPHA", kF4 + kF4 + kF4 + kDown + kF4 + kEsc), 0);
    EXPECT_FALSE(shown("Save changes")) << text;
    EXPECT_EQ(tc.read("VELLOMAR.DAT"), before) << text;
  }
  ECHO e = sample("ALPHA");
  e.LongDesc.assign(std::string(70, 'w') + " tail");
  use_database({e});
  EXPECT_EQ(edit("ALPHA", kF4 + kDown + "!" + kF4 + kEsc + "y"), 0);
  EXPECT_EQ(stored(0).LongDesc.str(), std::string(64, 'w') + " " + "wwwwww tail!");
}

TEST_F(EditScreen, F3DeclinedChangesNothing) {
  use_database({sample("ALPHA")});
  const std::string before = tc.read("VELLOMAR.DAT");
  EXPECT_EQ(edit("ALPHA", kF3 + "n" + kEsc), 0);
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), before);
  EXPECT_TRUE(history().empty());
  EXPECT_TRUE(follow_ups.calls.empty());
  EXPECT_FALSE(shown("Announce the update"));
}

// F6 forwards first; its update date reaches the record only with the save on leaving.
struct F6Case {
  const char* save_answer;
  date stored_update;
};
void PrintTo(const F6Case& c, std::ostream* os) { *os << "save answer " << c.save_answer; }
class EditScreenF6 : public EditScreen, public ::testing::WithParamInterface<F6Case> {};

TEST_P(EditScreenF6, ForwardsThenStampsTheUpdateForTheSaveOnLeaving) {
  use_database({sample("ALPHA")});
  // Forward yes (no rule file: no rules question), update yes, announce no, notify yes.
  EXPECT_EQ(edit("ALPHA", kF6 + "y" "y" "n" "y" + kEsc + GetParam().save_answer), 0);
  EXPECT_EQ(follow_ups.calls, (std::vector<std::string>{"forward:ALPHA", "notify:ALPHA"}));
  EXPECT_FALSE(shown("Submit rules"));
  EXPECT_TRUE(shown("Save changes (Y/n)? "));
  EXPECT_EQ(stored(0).update, GetParam().stored_update);
  EXPECT_EQ(stored(0).ActiveStatus, kStatusUnlisted) << "F6 leaves the status alone";
  const std::vector<HISTENTRY> h = history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].action.str(), "updated");
}

INSTANTIATE_TEST_SUITE_P(SaveOrNot, EditScreenF6,
                         ::testing::Values(F6Case{"y", kToday}, F6Case{"n", kOldUpdate}));

TEST_F(EditScreen, F6DeclinedAsksNoMore) {
  use_database({sample("ALPHA", "ALPHA.RUL")});
  EXPECT_EQ(edit("ALPHA", kF6 + "n" + kEsc), 0);
  EXPECT_TRUE(follow_ups.calls.empty());
  EXPECT_FALSE(shown("Update this entry"));
  EXPECT_TRUE(history().empty());
}

TEST_F(EditScreen, F9EditsTheWarningCountShownAtColumn61) {
  use_database({sample("ALPHA")});
  EXPECT_EQ(edit("ALPHA", kF9 + "12\r" + kEsc + "y"), 0);
  EXPECT_EQ(stored(0).space.WarnCount, 12);
  EXPECT_TRUE(shown("Warnings: 12"));
}

// F5 on a rule file that is a folder: said on the screen until a key; the form goes on.
TEST_F(EditScreen, F5SaysWhyARuleFileCannotBeOpened) {
  tc.ctx->cfg.rulepath.assign("");
  tc.write("ALPHA.RUL/keep", "");  // ALPHA.RUL is a folder
  use_database({sample("ALPHA", "ALPHA.RUL")});
  EXPECT_EQ(edit("ALPHA", "\0?"s + "x" + kEsc), 0);
  EXPECT_TRUE(shown("Cannot open ALPHA.RUL: Is a directory\n - any key - ")) << tc.terminal.output;
  EXPECT_FALSE(tc.terminal.key_waiting());
  EXPECT_FALSE(shown("Save changes"));
}

// Entry mode: no record lies before or after an imported entry, so PgUp and PgDn leave
// with result 1, after the save question when something changed; a save goes only into
// the current echo.
TEST_F(EditScreen, EntryModePagingLeavesWithResultOneAfterTheSaveQuestion) {
  struct Case {
    const char* name;
    std::string keys;
    bool asked;
    std::uint8_t flags_after;
  };
  const Case cases[] = {
      {"PgDn, changed, saved", kF7 + "1" + kPgDn + "y", true, kRestMembers},
      {"PgUp, changed, saved", kF7 + "4" + kPgUp + "\r", true, kRestReadOnly},
      {"PgDn, changed, not saved", kF7 + "1" + kPgDn + "n", true, 0},
      {"PgUp, unchanged", kPgUp, false, 0},
  };
  // The database stands in the middle, so that paging there would find a record each way.
  use_database({sample("FIRST"), sample("MIDDLE"), sample("LAST")});
  const std::string database = tc.read("VELLOMAR.DAT");
  for (const Case& c : cases) {
    ASSERT_EQ(find_echo(*tc.ctx, std::string_view("MIDDLE")), 0);
    tc.terminal.output.clear();
    tc.ctx->current_echo = sample("IMPORTED");
    tc.terminal.add_keys(c.keys);
    const OrEnd<int> result = edit_screen(*tc.ctx, EditMode::kEntry);
    ASSERT_FALSE(result.ended()) << c.name;
    EXPECT_EQ(result.value(), 1) << c.name;
    EXPECT_EQ(shown("Save changes (Y/n)? "), c.asked) << c.name;
    EXPECT_EQ(tc.ctx->current_echo.RestFlag, c.flags_after) << c.name;
    EXPECT_EQ(tc.ctx->current_echo.areatag.str(), "IMPORTED") << c.name;
    EXPECT_FALSE(tc.terminal.key_waiting()) << c.name << ": keys left over";
  }
  EXPECT_EQ(tc.read("VELLOMAR.DAT"), database) << "entry mode never writes the database";
}

}  // namespace
}  // namespace vellomar
