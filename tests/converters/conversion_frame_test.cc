// Both converters on whole files in a folder of the test's own: messages, backups, the
// already-converted and refused cases, bad input and injected write failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "converters/kestrel.h"
#include "converters/plover.h"
#include "converters/v1_records.h"
#include "converters/v2_records.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/byte_image.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::as_string;
using testing::ByteImage;
using testing::FaultFileSystem;
using testing::FileOp;
using testing::TestContext;

// One version 2 database record with a two-digit year, 96, which v3_echo_bytes expects back as
// 1996.
std::string v2_echo_bytes(const std::string& tag) {
  v2echo e;
  e.version = 2;
  e.areatag.assign(tag);
  e.creation.da_year = 96;
  return as_string(write_v2_echo(e));
}

// The record kestrel has to produce from v2_echo_bytes with the same tag, so that whole files can
// be compared byte for byte. The update and deletion dates are not set in the old record, and
// their year is expected as 2000 after conversion.
std::string v3_echo_bytes(const std::string& tag) {
  ECHO e;
  e.version = 3;
  e.areatag.assign(tag);
  e.creation.da_year = 1996;
  e.update.da_year = 2000;
  e.deletion.da_year = 2000;
  return as_string(write_echo_record(e));
}

// The database name decides whether a run goes on from the configuration to a database, and to
// which one. The keeper's name is there so that a test can see a text field survive the
// conversion.
std::string v2_config_bytes(const std::string& database) {
  v2Config c;
  c.version = 2;
  c.database.assign(database);
  c.ListKeeper.name.assign("Kim Keeper");
  return as_string(write_v2_config(c));
}

// The database's work file fills the disk half-way through its first record.
void fill_up_database(FaultFileSystem& fs) { fs.full_after("VELLOMAR.DAT.new", kEchoSize / 2); }

// Gives each test a folder and a place for the converters' messages. The run helpers work on that
// folder directly, or through a file system passed in to make chosen operations fail, while the
// checks read the folder without those faults.
class Converters : public ::testing::Test {
 protected:
  TestContext t;
  StringOutput out;

  // Returns the converter's exit code. Messages collect in out, so a test that runs twice and
  // wants only the second text has to clear it in between.
  int kestrel(const std::vector<std::string>& args, FileSystem* fs = nullptr) {
    return run_kestrel(fs ? *fs : *t.fs, out, args);
  }
  int plover(const std::vector<std::string>& args, FileSystem* fs = nullptr) {
    return run_plover(fs ? *fs : *t.fs, out, args);
  }
  // Only these names in the folder (the test context's own log files aside).
  void expect_files(const std::vector<std::string>& names) {
    // The comparison covers order and letter case as well as the names themselves, so callers list
    // the files as find returns them. It is what shows that no work file or unwanted backup stayed
    // behind.
    std::vector<DirEntry> found;
    // A fatal assertion can stand only in a function returning void, and it leaves just this
    // helper, not the test that called it.
    ASSERT_TRUE(t.fs->find("*", found).ok());
    std::vector<std::string> got;
    for (const DirEntry& e : found) got.push_back(e.name);
    EXPECT_EQ(got, names);
  }
};

// The backup is called VELLOMAR.V2D although the database is ECHOES.DAT, and it holds the old file
// byte for byte. Two records show that the conversion goes on past the first and keeps their
// order.
TEST_F(Converters, KestrelConvertsADatabaseAndKeepsTheOldOneAsBackup) {
  const std::string old = v2_echo_bytes("ONE") + v2_echo_bytes("TWO");
  t.write("ECHOES.DAT", old);
  EXPECT_EQ(kestrel({"ECHOES.DAT"}), 0);
  EXPECT_EQ(out.text(),
            "\nConverting database ECHOES.DAT to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2D\n");
  EXPECT_EQ(t.read("ECHOES.DAT"), v3_echo_bytes("ONE") + v3_echo_bytes("TWO"));
  EXPECT_EQ(t.read("VELLOMAR.V2D"), old);
  expect_files({"ECHOES.DAT", "VELLOMAR.V2D"});
}

// A refusal returns 0 and changes no byte of the file. Kestrel takes a first byte of 3 as already
// converted and the other values tried here as not version 2, while plover refuses on a first byte
// of 2. The words GROUPS and QUORVEN are accepted in any of the letter cases given.
TEST_F(Converters, RefusedFilesAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::string first_bytes;
    bool plover;
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {"VELLOMAR.DAT", v3_echo_bytes("X"), false, {"VELLOMAR.DAT"}, "\nThis is already a version 3 database\n"},
      {"VELLOMAR.DAT", std::string(1, '\1') + std::string(2000, 'x'), false, {"VELLOMAR.DAT"},
       "\nThis isn't a version 2 database\n"},
      {"VELLOMAR.GRP", std::string(1, '\3') + std::string(2098, 0), false, {"GROUPS"},
       "\nThis is already a version 3 group database\n"},
      {"VELLOMAR.GRP", std::string(1779, 'G'), false, {"groups"}, "\nThis isn't a version 2 group database\n"},
      {"QUORVEN.CFG", std::string(1, '\3') + std::string(4500, 0), false, {"Quorven"},
       "\nThis is already a version 3 quorven configuration file\n"},
      {"QUORVEN.CFG", std::string(3633, 0), false, {"QUORVEN"},
       "\nThis isn't a version 2 quorven configuration file\n"},
      {"VELLOMAR.CFG", std::string(3633, '\1'), false, {}, "\nThis isn't a version 2 configuration file\n"},
      {"VELLOMAR.DAT", v2_echo_bytes("X"), true, {"VELLOMAR.DAT"}, "This is already a version 2 database\n"},
      {"VELLOMAR.GRP", std::string(1, '\2') + std::string(1778, 0), true, {"groups"},
       "This is already a version 2 group database\n"},
      {"VELLOMAR.CFG", std::string(1, '\2'), true, {}, "This is already a version 2 configuration file\n"},
      {"QUORVEN.CFG", std::string(1, '\2'), true, {"quorven"}, "This is already a version 2 configuration file\n"},
  };
  // Two of plover's configuration files are a single byte long, so the version byte has to be
  // judged before the length, or these rows would get the message for a file that is too short.
  for (const Case& c : cases) {
    // Rows share file names, so each needs a folder of its own, or one row's leftovers would
    // decide the next.
    TestContext fresh;
    StringOutput text;
    fresh.write(c.name, c.first_bytes);
    const int code = c.plover ? run_plover(*fresh.fs, text, c.args) : run_kestrel(*fresh.fs, text, c.args);
    EXPECT_EQ(code, 0) << c.text;
    EXPECT_EQ(text.text(), c.text);
    EXPECT_EQ(fresh.read(c.name), c.first_bytes) << c.text;
  }
}

// The earlier backup is spelled in small letters and still counts as VELLOMAR.V2D. A check for the
// exact name would miss it on a case-sensitive file system and leave two backups that differ only
// in spelling. The run returns 0 although nothing was converted.
TEST_F(Converters, ATakenBackupNameStopsBeforeAnythingChanges) {
  t.write("VELLOMAR.DAT", v2_echo_bytes("ONE"));
  t.write("vellomar.v2d", "an earlier backup");
  EXPECT_EQ(kestrel({"VELLOMAR.DAT"}), 0);
  EXPECT_EQ(out.text(),
            "\nConverting database VELLOMAR.DAT to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2D"
            "\nBackup file already created - \nDelete or rename VELLOMAR.V2D\n");
  EXPECT_EQ(t.read("VELLOMAR.DAT"), v2_echo_bytes("ONE"));
  EXPECT_EQ(t.read("vellomar.v2d"), "an earlier backup");
  expect_files({"VELLOMAR.DAT", "vellomar.v2d"});
}

// The digit in a backup's extension is the version being left, and the last letter is the kind: D
// for a database, G for groups, C for a configuration. A configuration's backup keeps its own
// stem, VELLOMAR or QUORVEN, while a database's is VELLOMAR even for X.DAT.
TEST_F(Converters, EveryKindNamesItsBackupAndStopsWhenTheNameIsTaken) {
  // A version byte and zeros up to one whole record, so that neither version nor length stops the
  // run before it comes to the backup name.
  const std::string v2_group = std::string(1, '\2') + std::string(kV2GroupSize - 1, 0);
  const std::string v1_config = std::string(1, '\1') + std::string(v1::kConfigSize - 1, 0);
  struct Case {
    bool plover;
    std::vector<std::string> args;
    const char* name;
    std::string bytes;
    const char* backup;
    const char* lines;  // the Converting and Saving backup lines
  } cases[] = {
      {false, {"X.DAT"}, "X.DAT", v2_echo_bytes("ONE"), "VELLOMAR.V2D",
       "\nConverting database X.DAT to version 3\nSaving backup of version 2 as VELLOMAR.V2D"},
      {false, {"GROUPS"}, "VELLOMAR.GRP", v2_group, "VELLOMAR.V2G",
       "\nConverting group database to version 3\nSaving backup of version 2 as VELLOMAR.V2G"},
      {false, {}, "VELLOMAR.CFG", v2_config_bytes("X.DAT"), "VELLOMAR.V2C",
       "\nConverting configuration file to version 3\nSaving backup of version 2 as VELLOMAR.V2C"},
      {false, {"quorven"}, "QUORVEN.CFG", v2_config_bytes("X.DAT"), "QUORVEN.V2C",
       "\nConverting configuration file to version 3\nSaving backup of version 2 as QUORVEN.V2C"},
      {true, {"X.DAT"}, "X.DAT", std::string(v1::kEchoSize, 'A'), "VELLOMAR.V1D",
       "\nConverting database X.DAT to version 2\nSaving backup of version 1 as VELLOMAR.V1D"},
      {true, {"Groups"}, "VELLOMAR.GRP", std::string(v1::kGroupSize, 'G'), "VELLOMAR.V1G",
       "\nConverting group database to version 2\nSaving backup of version 1 as VELLOMAR.V1G"},
      {true, {}, "VELLOMAR.CFG", v1_config, "VELLOMAR.V1C",
       "\nConverting configuration file to version 2\nSaving backup of version 1 as VELLOMAR.V1C"},
      {true, {"QUORVEN"}, "QUORVEN.CFG", v1_config, "QUORVEN.V1C",
       "\nConverting configuration file to version 2\nSaving backup of version 1 as QUORVEN.V1C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TestContext fresh;
    StringOutput text;
    fresh.write(c.name, c.bytes);
    fresh.write(c.backup, "an earlier backup");
    const int code = c.plover ? run_plover(*fresh.fs, text, c.args) : run_kestrel(*fresh.fs, text, c.args);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text.text(), std::string(c.lines) + "\nBackup file already created - \nDelete or rename " + c.backup + "\n");
    EXPECT_EQ(fresh.read(c.name), c.bytes);
    EXPECT_EQ(fresh.read(c.backup), "an earlier backup");
  }
}

// The word Quorven selects QUORVEN.CFG, and the database named in it is converted in the same run.
// Only the configuration's backup takes the QUORVEN stem; the database's backup is named as in a
// run without the word.
TEST_F(Converters, QuorvenConvertsTheModeratorProgramsConfigurationThenItsDatabase) {
  ByteImage v1(v1::kConfigSize);
  // A version 1 configuration has its version in the first byte and the database name at offset
  // 306, where plover must find it to reach the second file.
  v1.u8(0, 1).text(306, "QUORVEN.DAT");
  struct Case {
    bool plover;
    std::string config, database;
    std::size_t config_size;
    const char* text;
  } cases[] = {
      {false, v2_config_bytes("QUORVEN.DAT"), v2_echo_bytes("ONE"), kConverterConfigSize,
       "\nConverting configuration file to version 3"
       "\nSaving backup of version 2 as QUORVEN.V2C"
       "\nConverting database QUORVEN.DAT to version 3"
       "\nSaving backup of version 2 as VELLOMAR.V2D\n"},
      {true, v1.str(), ByteImage(v1::kEchoSize).text(0, "ONE").str(), kV2ShortConfigSize,
       "\nConverting configuration file to version 2"
       "\nSaving backup of version 1 as QUORVEN.V1C"
       "\nConverting database QUORVEN.DAT to version 2"
       "\nSaving backup of version 1 as VELLOMAR.V1D\n"},
  };
  for (const Case& c : cases) {
    TestContext fresh;
    StringOutput text;
    fresh.write("QUORVEN.CFG", c.config);
    fresh.write("QUORVEN.DAT", c.database);
    const int code = c.plover ? run_plover(*fresh.fs, text, {"Quorven"}) : run_kestrel(*fresh.fs, text, {"Quorven"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text.text(), c.text);
    const std::string config = fresh.read("QUORVEN.CFG");
    EXPECT_EQ(config.size(), c.config_size);
    EXPECT_EQ(config[0], c.plover ? 2 : 3);
    EXPECT_EQ(fresh.read(c.plover ? "QUORVEN.V1C" : "QUORVEN.V2C"), c.config);
    EXPECT_EQ(fresh.read("QUORVEN.DAT").size(), c.plover ? kV2EchoSize : kEchoSize);
    EXPECT_EQ(fresh.read(c.plover ? "VELLOMAR.V1D" : "VELLOMAR.V2D"), c.database);
    // A run for the moderator program must not create the main configuration as a side effect.
    EXPECT_FALSE(fresh.exists("VELLOMAR.CFG"));
  }
}

// The second record is cut to 700 bytes, so only ONE can be converted. The run still returns 0,
// because the message gives the number of bytes lost and the backup holds the whole old file, cut
// record included.
TEST_F(Converters, AShortLastRecordIsReportedAsDropped) {
  const std::string old = v2_echo_bytes("ONE") + v2_echo_bytes("TWO").substr(0, 700);
  t.write("VELLOMAR.DAT", old);
  EXPECT_EQ(kestrel({"VELLOMAR.DAT"}), 0);
  EXPECT_THAT(out.text(), ::testing::HasSubstr("\nThe last 700 bytes of VELLOMAR.DAT are not a whole record and were dropped; "
                            "VELLOMAR.V2D keeps them"))
      << out.text();
  EXPECT_EQ(t.read("VELLOMAR.DAT"), v3_echo_bytes("ONE"));
  EXPECT_EQ(t.read("VELLOMAR.V2D"), old);
}

// A missing file returns 1, and so does a configuration with the right version byte but too few
// bytes, while an empty database returns 0 because there was nothing to do. The number in the
// short-file message is the length found, 1 + 3526 = 3527, not the length needed. Paths are
// repeated as they were typed, backslashes included.
TEST_F(Converters, MissingEmptyAndTooShortFilesAreNamed) {
  struct Case {
    const char* file;  // nullptr: no file at all
    std::string bytes;
    bool plover;
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {nullptr, "", false, {}, 1, "\nCannot find VELLOMAR.CFG, so it was not converted\n"},
      {nullptr, "", true, {"GROUPS"}, 1, "\nCannot find VELLOMAR.GRP, so it was not converted\n"},
      {nullptr, "", false, {"DATA\\OLD.DAT"}, 1, "\nCannot find DATA\\OLD.DAT, so it was not converted\n"},
      {"VELLOMAR.DAT", "", true, {"VELLOMAR.DAT"}, 0, "\nVELLOMAR.DAT is empty; there is nothing to convert\n"},
      {"VELLOMAR.CFG", std::string(1, '\2') + std::string(3526, 0), false, {}, 1,
       "\nVELLOMAR.CFG is too short for a version 2 configuration file (3527 bytes); nothing was converted\n"},
      {"VELLOMAR.CFG", std::string(1, '\1') + std::string(3601, 0), true, {}, 1,
       "\nVELLOMAR.CFG is too short for a version 1 configuration file (3602 bytes); nothing was converted\n"},
  };
  for (const Case& c : cases) {
    TestContext fresh;
    StringOutput text;
    if (c.file) fresh.write(c.file, c.bytes);
    const int code = c.plover ? run_plover(*fresh.fs, text, c.args) : run_kestrel(*fresh.fs, text, c.args);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(text.text(), c.text);
    if (c.file) {
      EXPECT_EQ(fresh.read(c.file), c.bytes);
    }
    // These cases are settled before the backup is made, so a leftover backup would block the next
    // run for no reason.
    EXPECT_FALSE(fresh.exists("VELLOMAR.V2C") || fresh.exists("VELLOMAR.V1C") || fresh.exists("VELLOMAR.V1D"));
  }
}

// A version 1 database record has no version byte and begins straight with the tag. Only a first
// byte of 2 is taken as a sign of an earlier conversion, so the 255 other values, 1 and 3 among
// them, have to be converted as text.
TEST_F(Converters, PloverConvertsEveryFirstByteButTwo) {
  for (int first = 0; first < 256; ++first) {
    if (first == 2) continue;
    TestContext fresh;
    StringOutput text;
    ByteImage v1(v1::kEchoSize);
    v1.u8(0, static_cast<std::uint8_t>(first)).text(1, "ECHO");
    fresh.write("VELLOMAR.DAT", v1.str());
    ASSERT_EQ(run_plover(*fresh.fs, text, {"VELLOMAR.DAT"}), 0);
    const std::string v2 = fresh.read("VELLOMAR.DAT");
    ASSERT_EQ(v2.size(), kV2EchoSize) << first;
    EXPECT_EQ(v2[0], 2);
    // The version now fills byte 0, so the tag's first character has moved from byte 0 to byte 1.
    // Without the cast, values from 128 up would compare as negative numbers where char is signed.
    EXPECT_EQ(static_cast<std::uint8_t>(v2[1]), first == 0 ? 0 : first) << "the tag's first character";
  }
}

// The configuration says DATA\Echoes.dat while the disk has data/ECHOES.DAT, so the separator and
// the letter case of both parts have to be matched to what exists. Messages repeat the configured
// spelling, and the database's backup goes to the starting folder, not into data.
TEST_F(Converters, KestrelConvertsTheConfigurationThenItsDatabase) {
  t.write("VELLOMAR.CFG", v2_config_bytes("DATA\\Echoes.dat"));
  t.fs->make_directory("data").ok();
  t.write("data/ECHOES.DAT", v2_echo_bytes("ONE"));
  EXPECT_EQ(kestrel({}), 0);
  EXPECT_EQ(out.text(),
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2C"
            "\nConverting database DATA\\Echoes.dat to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2D\n");
  const std::string cfg = t.read("VELLOMAR.CFG");
  // The size is a fatal check because an empty file would make the look at the first byte below
  // meaningless.
  ASSERT_EQ(cfg.size(), kConverterConfigSize);
  EXPECT_EQ(cfg[0], 3);
  EXPECT_EQ(t.read("data/ECHOES.DAT"), v3_echo_bytes("ONE")) << "the existing spelling is kept";
  EXPECT_EQ(t.read("VELLOMAR.V2D"), v2_echo_bytes("ONE"));
  EXPECT_EQ(t.read("VELLOMAR.V2C"), v2_config_bytes("DATA\\Echoes.dat"));
}

// Plover writes a version 2 configuration of only kV2ShortConfigSize bytes, so kestrel must accept
// that length as well as the full record, or files could not be taken from version 1 to 3 by
// running one converter after the other.
TEST_F(Converters, KestrelTakesTheShortConfigurationPloverWrites) {
  t.write("VELLOMAR.CFG", v2_config_bytes("VELLOMAR.DAT").substr(0, kV2ShortConfigSize));
  t.write("VELLOMAR.DAT", v2_echo_bytes("ONE"));
  EXPECT_EQ(kestrel({}), 0);
  CFG c;
  std::string cfg = t.read("VELLOMAR.CFG");
  // Zeros bring the converted file up to the kConfigSize bytes given to read_config_record, since
  // the converter writes kConverterConfigSize bytes.
  cfg.resize(kConfigSize, '\0');
  ASSERT_TRUE(read_config_record(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cfg.data()), cfg.size()), c));
  EXPECT_EQ(c.ListKeeper.name.str(), "Kim Keeper");
  EXPECT_EQ(t.read("VELLOMAR.DAT"), v3_echo_bytes("ONE"));
}

// The database is still version 2 and stays so: a run without arguments goes on to the database
// only after converting the configuration itself. The result is 0, so only the message tells the
// user that nothing was done.
TEST_F(Converters, AnAlreadyConvertedConfigurationLeavesTheDatabaseAlone) {
  CFG c;
  c.version = 3;
  c.database.assign("VELLOMAR.DAT");
  t.write("VELLOMAR.CFG", as_string(write_config_record(c)));
  t.write("VELLOMAR.DAT", v2_echo_bytes("ONE"));
  EXPECT_EQ(kestrel({}), 0);
  EXPECT_EQ(out.text(), "\nThis is already a version 3 configuration file\n");
  EXPECT_EQ(t.read("VELLOMAR.DAT"), v2_echo_bytes("ONE"));
}

// A missing database does not undo the configuration, which stays at version 3 with its backup,
// and the result 1 reports the gap. This differs from a database that exists but cannot be read or
// written, where the configuration is put back.
TEST_F(Converters, AConfigurationNamingAMissingDatabaseIsConvertedAndSaysSo) {
  t.write("VELLOMAR.CFG", v2_config_bytes("GONE.DAT"));
  EXPECT_EQ(kestrel({}), 1);
  EXPECT_EQ(out.text(),
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2C"
            "\nCannot find GONE.DAT, so it was not converted\n");
  EXPECT_EQ(t.read("VELLOMAR.CFG")[0], 3);
}

// A database that is already version 2 counts as success, so the configuration stays converted and
// the result is 0.
TEST_F(Converters, PloverConfigurationThenItsAlreadyConvertedDatabase) {
  ByteImage v1(v1::kConfigSize);
  v1.u8(0, 1).text(306, "VELLOMAR.DAT");
  t.write("VELLOMAR.CFG", v1.str());
  t.write("VELLOMAR.DAT", v2_echo_bytes("ONE"));
  EXPECT_EQ(plover({}), 0);
  EXPECT_EQ(out.text(),
            "\nConverting configuration file to version 2"
            "\nSaving backup of version 1 as VELLOMAR.V1C"
            "This is already a version 2 database\n");
  EXPECT_EQ(t.read("VELLOMAR.CFG").size(), kV2ShortConfigSize);
  EXPECT_EQ(t.read("VELLOMAR.V1C"), v1.str());
}

// New records go into VELLOMAR.DAT.new, so a full disk costs only that work file while the old
// database still stands complete. Afterwards both the work file and the backup must be gone, which
// the file list checks.
TEST_F(Converters, AFailedWriteLeavesTheOldFileCompleteAndNoBackup) {
  const std::string old = v2_echo_bytes("ONE") + v2_echo_bytes("TWO");
  t.write("VELLOMAR.DAT", old);
  // Only calls made through this wrapper fail. The test's own reads use the folder underneath, so
  // they see what is really on disk.
  FaultFileSystem full(*t.fs);
  fill_up_database(full);
  EXPECT_EQ(kestrel({"VELLOMAR.DAT"}, &full), 1);
  EXPECT_THAT(out.text(), ::testing::HasSubstr("\nCannot write the new VELLOMAR.DAT: VELLOMAR.DAT.new: No space left on device"
                            "\nVELLOMAR.DAT is left as it was\n"))
      << out.text();
  EXPECT_EQ(t.read("VELLOMAR.DAT"), old);
  expect_files({"VELLOMAR.DAT"});
  // Nothing stands in the way of a second try once there is room.
  out.clear();
  EXPECT_EQ(kestrel({"VELLOMAR.DAT"}), 0);
  EXPECT_EQ(t.read("VELLOMAR.DAT"), v3_echo_bytes("ONE") + v3_echo_bytes("TWO"));
}

// When the failed rename has also removed the old file, stopping is not enough: the converter has
// to bring the old bytes back under the old name. Both rounds must end alike, with the old
// database in place and no backup or work file beside it.
TEST_F(Converters, AFailedRenameLeavesTheOldFileAndNoBackup) {
  for (const bool lose_target : {false, true}) {
    TestContext fresh;
    StringOutput text;
    const std::string old = v2_echo_bytes("ONE");
    fresh.write("VELLOMAR.DAT", old);
    // The rename of the finished work file fails; with `lose_target` it first removes the
    // old file, as a rename that is not atomic could.
    FaultFileSystem failing(*fresh.fs);
    failing.fail(FileOp::kRename, "VELLOMAR.DAT.new", 0, EIO);
    failing.failed_rename_loses_target = lose_target;
    EXPECT_EQ(run_kestrel(failing, text, {"VELLOMAR.DAT"}), 1);
    EXPECT_EQ(fresh.read("VELLOMAR.DAT"), old) << lose_target;
    EXPECT_FALSE(fresh.exists("VELLOMAR.V2D")) << lose_target;
    EXPECT_FALSE(fresh.exists("VELLOMAR.DAT.new")) << lose_target;
    EXPECT_THAT(text.text(), ::testing::HasSubstr("\nVELLOMAR.DAT is left as it was")) << text.text();
  }
}

// The configuration is converted before its database is tried, so it is already version 3 when the
// disk fills up. The run undoes both steps, the database first and then the configuration, as the
// order of the two messages shows.
TEST_F(Converters, AFailedDatabasePutsItsConfigurationBackToo) {
  const std::string cfg = v2_config_bytes("VELLOMAR.DAT");
  t.write("VELLOMAR.CFG", cfg);
  t.write("VELLOMAR.DAT", v2_echo_bytes("ONE"));
  FaultFileSystem full(*t.fs);
  fill_up_database(full);
  EXPECT_EQ(kestrel({}, &full), 1);
  EXPECT_THAT(out.text(), ::testing::HasSubstr("\nVELLOMAR.DAT is left as it was\nVELLOMAR.CFG is put back as it was\n"))
      << out.text();
  EXPECT_EQ(t.read("VELLOMAR.CFG"), cfg);
  EXPECT_EQ(t.read("VELLOMAR.DAT"), v2_echo_bytes("ONE"));
  // With no VELLOMAR.V2C left either, a later run finds both backup names free.
  expect_files({"VELLOMAR.CFG", "VELLOMAR.DAT"});
}

TEST_F(Converters, ADatabaseWhoseBackupNameIsTakenTakesItsConfigurationBack) {
  // Left converted, the configuration would answer the same command, run again, with
  // "already" and never reach its database.
  ByteImage v1(v1::kConfigSize);
  v1.u8(0, 1).text(306, "VELLOMAR.DAT");
  struct Case {
    bool plover;
    std::string config, database;
    const char* text;
  } cases[] = {
      {false, v2_config_bytes("VELLOMAR.DAT"), v2_echo_bytes("ONE"),
       "\nConverting configuration file to version 3"
       "\nSaving backup of version 2 as VELLOMAR.V2C"
       "\nConverting database VELLOMAR.DAT to version 3"
       "\nSaving backup of version 2 as VELLOMAR.V2D"
       "\nBackup file already created - \nDelete or rename VELLOMAR.V2D"
       "\nVELLOMAR.CFG is put back as it was\n"},
      {true, v1.str(), ByteImage(v1::kEchoSize).text(0, "ONE").str(),
       "\nConverting configuration file to version 2"
       "\nSaving backup of version 1 as VELLOMAR.V1C"
       "\nConverting database VELLOMAR.DAT to version 2"
       "\nSaving backup of version 1 as VELLOMAR.V1D"
       "\nBackup file already created - \nDelete or rename VELLOMAR.V1D"
       "\nVELLOMAR.CFG is put back as it was\n"},
  };
  for (const Case& c : cases) {
    TestContext fresh;
    StringOutput text;
    // Only the database's backup name is occupied, so the configuration's conversion goes through
    // first and there is something to take back.
    const std::string taken = c.plover ? "VELLOMAR.V1D" : "VELLOMAR.V2D";
    fresh.write("VELLOMAR.CFG", c.config);
    fresh.write("VELLOMAR.DAT", c.database);
    fresh.write(taken, "an earlier backup");
    // The same command runs twice on the same folder, with the old backup in the way and then
    // without it.
    auto run = [&] { return c.plover ? run_plover(*fresh.fs, text, {}) : run_kestrel(*fresh.fs, text, {}); };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(text.text(), c.text);
    EXPECT_EQ(fresh.read("VELLOMAR.CFG"), c.config);
    EXPECT_EQ(fresh.read("VELLOMAR.DAT"), c.database);
    EXPECT_EQ(fresh.read(taken), "an earlier backup");
    // The configuration's backup has to go when the configuration is put back; left there, it
    // would stop the second run below at its own name.
    EXPECT_FALSE(fresh.exists("VELLOMAR.V2C") || fresh.exists("VELLOMAR.V1C"));
    // With the old backup moved away, the same command does both.
    ASSERT_TRUE(fresh.fs->remove(taken).ok());
    text.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fresh.read("VELLOMAR.CFG")[0], c.plover ? 2 : 3);
    EXPECT_EQ(fresh.read("VELLOMAR.DAT")[0], c.plover ? 2 : 3);
  }
}

// The new length is the number of whole old records times the new record size. A group file of 1 +
// 1778 + 100 = 1879 bytes holds one record of 1779 and becomes 2099 bytes, and 4001 bytes hold two
// records of 2000 and become 2 * 2001. The 300 bytes are less than one group, so the new file is
// empty and only the backup has them.
TEST_F(Converters, FilesOfOddSizesKeepTheirWholeRecordsAndSaySoAboutTheRest) {
  struct Case {
    bool plover;
    std::vector<std::string> args;
    const char* name;
    std::string bytes;
    std::size_t new_size;
    const char* text;
  } cases[] = {
      {false, {"GROUPS"}, "VELLOMAR.GRP", std::string(1, '\2') + std::string(1778 + 100, 0), 2099,
       "\nConverting group database to version 3"
       "\nSaving backup of version 2 as VELLOMAR.V2G"
       "\nThe last 100 bytes of VELLOMAR.GRP are not a whole record and were dropped; VELLOMAR.V2G keeps them\n"},
      {true, {"GROUPS"}, "VELLOMAR.GRP", std::string(300, 'G'), 0,
       "\nConverting group database to version 2"
       "\nSaving backup of version 1 as VELLOMAR.V1G"
       "\nThe last 300 bytes of VELLOMAR.GRP are not a whole record and were dropped; VELLOMAR.V1G keeps them\n"},
      {true, {"OLD.DAT"}, "OLD.DAT", std::string(2 * 2000 + 1, 'E'), 2 * 2001,
       "\nConverting database OLD.DAT to version 2"
       "\nSaving backup of version 1 as VELLOMAR.V1D"
       "\nThe last 1 bytes of OLD.DAT are not a whole record and were dropped; VELLOMAR.V1D keeps them\n"},
      // A configuration is one record: what stands behind it is not converted (the backup keeps it).
      {false, {}, "VELLOMAR.CFG", std::string(1, '\2') + std::string(3632 + 67, 0), 4501,
       "\nConverting configuration file to version 3"
       "\nSaving backup of version 2 as VELLOMAR.V2C"
       "\nVELLOMAR.CFG names no database; there is no database to convert\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestContext fresh;
    StringOutput text;
    fresh.write(c.name, c.bytes);
    const int code = c.plover ? run_plover(*fresh.fs, text, c.args) : run_kestrel(*fresh.fs, text, c.args);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text.text(), c.text);
    EXPECT_EQ(fresh.read(c.name).size(), c.new_size);
    // The backup's name is cut from the expected text: the 12 characters after the first " as ",
    // which is the length of VELLOMAR.V2G. A row with a QUORVEN backup, 11 characters long, would
    // pick up one character too many.
    EXPECT_EQ(fresh.read(std::string(c.text).substr(std::string(c.text).find(" as ") + 4, 12)), c.bytes);
  }
}

// The finished file has to take the name found on disk, not the one typed, or a case-sensitive
// file system would end up with both ECHOES.DAT and Echoes.Dat. The message still shows the path
// as typed.
TEST_F(Converters, ADosPathInAnotherLetterCaseFindsTheFileAndKeepsItsName) {
  ASSERT_TRUE(t.fs->make_directory("old").ok());
  const std::string v1 = ByteImage(v1::kEchoSize).text(0, "FIDO.TEST").str();
  t.write("old/ECHOES.DAT", v1);
  EXPECT_EQ(plover({"Old\\Echoes.Dat"}), 0);
  EXPECT_EQ(out.text(),
            "\nConverting database Old\\Echoes.Dat to version 2"
            "\nSaving backup of version 1 as VELLOMAR.V1D\n");
  std::vector<DirEntry> in_folder;
  // Listing the whole folder, rather than asking for one name, is what brings a second spelling or
  // a forgotten work file to light.
  ASSERT_TRUE(t.fs->find("old/*", in_folder).ok());
  ASSERT_EQ(in_folder.size(), 1u) << "no second file in another spelling, no work file left";
  EXPECT_EQ(in_folder[0].name, "ECHOES.DAT");
  EXPECT_EQ(in_folder[0].size, static_cast<std::int64_t>(kV2EchoSize));
  EXPECT_EQ(t.read("VELLOMAR.V1D"), v1);
}

// The first two cases stop at the file named by the command, before a backup is made. In the third
// the configuration has already been converted when its database turns out to be a FIFO, so it has
// to be put back and its backup removed.
TEST_F(Converters, AFifoOrFolderWhereAFileBelongsIsRefusedWithoutWaiting) {
  // Each would block a plain open until a writer came; the run must end at once instead.
  struct Case {
    bool plover;
    std::vector<std::string> args;
    const char* config_database;  // non-null: a version 2 configuration naming this database
    const char* fifo;             // made a FIFO (the rest of the path a folder)
    const char* text;
  } cases[] = {
      {false, {"PIPE.DAT"}, nullptr, "PIPE.DAT",
       "\nCannot read PIPE.DAT: a FIFO stands where a file is expected; nothing was converted\n"},
      {true, {}, nullptr, "VELLOMAR.CFG",
       "\nCannot read VELLOMAR.CFG: a FIFO stands where a file is expected; nothing was converted\n"},
      {false, {}, "DATA\\PIPE.DAT", "data/PIPE.DAT",
       "\nConverting configuration file to version 3"
       "\nSaving backup of version 2 as VELLOMAR.V2C"
       "\nCannot read DATA\\PIPE.DAT: a FIFO stands where a file is expected; nothing was converted"
       "\nVELLOMAR.CFG is put back as it was\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestContext fresh;
    StringOutput text;
    ASSERT_TRUE(fresh.fs->make_directory("data").ok());
    // The FIFO is made by a direct system call, which needs the real path of the test folder. The
    // data folder is created beforehand because mkfifo does not create missing folders.
    ASSERT_EQ(::mkfifo(fresh.dir.file(c.fifo).c_str(), 0666), 0);
    std::string config;
    if (c.config_database) {
      config = v2_config_bytes(c.config_database);
      fresh.write("VELLOMAR.CFG", config);
    }
    const int code = c.plover ? run_plover(*fresh.fs, text, c.args) : run_kestrel(*fresh.fs, text, c.args);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(text.text(), c.text);
    if (c.config_database) {
      EXPECT_EQ(fresh.read("VELLOMAR.CFG"), config);
    }
    // Reading a FIFO fails before its own backup is due, and the configuration's backup goes when
    // the configuration is put back, so none may remain in any case.
    EXPECT_FALSE(fresh.exists("VELLOMAR.V2C") || fresh.exists("VELLOMAR.V1C") || fresh.exists("VELLOMAR.V2D"));
  }
  // A folder named as the configuration's database.
  t.write("VELLOMAR.CFG", v2_config_bytes("ECHOES"));
  // The folder is echoes and the configuration says ECHOES, so the name is matched without regard
  // to case here too. Without that match the run would report a missing database and leave the
  // configuration converted.
  ASSERT_TRUE(t.fs->make_directory("echoes").ok());
  EXPECT_EQ(kestrel({}), 1);
  EXPECT_EQ(out.text(),
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2C"
            "\nCannot read ECHOES: Is a directory; nothing was converted"
            "\nVELLOMAR.CFG is put back as it was\n");
  EXPECT_EQ(t.read("VELLOMAR.CFG"), v2_config_bytes("ECHOES"));
}

// Without a configuration in the run there is nothing to put back, so the message ends after the
// reason. "Is a directory" is the system's wording for EISDIR, so the expected text depends on the
// C library.
TEST_F(Converters, AnUnreadableDatabaseIsNamedWithTheSystemsReason) {
  t.fs->make_directory("VELLOMAR.DAT").ok();
  EXPECT_EQ(plover({"VELLOMAR.DAT"}), 1);
  EXPECT_EQ(out.text(), "\nCannot read VELLOMAR.DAT: Is a directory; nothing was converted\n");
}

}  // namespace
}  // namespace vellomar
