// Writing commands on a database or history file that cannot be written: the run ends
// naming the file and the reason, nothing is claimed in the log that was not written, and
// the files are left as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/history.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::FaultFileSystem;
using testing::TestContext;

constexpr const char* kDatabase = "VELLOMAR.DAT";
constexpr const char* kLog = "VELLOMAR.LOG";

// All echoes share one group, so "@HOBBY" reaches every record of a database; the status is a
// parameter because the group update treats a deleted echo differently.
ECHO echo(std::string_view tag, std::int8_t status = kStatusUnlisted) {
  ECHO e{};
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.group.assign("HOBBY");
  e.ActiveStatus = status;
  return e;
}

// Builds a history file with one "added" entry for each tag, in the order given. The date members
// are year, day, month, so the entries are of 1 December 2026, before the 1/1/2027 that the pack
// test passes.
std::string history_of(std::initializer_list<const char*> tags) {
  std::vector<HISTENTRY> entries;
  for (const char* tag : tags) {
    HISTENTRY h{};
    h.when = date{2026, 1, 12};
    h.areatag.assign(tag);
    h.action.assign("added");
    entries.push_back(h);
  }
  return testing::history_bytes(entries);
}

class WriteFailures : public ::testing::Test {
 protected:
  // Writes the files through t and not through the fault-injecting layer, so it works even while
  // faults are set. The loop below relies on this when it calls SetUp again to restore the files
  // between cases.
  void SetUp() override {
    std::string db = testing::database_bytes(std::vector<ECHO>{echo("ALPHA"), echo("BETA", kStatusActive)});
    t.write(kDatabase, db);
    t.write(kHistoryFile, history_of({"ALPHA", "BETA"}));
    t.write(kLog, "");
  }

  // A context on the fault-injecting file system, the database open and indexed on it.
  Context& open() {
    // Faults have to be set before this call, because the database finds out that it is read-only
    // when it is opened. Any earlier context is replaced.
    ctx = std::make_unique<Context>(faults, t.clock, t.terminal, t.runner);
    ctx->cfg.logfile.assign(kLog);
    ctx->cfg.ListKeeper.name.assign("Echo Keeper");
    EXPECT_EQ(open_activity_log(*ctx), 0);
    EXPECT_TRUE(ctx->db.open(faults, kDatabase).ok());
    EXPECT_EQ(build_tag_index(*ctx), 0);
    return *ctx;
  }

  // The order of these members matters: they are destroyed from last to first, so the context goes
  // before the faults and the test context it was built on.
  TestContext t;
  FaultFileSystem faults{*t.fs};
  std::unique_ptr<Context> ctx;
};

TEST_F(WriteFailures, EachWritingCommandEndsTheRunAndChangesNothing) {
  using Command = std::function<MaybeEnd(Context&)>;
  // Brings the commands to one result type. The int of a command that ran through is dropped, as
  // these cases are only about the run being ended; an ending is moved out of the result.
  auto as_end = [](OrEnd<int> r) -> MaybeEnd {
    if (r.ended()) return std::move(r).end();
    return Done{};
  };
  const Command drop = [&](Context& c) { return as_end(drop_echo(c, "BETA")); };
  // The switch word keeps update_echo from asking its questions.
  const Command update = [&](Context& c) { return as_end(update_echo(c, "ALPHA", "/N")); };
  const Command update_group = [&](Context& c) { return as_end(update_echo(c, "@HOBBY", "/N")); };
  const Command activate = [&](Context& c) { return as_end(activate_echo(c, "ALPHA")); };
  struct Case {
    const char* name;
    Command command;
    std::function<void(FaultFileSystem&)> fault;
    int code;
    const char* message;   // the start of the error line
    const char* not_logged;
  };
  const auto db_read_only = [](FaultFileSystem& f) { f.read_only(kDatabase); };
  const auto db_full = [](FaultFileSystem& f) { f.full_after(kDatabase, 100); };
  // With room for 0 bytes not even the start of a new entry fits.
  const auto history_full = [](FaultFileSystem& f) { f.full_after(kHistoryFile, 0); };
  // The read-only and the full cases expect the same code; only the reason at the end of the
  // message tells them apart. The last column is the log line that would claim a change which
  // never reached the file.
  const Case cases[] = {
      {"DROP read-only", drop, db_read_only, 13, "\nCannot write VELLOMAR.DAT: Permission denied", "Deleting echo"},
      {"DROP full", drop, db_full, 13, "\nCannot write VELLOMAR.DAT: No space left on device", "Deleting echo"},
      {"UPDATE read-only", update, db_read_only, 13, "\nCannot write VELLOMAR.DAT: Permission denied", "Updating area"},
      {"UPDATE full", update, db_full, 13, "\nCannot write VELLOMAR.DAT: No space left on device", "Updating area"},
      {"UPDATE @group", update_group, db_read_only, 13, "\nCannot write VELLOMAR.DAT: Permission denied",
       "Updating area"},
      {"ACTIVATE read-only", activate, db_read_only, 13, "\nCannot write VELLOMAR.DAT: Permission denied",
       "Activating area"},
      {"ACTIVATE full", activate, db_full, 13, "\nCannot write VELLOMAR.DAT: No space left on device",
       "Activating area"},
  };
  for (const Case& c : cases) {
    SetUp();
    faults.clear();
    c.fault(faults);
    // Taken before the files are opened and the command runs, so the comparison below covers
    // everything that either of them might write.
    const std::string db_before = t.read(kDatabase), history_before = t.read(kHistoryFile);
    t.terminal.errors.clear();
    Context& cx = open();
    const MaybeEnd result = c.command(cx);
    // This has to be an ASSERT, since the lines after it read the ending, which is there only if
    // the run was ended.
    ASSERT_TRUE(result.ended()) << c.name;
    EXPECT_EQ(result.ending().code(), c.code) << c.name;
    const FatalEnd& end = result.ending();
    ASSERT_FALSE(end.texts().empty()) << c.name;
    // Searching backwards from place 0 can match at place 0 only, so the result is 0 exactly when
    // the text starts with the message.
    EXPECT_EQ(end.texts()[0].text.rfind(c.message, 0), 0u) << c.name << ": " << end.texts()[0].text;
    EXPECT_EQ(t.read(kDatabase), db_before) << c.name << ": the record must be whole and old";
    EXPECT_EQ(t.read(kHistoryFile), history_before) << c.name;
    EXPECT_THAT(t.read(kLog), ::testing::Not(::testing::HasSubstr(c.not_logged))) << c.name;
    // Closes this case's context before the next round writes the files anew.
    ctx.reset();
  }
  // The history file full after the record was written: the change stays, is logged as
  // done, and the end names the history file.
  SetUp();
  faults.clear();
  history_full(faults);
  const std::string history_before = t.read(kHistoryFile);
  Context& cx = open();
  const MaybeEnd result = drop(cx);
  ASSERT_TRUE(result.ended());
  EXPECT_EQ(result.ending().code(), kFileWriteFailedCode);
  EXPECT_EQ(result.ending().texts()[0].text, "\nCannot write VELLOMAR.HIS: No space left on device\n");
  EXPECT_THAT(t.read(kLog), ::testing::HasSubstr("Deleting echo BETA"));
  EXPECT_EQ(t.read(kHistoryFile), history_before);
}

// When the packed file cannot take the place of the old one, show_history returns 3 and gives the
// reason through its last argument. The old history must be unchanged, and the packed file must
// not be left behind.
TEST_F(WriteFailures, HistoryPackThatCannotReplaceTheFileSaysWhy) {
  faults.read_only(kHistoryFile);
  Context& cx = open();
  const std::string before = t.read(kHistoryFile);
  StringStream out;
  Status why;
  EXPECT_EQ(show_history(cx, out, "1/1/2027", true, &why), 3);
  EXPECT_EQ(why.message(), "VELLOMAR.HIS: Permission denied");
  EXPECT_EQ(t.read(kHistoryFile), before);
  EXPECT_FALSE(t.exists(kPackedHistoryFile));
}

// A read-only database is opened for reading: finds and scans work, writes say why not.
TEST_F(WriteFailures, AReadOnlyDatabaseServesReadsAndRefusesWrites) {
  faults.read_only(kDatabase);
  Context& cx = open();
  EXPECT_TRUE(cx.db.read_only());
  ASSERT_EQ(find_echo(cx, "beta"), 0);
  EXPECT_EQ(cx.current_echo.areatag.str(), "BETA");
  // Writes back the echo that find_echo has just made current. On a read-only database this
  // returns 1 and does not end the run; the reason is kept in write_error() for the caller to
  // report.
  EXPECT_EQ(rewrite_current(cx), 1);
  EXPECT_EQ(cx.db.write_error().message(),
            "VELLOMAR.DAT: Permission denied (the database is open for reading only)");
}

// The group's deleted echo stays deleted and gets no history entry; a tag named alone is
// revived, as the keeper asked for that echo.
TEST_F(WriteFailures, UpdateOfAGroupLeavesItsDeletedEchoesAlone) {
  std::string db = testing::database_bytes(std::vector<ECHO>{echo("ALPHA"), echo("GONE", kStatusDeleted), echo("BETA")});
  t.write(kDatabase, db);
  // Emptied so that the entries read below are only those the update adds. The file exists
  // already, so no extra entry comes ahead of them.
  t.write(kHistoryFile, "");
  Context& cx = open();
  // The second record, byte for byte: any change to GONE would show, in a date or a count as well
  // as in the status.
  const std::string gone_before = t.read(kDatabase).substr(kEchoSize, kEchoSize);
  ASSERT_EQ(update_echo(cx, "@hobby", "/N"), 0);
  EXPECT_EQ(t.read(kDatabase).substr(kEchoSize, kEchoSize), gone_before);
  std::vector<std::string> tags;
  const std::string h = t.read(kHistoryFile);
  // Steps through the file one whole entry at a time; the bound keeps the last read inside the
  // text if its length is not a multiple of the entry size.
  for (std::size_t at = 0; at + kHistEntrySize <= h.size(); at += kHistEntrySize) {
    HISTENTRY e;
    ASSERT_TRUE(read_history_entry(std::span(reinterpret_cast<const std::uint8_t*>(h.data()) + at, kHistEntrySize), e));
    tags.push_back(e.areatag.str());
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"ALPHA", "BETA"}));

  // Named alone, the same echo that the group update passed over becomes active again.
  ASSERT_EQ(update_echo(cx, "GONE", "/N"), 0);
  ECHO revived;
  const std::string after = t.read(kDatabase);
  ASSERT_TRUE(read_echo_record(std::span(reinterpret_cast<const std::uint8_t*>(after.data()) + kEchoSize, kEchoSize), revived));
  EXPECT_EQ(revived.ActiveStatus, kStatusActive);
}

}  // namespace
}  // namespace vellomar
