/*
 * Checks the configuration record from its byte layout up to its life on disk: loading at start,
 * re-reading during a run and saving. The record tests work on memory alone, while the fixture
 * tests put a file image into the test context's folder, run one operation on it and compare the
 * record in the context, the bytes in the file and the text on the terminal. Runs that must end
 * get their own context and terminal, and finish_run turns their result into an exit code and
 * texts. The failure cases put a fault-injecting file system in front of the same folder, so the
 * real files can still be inspected afterwards.
 */
#include "config/config_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/context.h"
#include "platform/scripted_terminal.h"
#include "shell/exit.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::TestContext;

// Goes through write_config_record, so two records are compared byte by byte, including what lies
// behind a text's terminator. As a string the image can be cut with substr or lengthened with + to
// make files of other sizes.
std::string bytes_of(const CFG& c) {
  const std::vector<std::uint8_t> image = write_config_record(c);
  return std::string(image.begin(), image.end());
}

// Lays `text` (with its NUL) into `image` at `offset`.
void put_text(std::string& image, std::size_t offset, std::string_view text) {
  // Replaces exactly as many bytes as it writes, so the image keeps its length and the later
  // offsets stay valid. "MAIL\\" at 163 covers bytes 163 to 168: five characters and the
  // terminator.
  image.replace(offset, text.size() + 1, std::string(text) + '\0');
}
// Low byte first: 999 is 0x03E7 and is stored as E7 03.
void put_u16(std::string& image, std::size_t offset, std::uint16_t v) {
  image[offset] = static_cast<char>(v & 0xFF);
  image[offset + 1] = static_cast<char>(v >> 8);
}

// What a run that ended wrote, finished in process the way the program's entry does: its exit
// code and its standard and error output.
struct EndedRun {
  int code = 0;
  std::string output, errors;
};
// finish_fatal_end runs before the two texts are copied, so whatever it prints is part of the
// result. ending() is asked for only when the run has ended; otherwise the expectation fails and
// code stays 0, which also fails the callers' checks for 1.
EndedRun finish_run(Context& run, ScriptedTerminal& console, const MaybeEnd& result) {
  EndedRun ended;
  EXPECT_TRUE(result.ended()) << "the run went on";
  if (result.ended()) ended.code = finish_fatal_end(run, result.ending());
  ended.output = console.output;
  ended.errors = console.errors;
  return ended;
}

class ConfigFile : public ::testing::Test {
 protected:
  TestContext t;
  // Refers into t, so t has to be declared before it: members are initialised in the order of
  // their declaration.
  Context& ctx = *t.ctx;

  void write_config(const CFG& c) { t.write(kConfigFileName, bytes_of(c)); }
};

TEST(ConfigRecord, DefaultsLandAtTheirOffsets) {
  // Starts as all zeros, so the final comparison also proves that every byte not set below is zero
  // in the default record. The bases 1 and 1316 share the inner offsets 116, 118 and 120, and
  // differ in the last value, 999 against 1.
  std::string expected(kConfigSize, '\0');
  expected[0] = 3;
  put_text(expected, 1, "E. L. Keeper");
  put_u16(expected, 1 + 116, 8);
  put_u16(expected, 1 + 118, 999);
  put_u16(expected, 1 + 120, 999);
  expected[152] = 0x01;
  put_u16(expected, 154, 150);
  put_u16(expected, 156, 180);
  expected[160] = 1;
  put_text(expected, 163, "MAIL\\");
  put_text(expected, 229, "RCVD\\");
  put_text(expected, 361, "VELLOMAR.DAT");
  put_text(expected, 441, "VELLOMAR.LOG");
  put_text(expected, 521, "NETWORK.NA");
  put_text(expected, 681, "VELLOMAR.HLP");
  put_text(expected, 841, "ECHOMAIL.LST");
  put_text(expected, 1250, "RULES\\");
  put_text(expected, 1316, "ECHOLIST");
  put_u16(expected, 1316 + 116, 8);
  put_u16(expected, 1316 + 118, 999);
  put_u16(expected, 1316 + 120, 1);
  put_text(expected, 1787, "NETWORK.NO");
  put_u16(expected, 1867, 4);
  put_text(expected, 4353, "UUCP");
  put_text(expected, 4501, "COOKBOOK\\");
  EXPECT_EQ(bytes_of(default_config()), expected);
}

TEST(ConfigRecord, RefusesAnImageOfTheWrongSize) {
  CFG c = default_config();
  const CFG before = c;
  // Only the exact size is accepted here, even though load_config takes files of this shorter
  // length. The tolerance for length therefore does not come from read_config_record. A refused
  // image must leave the target record untouched.
  const std::vector<std::uint8_t> shorter(kConverterConfigSize, 0);
  const std::vector<std::uint8_t> longer(kConfigSize + 1, 0);
  EXPECT_FALSE(read_config_record(shorter, c));
  EXPECT_FALSE(read_config_record(longer, c));
  EXPECT_EQ(c, before);
}

TEST_F(ConfigFile, FirstRunWritesTheDefaultsAndCreatesTheFolders) {
  // No file exists yet, which is what sets off writing the defaults. A file that exists but is
  // empty is handled differently, as a later test shows.
  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_EQ(t.read(kConfigFileName), bytes_of(default_config()));
  EXPECT_EQ(t.terminal.output, kNoConfigEditorText);
  for (const char* folder : {"MAIL", "RULES", "RCVD"}) {
    EXPECT_TRUE(ctx.fs.is_directory(folder)) << folder;
  }
  // The fallbacks live in memory only; the file keeps SubmitFrom and AnnounceFrom empty.
  EXPECT_EQ(ctx.cfg.SubmitFrom, ctx.cfg.ListKeeper);
  EXPECT_EQ(ctx.cfg.AnnounceFrom.str(), "E. L. Keeper");
}

TEST_F(ConfigFile, LoadClearsTheCurrentGroup) {
  // The group is filled by hand first, because a fresh context could not show that the load
  // cleared it.
  ctx.group.abbr.assign("FIDO");
  ctx.group.zone = 2;
  write_config(default_config());
  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_EQ(ctx.group, GROUP{});
}

TEST_F(ConfigFile, ConverterFileKeepsTheDefaultsBehindItsEnd) {
  CFG c = default_config();
  c.MaxWarnings = 0;  // the converter leaves it zero
  c.database.assign("OLD.DAT");
  c.cookpath.assign("ELSEWHERE\\");
  // The cut drops cookpath, so "ELSEWHERE\\" never reaches the file and the default comes back on
  // load. MaxWarnings and database lie before the cut and are taken from the file, even where the
  // value is zero.
  const std::string image = bytes_of(c).substr(0, kConverterConfigSize);
  t.write(kConfigFileName, image);

  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_EQ(ctx.cfg.cookpath.str(), "COOKBOOK\\");
  EXPECT_EQ(ctx.cfg.MaxWarnings, 0);
  EXPECT_EQ(ctx.cfg.database.str(), "OLD.DAT");
  EXPECT_EQ(t.read(kConfigFileName), image) << "an existing file is not rewritten at start";
  EXPECT_EQ(t.terminal.output, "");
}

TEST_F(ConfigFile, ShortFilesOverwriteOnlyTheirOwnLength) {
  // The three bytes overlay the default image: version 3 at offset 0, then A and B on the "E." of
  // "E. L. Keeper", which gives "AB L. Keeper". The literal is in two parts because \x03AB would
  // be read as a single hex escape.
  t.write(kConfigFileName, std::string("\x03" "AB", 3));
  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_EQ(ctx.cfg.ListKeeper.name.str(), "AB L. Keeper");
  EXPECT_EQ(ctx.cfg.ListKeeper.net, kDefaultKeeperNet);
  EXPECT_EQ(ctx.cfg.database.str(), "VELLOMAR.DAT");
}

TEST_F(ConfigFile, EmptyFileLoadsTheDefaultsWithoutRewritingIt) {
  t.write(kConfigFileName, "");
  ASSERT_FALSE(load_config(ctx).ended());
  CFG expected = default_config();
  // load_config fills the sender fields in memory after reading, so the plain defaults would not
  // compare equal.
  apply_sender_fallbacks(expected);
  EXPECT_EQ(ctx.cfg, expected);
  EXPECT_EQ(t.read(kConfigFileName), "");
}

TEST_F(ConfigFile, LongerFileIsReadOnlyToTheRecordSize) {
  CFG c = default_config();
  c.logfile.assign("KEEPER.LOG");
  // The 100 extra bytes lie behind the record and must neither stop the load nor reach any field.
  t.write(kConfigFileName, bytes_of(c) + std::string(100, '\x07'));
  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_EQ(ctx.cfg.logfile.str(), "KEEPER.LOG");
  EXPECT_EQ(ctx.cfg.cookpath.str(), "COOKBOOK\\");
}

TEST_F(ConfigFile, WrongVersionEndsTheRunBeforeAnyFolderIsMade) {
  struct Case { std::uint8_t version; const char* expected; };
  const Case cases[] = {
      {2, "Need to update files with kestrel\n (config = 2; this version = 3)"},
      {255, "Need to update files with kestrel\n (config = 255; this version = 3)"},
      {0, "Need to update files with kestrel\n (config = 0; this version = 3)"},
  };
  for (const Case& c : cases) {
    ScriptedTerminal console;
    // Each case needs a new context and terminal, since the previous run has ended and its output
    // would mix in. The folder on disk is shared, so a directory made by one case would also show
    // up in the next.
    Context run(*t.fs, t.clock, console, t.runner);
    CFG old = default_config();
    old.version = c.version;
    write_config(old);
    const EndedRun ended = finish_run(run, console, load_config(run));
    // The cast makes the failure message print a number; a bare uint8_t would be streamed as a
    // character.
    EXPECT_EQ(ended.code, 1) << int(c.version);
    EXPECT_EQ(ended.output, c.expected) << int(c.version);
    EXPECT_EQ(ended.errors, "") << int(c.version);
    EXPECT_FALSE(t.exists("MAIL")) << int(c.version);
    EXPECT_FALSE(t.exists("RULES")) << int(c.version);
  }
}

TEST_F(ConfigFile, GarbageFileIsRefusedByItsVersion) {
  ScriptedTerminal console;
  Context run(*t.fs, t.clock, console, t.runner);
  t.write(kConfigFileName, "this is no configuration record at all");
  const EndedRun ended = finish_run(run, console, load_config(run));
  EXPECT_EQ(ended.code, 1);
  // The first byte of the text, 't', is 116 in ASCII and is taken as the version.
  EXPECT_THAT(ended.output, ::testing::HasSubstr("config = 116; this version = 3"));
}

TEST_F(ConfigFile, FoldersAreMadeOnlyForPathsEndingInABackslash) {
  CFG c = default_config();
  c.mailpath.assign("INBOX");
  c.rulepath.assign("RULEDIR\\");
  c.rcvdpath.assign("SAVED\\");
  write_config(c);
  // A plain file already has the name of the folder. The load has to go on without a message and
  // leave that file as it is.
  t.write("SAVED", "a file of that name");

  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_FALSE(t.exists("INBOX"));
  EXPECT_TRUE(ctx.fs.is_directory("RULEDIR"));
  EXPECT_EQ(t.read("SAVED"), "a file of that name");
  EXPECT_EQ(ctx.cfg.rulepath.str(), "RULEDIR\\") << "the record keeps its backslash";
  EXPECT_EQ(t.terminal.output, "");
}

TEST_F(ConfigFile, SubmitFromWithoutANetBecomesAnExactCopyOfTheKeeper) {
  CFG c = default_config();
  c.ListKeeper.name.assign("Keeper Name");
  c.ListKeeper.email.assign("keeper@example.org");
  c.ListKeeper.zone = 2;
  c.ListKeeper.net = 280;
  c.ListKeeper.node = 5;
  c.ListKeeper.point = 1;
  c.ListKeeper.domain.assign("fidonet");
  // The net stays 0, and that alone decides: the whole node is replaced, so this name and node 77
  // are lost. With a net set, only an empty name is filled in, as the next test shows.
  c.SubmitFrom.name.assign("Someone Else");
  c.SubmitFrom.node = 77;
  write_config(c);

  ASSERT_FALSE(load_config(ctx).ended());
  // Compares the written form of both nodes, which is stricter than comparing selected fields.
  EXPECT_EQ(write_node(ctx.cfg.SubmitFrom), write_node(c.ListKeeper));
}

TEST(SenderFallbacks, FillOnlyWhatIsEmpty) {
  CFG c = default_config();
  c.ListKeeper.name.assign("Keeper Name");
  // A nonzero net keeps the address 123/4, so only the missing name is taken from the keeper.
  c.SubmitFrom.net = 123;
  c.SubmitFrom.node = 4;
  apply_sender_fallbacks(c);
  EXPECT_EQ(c.SubmitFrom.name.str(), "Keeper Name");
  EXPECT_EQ(c.SubmitFrom.net, 123);
  EXPECT_EQ(c.SubmitFrom.node, 4);
  EXPECT_EQ(c.AnnounceFrom.str(), "Keeper Name");

  CFG own = default_config();
  own.SubmitFrom.name.assign("Robot");
  own.SubmitFrom.net = 1;
  own.AnnounceFrom.assign("Announcer");
  apply_sender_fallbacks(own);
  EXPECT_EQ(own.SubmitFrom.name.str(), "Robot");
  EXPECT_EQ(own.AnnounceFrom.str(), "Announcer");
}

TEST(SenderFallbacks, LongKeeperNameIsCutToAnnounceFromAndTerminated) {
  CFG c = default_config();
  // AnnounceFrom holds 34 characters, so the last of these 35 is dropped.
  c.ListKeeper.name.assign(std::string(35, 'K'));
  apply_sender_fallbacks(c);
  EXPECT_EQ(c.AnnounceFrom.str(), std::string(34, 'K'));
}

TEST_F(ConfigFile, EveryByteSurvivesLoadAndSave) {
  // The fixed seed gives the same image on each run, so a failure can be repeated.
  std::mt19937 random(4567);
  std::vector<std::uint8_t> image(kConfigSize);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  CFG c;
  ASSERT_TRUE(read_config_record(image, c));
  // Any other version would end the run in load_config before the comparison.
  c.version = 3;
  // Interpreted fields get values that load leaves alone; garbage stays behind each terminator.
  c.mailpath.assign("MAIL\\");
  c.rulepath.assign("RULES\\");
  c.rcvdpath.assign("RCVD\\");
  c.SubmitFrom.name.assign("Submitter");
  c.SubmitFrom.net = 5;
  c.AnnounceFrom.assign("Announcer");
  // Taken only after the assignments, so it is the image that load and save must reproduce.
  const std::string original = bytes_of(c);
  t.write(kConfigFileName, original);

  ASSERT_FALSE(load_config(ctx).ended());
  EXPECT_EQ(bytes_of(ctx.cfg), original);
  ASSERT_FALSE(save_config(ctx).ended());
  EXPECT_EQ(t.read(kConfigFileName), original);
  EXPECT_FALSE(t.exists("VELLOMAR.CFG.new"));
}

TEST_F(ConfigFile, SaveLogsAndShowsItself) {
  ctx.cfg = default_config();
  ctx.cfg.logfile.assign("VELLOMAR.LOG");
  ASSERT_EQ(open_activity_log(ctx), 0);
  // Changed after the log is open, so the saved file has to come from the record in memory.
  ctx.cfg.WarnPeriod = 60;
  ASSERT_FALSE(save_config(ctx).ended());
  EXPECT_EQ(t.terminal.output, "\nSaving changes to \"VELLOMAR.CFG\"");
  EXPECT_THAT(t.read("VELLOMAR.LOG"), ::testing::EndsWith("  Saving changes to \"VELLOMAR.CFG\"\r\n"));
  EXPECT_EQ(t.read(kConfigFileName), bytes_of(ctx.cfg));
}

TEST_F(ConfigFile, RereadTakesTheFileAsItIsWithoutDefaults) {
  CFG c = default_config();
  c.database.assign("OTHER.DAT");
  t.write(kConfigFileName, bytes_of(c).substr(0, kConverterConfigSize));
  ctx.group.network.assign("FidoNet");
  ctx.cfg = default_config();

  ASSERT_EQ(reread_config(ctx), 0);
  EXPECT_EQ(ctx.cfg.database.str(), "OTHER.DAT");
  // Here a re-read differs from a load: what a short file lacks becomes zero instead of the
  // default. The sender fallbacks are still applied, as the next checks show.
  EXPECT_TRUE(ctx.cfg.cookpath.empty()) << "zeros behind a short file on re-read";
  EXPECT_EQ(ctx.cfg.SubmitFrom, ctx.cfg.ListKeeper);
  EXPECT_EQ(ctx.cfg.AnnounceFrom.str(), "E. L. Keeper");
  EXPECT_EQ(ctx.group, GROUP{});
}

TEST_F(ConfigFile, RereadWithoutAFileLeavesTheRecordZero) {
  ctx.cfg = default_config();
  EXPECT_EQ(reread_config(ctx), 1);
  // The old record is wiped even though nothing could be read, and unlike load_config a re-read
  // creates no file.
  EXPECT_EQ(ctx.cfg, CFG{});
  EXPECT_FALSE(t.exists(kConfigFileName));
}

TEST_F(ConfigFile, ConfigurationThatCannotBeCreatedEndsTheRun) {
  testing::FaultFileSystem disk(*t.fs);
  disk.fail(testing::FileOp::kCreate, "*", 0, EACCES);
  ScriptedTerminal console;
  Context run(disk, t.clock, console, t.runner);
  const EndedRun ended = finish_run(run, console, load_config(run));
  EXPECT_EQ(ended.code, 1);
  // The two streams are joined, so the test fixes the text but not which stream carries it.
  EXPECT_EQ(ended.output + ended.errors, "Can't write to VELLOMAR.CFG: Permission denied\n");
}

TEST_F(ConfigFile, FailedSaveEndsTheRunAndKeepsTheOldFile) {
  const std::string old_bytes = bytes_of(default_config());
  t.write(kConfigFileName, old_bytes);
  testing::FaultFileSystem disk(*t.fs);
  // The failure comes at the rename, so the old file must still be in place under its own name.
  disk.fail(testing::FileOp::kRename, "*", 0, ENOSPC);
  ScriptedTerminal console;
  Context run(disk, t.clock, console, t.runner);
  run.cfg = default_config();
  // Makes the new record differ from the old file, otherwise an overwrite could go unnoticed.
  run.cfg.WarnPeriod = 1;
  const EndedRun ended = finish_run(run, console, save_config(run));
  EXPECT_EQ(ended.code, 1);
  EXPECT_THAT(ended.errors, ::testing::EndsWith("Can't write to VELLOMAR.CFG: No space left on device\n"));
  EXPECT_EQ(t.read(kConfigFileName), old_bytes);
}

}  // namespace
}  // namespace vellomar
