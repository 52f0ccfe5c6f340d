// ELIST and CONVERT as whole runs: CONVERTS.DAT built from a small EList and from a "**"
// list, and an ELIST whose default list is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

class ListImport : public ::testing::Test {
 protected:
  ListImport() {
    CFG cfg = default_config();
    cfg.ListKeeper.zone = 2;
    write("VELLOMAR.CFG", write_config_record(cfg));
  }
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "") {
    return run_program(dir.path(), "vellomar", args, keys);
  }
  template <typename Bytes>
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<ECHO> records(const std::string& bytes) {
    EXPECT_EQ(bytes.size() % kEchoSize, 0u);
    return testing::database_records(bytes);
  }
  TempDir dir;
};

// One entry of the EList: tag line, title, one line of description, the labelled lines.
std::string elist_entry(const char* tag, const char* key, const char* title, const char* day) {
  return std::string(tag) + "  " + key + "\r\n" + title + "\r\nA line about it.\r\n" +
         "Origin: TestNet                             Group: TST\r\n" + "Distribution: Zone 2\r\n" +
         "Gateways: None\r\n" + "# Nodes: 7   Volume: 30/month   Rule File: " + key + ".RUL\r\n" +
         "Flags: <Mod\r\n" + "Moderators: Ann Keeper, 2:250/100, ann@example.org\r\n" + "Last changed: " + day +
         " by Ann Keeper, 2:250/100\r\n\r\n";
}

TEST_F(ListImport, ElistWithNWritesEveryEntryAsAVersionThreeRecord) {
  const std::string list = "Preface: three echoes\r\nTAG     DESCRIPTION\r\n------ -----\r\n" +
                           elist_entry("ONE.ECHO", "ONE", "The first echo", "5-Mar-99") +
                           elist_entry("TWO.ECHO", "TWO", "The second echo", "12-Jan-26") +
                           elist_entry("THREE", "THR", "The third echo", "1-Dec-03");
  write("TEST.LST", list);
  const ProgramRun r = run({"ELIST", "TEST.LST", "/N"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nONE.ECHO")) << r.out;
  const std::string bytes = read("CONVERTS.DAT");
  ASSERT_EQ(bytes.size(), 3 * kEchoSize);
  const std::vector<ECHO> got = records(bytes);
  ASSERT_EQ(got.size(), 3u);

  // The first record byte for byte: everything not named stays zero.
  ECHO one;
  one.version = 3;
  one.areatag.assign("ONE.ECHO");
  one.key.assign("ONE");
  one.ShortDesc.assign("The first echo");
  one.LongDesc.assign("A line about it. ");
  one.OrigNetw.assign("TestNet");
  one.group.assign("TST");
  one.distribution.assign("Zone 2");
  one.gates.assign("None");
  one.nodes = 7;
  one.traffic = 30;
  one.RuleFile.assign("ONE.RUL");
  one.RestFlag = kRestModApproval;
  one.Mod[0].name.assign("Ann Keeper");
  one.Mod[0].zone = 2;
  one.Mod[0].net = 250;
  one.Mod[0].node = 100;
  one.Mod[0].email.assign("ann@example.org");
  one.Msgr.name.assign("Ann Keeper");
  one.Msgr.zone = 2;
  one.Msgr.net = 250;
  one.Msgr.node = 100;
  one.update.da_year = 1999;
  one.update.da_mon = 3;
  one.update.da_day = 5;
  // The creation date is the day of the run.
  EXPECT_TRUE(got[0].creation.is_set());
  one.creation = got[0].creation;
  const std::vector<std::uint8_t> expected = write_echo_record(one);
  EXPECT_EQ(bytes.substr(0, kEchoSize), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(got[1].areatag.view(), "TWO.ECHO");
  EXPECT_EQ(got[2].areatag.view(), "THREE");
  EXPECT_EQ(got[2].version, 3);
}

// CONVERT reads the list the last ELIST of the same run named; a run of its own has none.
// (Reading a "**" list end to end needs BATCH or OS to run ELIST first in the same run.)
TEST_F(ListImport, ConvertAsTheOnlyCommandOfARunHasNoListToRead) {
  write("OLD.LST", std::string("** OLDECHO\r\nAn old echo\r\nOldNet\r\nZone 1\r\n"));
  const ProgramRun r = run({"CONVERT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Can't find file")) << "no ELIST ran, so no name: " << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("CONVERTS.DAT")));
}

TEST_F(ListImport, ElistWithTheDefaultNameMissingSaysSoAndEndsWithZero) {
  const ProgramRun r = run({"ELIST", "/N"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("Can't find file ELIST.CUT\nPlease check your files or read\nthe documentation for more information.\n"))
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("CONVERTS.DAT")));
}

}  // namespace
}  // namespace vellomar::testing
