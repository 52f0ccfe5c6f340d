// kestrel and plover as the keeper runs them, in a folder of the test's own, with files laid
// out by hand in the old layouts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/byte_image.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {
namespace {

// Runs the converters as separate programs and judges them by exit code, printed text and the
// bytes left on disk. The builders lay out old records by byte offset, the fixture writes them to
// a temporary folder, and each test reads the files back after the run. Data moves one version at
// a time: plover turns version 1 into 2, and kestrel turns 2 into 3, so a version 1 file has to
// pass through plover first. Backups are checked along with the results, because an original must
// survive both a refused and a failed conversion.
std::string v1_echo(const std::string& tag, const std::string& title) {
  ByteImage e(2000);
  e.text(0, tag).text(36, title).text(1142, "Mo Messenger").u16(1178 + 50, 2).u16(1178 + 52, 250);
  return e.str();
}

// Version 2 opens with a version byte, which moves the text along by one: the tag goes from 0 to
// 1, the title from 36 to 37, and the record from 2000 to 2001 bytes.
std::string v2_echo(const std::string& tag) {
  ByteImage e(2001);
  e.u8(0, 2).text(1, tag).text(37, "A version 2 echo");
  return e.str();
}

std::string v2_group(const std::string& abbr) {
  ByteImage g(1779);
  g.u8(0, 2).text(1, "FidoNet").text(1496, abbr);
  return g.str();
}

// GoogleTest builds a new fixture for each test, so no test sees files or backups from another.
class ConverterRuns : public ::testing::Test {
 protected:
  TempDir dir;

  ProgramRun run(const std::string& program, const std::vector<std::string>& args = {}) {
    return run_program(dir.path(), program, args);
  }
  // The stream closes when the method returns, so the bytes are on disk before a program is run on
  // them.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a missing file fails a comparison
  // with expected content instead of raising an error.
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.file(name)); }
};

TEST_F(ConverterRuns, AVersionThreeConfigurationIsLeftWithItsDatabase) {
  CFG c;
  c.version = 3;
  c.database.assign("VELLOMAR.DAT");
  const std::vector<std::uint8_t> cfg = write_config_record(c);
  write("VELLOMAR.CFG", as_string(cfg));
  // The database is deliberately still version 2: if kestrel went on past the finished
  // configuration, these bytes would change.
  write("VELLOMAR.DAT", v2_echo("OLD.ONE"));
  const ProgramRun r = run("kestrel");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "\nThis is already a version 3 configuration file\n");
  EXPECT_EQ(read("VELLOMAR.DAT"), v2_echo("OLD.ONE"));
  EXPECT_FALSE(exists("VELLOMAR.V2C") || exists("VELLOMAR.V2D"));
}

TEST_F(ConverterRuns, GroupsConvertOnceWhateverTheWordsCase) {
  write("VELLOMAR.GRP", v2_group("FIDO") + v2_group("ZED"));
  const ProgramRun first = run("kestrel", {"groups"});
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out,
            "\nConverting group database to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2G\n");
  const std::string converted = read("VELLOMAR.GRP");
  // This must stop the test on failure, since substr below throws when its start lies past the end
  // of a short file.
  ASSERT_EQ(converted.size(), 2u * kGroupSize);
  // The explicit length 4 keeps the closing NUL in the comparison; without it the string would end
  // after "ZED". Looking in the second record also proves that the first has its full new size.
  EXPECT_EQ(converted.substr(kGroupSize + 1816, 4), std::string("ZED\0", 4));
  EXPECT_EQ(read("VELLOMAR.V2G"), v2_group("FIDO") + v2_group("ZED"));

  const ProgramRun second = run("kestrel", {"GROUPS"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "\nThis is already a version 3 group database\n");
  EXPECT_EQ(read("VELLOMAR.GRP"), converted);
}

TEST_F(ConverterRuns, ATakenBackupNameLeavesEverythingUntouched) {
  write("VELLOMAR.DAT", v1_echo("FIDO.TEST", "An echo"));
  write("VELLOMAR.V1D", "the keeper's earlier backup");
  const ProgramRun r = run("plover", {"VELLOMAR.DAT"});
  // A refusal over a taken backup name still exits with 0, so only the message and the unchanged
  // files tell it from a conversion.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "\nConverting database VELLOMAR.DAT to version 2"
            "\nSaving backup of version 1 as VELLOMAR.V1D"
            "\nBackup file already created - \nDelete or rename VELLOMAR.V1D\n");
  EXPECT_EQ(read("VELLOMAR.DAT"), v1_echo("FIDO.TEST", "An echo"));
  EXPECT_EQ(read("VELLOMAR.V1D"), "the keeper's earlier backup");
}

TEST_F(ConverterRuns, PloverThenKestrelGiveFilesTheKeepersProgramLists) {
  ByteImage cfg(3603);
  // The path uses a backslash and mixed case, while the file on disk is echoes/LIST.DAT, so the
  // programs must match both separator and case to find it.
  cfg.u8(0, 1).text(1, "Kim Keeper").text(306, "ECHOES\\List.dat");
  write("VELLOMAR.CFG", cfg.str());
  std::filesystem::create_directory(dir.file("echoes"));
  write("echoes/LIST.DAT", v1_echo("FIDO.TEST", "A test echo") + v1_echo("ZED.ECHO", "The last one"));

  const ProgramRun refused = run("vellomar", {"LIST"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.out, ::testing::HasSubstr("Need to update files with kestrel"));

  const ProgramRun plover = run("plover");
  EXPECT_EQ(plover.exit_code, 0) << plover.out;
  // The configuration shrinks from 3603 to 3528 bytes, while the database grows by one byte per
  // record, from 4000 to 4002.
  EXPECT_EQ(read("VELLOMAR.CFG").size(), 3528u);
  EXPECT_EQ(read("echoes/LIST.DAT").size(), 2u * 2001u);
  const ProgramRun kestrel = run("kestrel");
  EXPECT_EQ(kestrel.exit_code, 0) << kestrel.out;
  EXPECT_EQ(kestrel.out,
            "\nConverting configuration file to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2C"
            "\nConverting database ECHOES\\List.dat to version 3"
            "\nSaving backup of version 2 as VELLOMAR.V2D\n");
  EXPECT_EQ(read("echoes/LIST.DAT").size(), 2u * kEchoSize);
  // Each backup extension carries the old version and the kind of file, so kestrel's backups do
  // not collide with those plover has just made.
  for (const char* backup : {"VELLOMAR.V1C", "VELLOMAR.V1D", "VELLOMAR.V2C", "VELLOMAR.V2D"}) {
    EXPECT_TRUE(exists(backup)) << backup;
  }

  const ProgramRun list = run("vellomar", {"LIST"});
  EXPECT_EQ(list.exit_code, 0) << list.out;
  EXPECT_THAT(list.out, ::testing::HasSubstr("\nFIDO.TEST           A test echo")) << list.out;
  EXPECT_THAT(list.out, ::testing::HasSubstr("\nZED.ECHO            The last one")) << list.out;

  // The group file the same way, as the keeper's notes give the order.
  ByteImage group(512);
  // The numbers 3 and 4 written here come back as the end of "2:3/4" in the published line below.
  group.text(0, "FIDO").text(295, "Carl Contact").u16(331 + 50, 2).u16(331 + 52, 3).u16(331 + 54, 4);
  group.text(389, "FidoNet").u16(410, 2).text(412, "The Fido group").text(485, "FIDO.INF");
  // Five old records: the keeper's program reads a group file of less than one new record
  // as empty, without its refusal.
  std::string groups_v1;
  for (int i = 0; i < 5; ++i) groups_v1 += group.str();
  write("VELLOMAR.GRP", groups_v1);
  const ProgramRun old_groups = run("vellomar", {"PUBLISH", "GROUPS"});
  EXPECT_EQ(old_groups.exit_code, 1);
  EXPECT_THAT(old_groups.out, ::testing::HasSubstr("\nNeed to update group database files with kestrel"))
      << old_groups.out;
  const ProgramRun plover_groups = run("plover", {"GROUPS"});
  EXPECT_EQ(plover_groups.exit_code, 0) << plover_groups.out;
  const ProgramRun kestrel_groups = run("kestrel", {"GROUPS"});
  EXPECT_EQ(kestrel_groups.exit_code, 0) << kestrel_groups.out;
  EXPECT_EQ(read("VELLOMAR.GRP").size(), 5 * kGroupSize);
  const ProgramRun groups = run("vellomar", {"PUBLISH", "GROUPS"});
  EXPECT_EQ(groups.exit_code, 0) << groups.out;
  // Columns are padded with spaces: "FidoNet" and 12 blanks fill 19 places. The CR LF pairs can be
  // matched because read opens the file in binary mode.
  const std::string line = "\r\nFidoNet" + std::string(12, ' ') + "    2  Carl Contact" + std::string(6, ' ') +
                           " 2:3/4" + std::string(6, ' ') + " FIDO.INF    \r\n^The Fido group";
  EXPECT_THAT(read("GROUPS.LST"), ::testing::HasSubstr(line)) << read("GROUPS.LST");
}

TEST_F(ConverterRuns, AFileSizeLimitLeavesTheOriginalComplete) {
  std::string old;
  for (int i = 0; i < 5; ++i) old += v2_echo("ECHO." + std::to_string(i));
  write("VELLOMAR.DAT", old);
  // The limit stops the new file (5 x 2481 bytes) long before its end; the signal it would
  // raise is ignored, so the write itself fails as on a full disk.
  const std::string command = "cd " + shell_quote(dir.path()) + " && ulimit -f 4 && trap '' XFSZ && " +
                              shell_quote(binary_dir() + "/kestrel") + " VELLOMAR.DAT >" +
                              shell_quote(dir.path() + ".out") + "; echo $? >" + shell_quote(dir.path() + ".rc");
  // The shell's own status is that of the last echo, so this shows only that a shell could be
  // started; kestrel's code comes from the .rc file.
  ASSERT_NE(std::system(command.c_str()), -1);
  std::ifstream out_file(dir.path() + ".out");
  const std::string out((std::istreambuf_iterator<char>(out_file)), std::istreambuf_iterator<char>());
  std::ifstream rc_file(dir.path() + ".rc");
  // If the .rc file is missing or empty, the extraction leaves -1 in place, which cannot pass for
  // the expected 1.
  int rc = -1;
  rc_file >> rc;
  std::filesystem::remove(dir.path() + ".out");
  std::filesystem::remove(dir.path() + ".rc");

  EXPECT_EQ(rc, 1) << out;
  EXPECT_THAT(out, ::testing::HasSubstr("\nCannot write the new VELLOMAR.DAT: ")) << out;
  EXPECT_THAT(out, ::testing::HasSubstr("\nVELLOMAR.DAT is left as it was\n")) << out;
  EXPECT_EQ(read("VELLOMAR.DAT"), old);
  // A leftover backup would occupy the very name the next attempt needs.
  EXPECT_FALSE(exists("VELLOMAR.V2D"));
  EXPECT_FALSE(exists("VELLOMAR.DAT.new"));
}

}  // namespace
}  // namespace vellomar::testing
