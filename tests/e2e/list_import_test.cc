// ELIST and CONVERT as whole runs: CONVERTS.DAT built from a small EList and from a "**"
// list, and an ELIST whose default list is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// A long list into a pipe: no counter, the tags exactly as they always were, one a line.
TEST_F(ListImport, ALongListIntoAPipeGetsNoCounter) {
  std::string list, tags;
  for (int n = 1; n <= 20000; ++n) {
    const std::string tag = "ECHO." + std::to_string(100000 + n).substr(1);
    list += elist_entry(tag.c_str(), "K", "An echo", "5-Mar-99");
    tags += "\n" + tag;
  }
  write("LONG.LST", list);
  const ProgramRun r = run({"ELIST", "LONG.LST", "/N"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::size_t first = r.out.find("\nECHO.00001");
  ASSERT_NE(first, std::string::npos) << r.out.substr(0, 2000);
  EXPECT_EQ(r.out.substr(first), tags + "\n");
  EXPECT_EQ(r.out.find_first_of("\b\x1b"), std::string::npos);
  EXPECT_EQ(read("CONVERTS.DAT").size(), 20000 * kEchoSize);
}

// E at the question opens the edit screen on the entry; what the screen leaves is what goes
// into CONVERTS.DAT, and nothing reaches the echo database.
TEST_F(ListImport, EditAtTheQuestionWritesTheEntryAsEdited) {
  write("TEST.LST", "TAG     DESCRIPTION\r\n------ -----\r\n" +
                        elist_entry("ONE.ECHO", "ONE", "The first echo", "5-Mar-99") +
                        elist_entry("TWO.ECHO", "TWO", "The second echo", "12-Jan-26") +
                        elist_entry("THREE", "THR", "The third echo", "1-Dec-03"));
  const char kCtrlY = 25, kEsc = 27;
  struct Case {
    const char* name;
    std::string keys_for_first;  // after "e"
    const char* first_title;     // ShortDesc of the first record written
  };
  const Case cases[] = {
      // Ctrl-Y empties the description field; the new text, Esc, and Y to the save question.
      {"saved", std::string(1, kCtrlY) + "Edited title\r" + kEsc + "y", "Edited title"},
      {"not saved", std::string(1, kCtrlY) + "Edited title\r" + kEsc + "n", "The first echo"},
      {"left unchanged", std::string(1, kEsc), "The first echo"},
  };
  // A database with an entry of its own (an empty one waits for a key at start-up).
  ECHO stored;
  stored.version = 3;
  stored.areatag.assign("HOME.ECHO");
  write("VELLOMAR.DAT", write_echo_record(stored));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before_database = read("VELLOMAR.DAT");
    // The second entry skipped, the third taken with Enter.
    const ProgramRun r = run({"ELIST", "TEST.LST"}, "e" + c.keys_for_first + "s\r");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr("F1-Tag F2-Status F3-Upd")) << "no edit screen: " << r.out;
    const std::string bytes = read("CONVERTS.DAT");
    ASSERT_EQ(bytes.size(), 2 * kEchoSize);
    // Record 1: version 3 at byte 0, the tag at 1 (36 bytes), ShortDesc at 37 (72 bytes; an
    // edit, as on every record, rewrites the text and its terminator only).
    std::string version_and_tag(1 + 36, '\0');
    version_and_tag[0] = 3;
    version_and_tag.replace(1, 8, "ONE.ECHO");
    EXPECT_EQ(bytes.substr(0, version_and_tag.size()), version_and_tag);
    EXPECT_EQ(bytes.substr(37, std::strlen(c.first_title) + 1), std::string(c.first_title) + '\0');
    const std::vector<ECHO> got = records(bytes);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key.view(), "ONE");  // the rest of the entry as read
    EXPECT_EQ(got[0].Mod[0].email.view(), "ann@example.org");
    EXPECT_EQ(got[1].areatag.view(), "THREE");
    EXPECT_EQ(got[1].ShortDesc.view(), "The third echo");
    EXPECT_EQ(read("VELLOMAR.DAT"), before_database);
  }
}

// CONVERT reads the list the last ELIST of the same run named; a run of its own has none.
TEST_F(ListImport, ConvertAsTheOnlyCommandOfARunHasNoListToRead) {
  write("OLD.LST", std::string("** OLDECHO\r\nAn old echo\r\nOldNet\r\nZone 1\r\n"));
  const ProgramRun r = run({"CONVERT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Can't find file")) << "no ELIST ran, so no name: " << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("CONVERTS.DAT")));
}

// The sample keeper folder as the README uses it: ELIST without a name reads its ELIST.CUT.
TEST(SampleKeeperElist, ImportsBothEntriesOfTheSampleList) {
  TempDir dir;
  std::filesystem::copy(std::string(VELLOMAR_SOURCE_DIR) + "/examples/keeper", dir.path(),
                        std::filesystem::copy_options::recursive);
  const std::string database_before = [&] {
    std::ifstream in(dir.file("VELLOMAR.DAT"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const ProgramRun r = run_program(dir.path(), "vellomar", {"ELIST", "/N"}, "");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nSAMPLE.CHAT\nSAMPLE.TECH\n")) << r.out;
  std::ifstream in(dir.file("CONVERTS.DAT"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 2 * kEchoSize);
  ECHO first, second;
  ASSERT_TRUE(read_echo_record(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kEchoSize), first));
  ASSERT_TRUE(read_echo_record(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + kEchoSize, kEchoSize), second));
  EXPECT_TRUE(first.creation.is_set());  // the day of the run

  // The sample's two blocks as the EList's lines give them.
  ECHO chat;
  chat.version = 3;
  chat.areatag.assign("SAMPLE.CHAT");
  chat.key.assign("SCHAT");
  chat.ShortDesc.assign("General chat for the sample net");
  chat.LongDesc.assign("Talk about anything that does not fit another echo. ");  // "Status:" left out
  chat.OrigNetw.assign("SampleNet");
  chat.group.assign("SMPL");
  chat.distribution.assign("Zone 2 backbone");
  chat.gates.assign("None");
  chat.space.Language.assign("English");
  chat.nodes = 25;
  chat.traffic = 40;
  chat.RuleFile.assign("SCHAT.RUL");
  chat.RestFlag = kRestRealNames;
  chat.Mod[0].name.assign("Ann Keeper");
  chat.Mod[0].zone = 2;
  chat.Mod[0].net = 250;
  chat.Mod[0].node = 100;
  chat.Mod[0].email.assign("ann@example.org");
  chat.Mod[1].name.assign("Bob Second");
  chat.Mod[1].zone = 2;
  chat.Mod[1].net = 250;
  chat.Mod[1].node = 101;
  chat.Msgr.name.assign("Ann Keeper");
  chat.Msgr.zone = 2;
  chat.Msgr.net = 250;
  chat.Msgr.node = 100;
  chat.update = date{1999, 5, 3};
  chat.creation = first.creation;
  EXPECT_EQ(first, chat);

  ECHO tech;
  tech.version = 3;
  tech.areatag.assign("SAMPLE.TECH");
  tech.key.assign("STECH");
  tech.ShortDesc.assign("Technical questions and answers");  // the "*" line passed over
  tech.LongDesc.assign("Hardware, software and mailer setups. ");
  tech.OrigNetw.assign("SampleNet");
  tech.group.assign("SMPL");
  tech.distribution.assign("Zone 2 backbone");
  tech.gates.assign("Internet gateway at 2:250/1");
  tech.nodes = 12;
  tech.traffic = 43;  // 10 a week
  tech.RestFlag = kRestMembers | kRestModApproval;
  tech.Restr.assign("Members of the sample net only");
  tech.Mod[0].name.assign("Carl Tech");
  tech.Mod[0].zone = 8;  // no zone given: the keeper's
  tech.Mod[0].net = 250;
  tech.Mod[0].node = 102;
  tech.Mod[0].email.assign("carl@example.org");
  tech.Msgr.name.assign("Carl Tech");
  tech.Msgr.zone = 8;
  tech.Msgr.net = 250;
  tech.Msgr.node = 102;
  tech.update = date{2026, 12, 1};
  tech.creation = first.creation;
  EXPECT_EQ(second, tech);

  std::ifstream database(dir.file("VELLOMAR.DAT"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(database), std::istreambuf_iterator<char>()), database_before);
}

// Two four-line blocks of the older list behind a line of its own heading.
const char kOldList[] =
    "Old echo list\r\n"
    "**FAMILY.CHAT *(CFN) Chat for families\r\n"
    "John Doe 123/45 / 123/46\r\n"
    " Traffic: 120/mo Rest: None\r\n"
    " Last Update: 3/99\r\n"
    "**OTHER.ECHO +(XYZ) Something else\r\n"
    "Jane Roe 100/1 / 100/2\r\n"
    " Traffic: 5/mo Rest: Members only\r\n"
    " Last Update: 12/98\r\n";

// The records the two blocks give, by the list's rules: zone 8 for both moderators, the
// creation date from "Last Update" on day 1, the distribution from the marker and the
// network from the group; version 0.
ECHO family_chat(const date& today) {
  ECHO e;
  e.areatag.assign("FAMILY.CHAT");
  e.group.assign("CFN");
  e.ShortDesc.assign("Chat for families");
  e.Mod[0].name.assign("John Doe ");  // the name runs up to the first digit
  e.Mod[0].zone = e.Mod[1].zone = 8;
  e.Mod[0].net = e.Mod[1].net = 123;
  e.Mod[0].node = 45;
  e.Mod[1].node = 46;
  e.traffic = 120;
  e.Restr.assign("None");
  e.creation.da_day = 1;
  e.creation.da_mon = 3;
  e.creation.da_year = 1999;
  e.update = today;
  e.distribution.assign("FamilyNet backbone/Planet Connect");
  e.OrigNetw.assign("Christian Fellowship Net");
  return e;
}

ECHO other_echo(const date& today) {
  ECHO e;
  e.areatag.assign("OTHER.ECHO");
  e.group.assign("XYZ");
  e.ShortDesc.assign("Something else");
  e.Mod[0].name.assign("Jane Roe ");
  e.Mod[0].zone = e.Mod[1].zone = 8;
  e.Mod[0].net = e.Mod[1].net = 100;
  e.Mod[0].node = 1;
  e.Mod[1].node = 2;
  e.traffic = 5;
  e.Restr.assign("Members only");
  e.creation.da_day = 1;
  e.creation.da_mon = 12;
  e.creation.da_year = 1998;
  e.update = today;
  e.distribution.assign("FamilyNet backbone");
  e.OrigNetw.assign("FamilyNet");
  return e;
}

std::string record_bytes(const ECHO& e) {
  const std::vector<std::uint8_t> bytes = write_echo_record(e);
  return std::string(bytes.begin(), bytes.end());
}

// CONVERT reads the list the run's last ELIST named: in a batch file, ELIST of the old list
// (which finds no EList entry in it) and then CONVERT of the same file, without questions.
TEST_F(ListImport, ConvertInABatchReadsTheListTheElistBeforeItNamed) {
  write("OLD.LST", std::string(kOldList));
  write("RUN.BAT", std::string("ELIST OLD.LST /N\r\nCONVERT\r\n"));
  const ProgramRun r = run({"BATCH", "RUN.BAT"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // Each block's four lines are shown as they are read.
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n**FAMILY.CHAT *(CFN) Chat for families\nJohn Doe 123/45 / 123/46\n"))
      << r.out;
  const std::string bytes = read("CONVERTS.DAT");
  ASSERT_EQ(bytes.size(), 2 * kEchoSize) << r.out;
  const date today = records(bytes)[0].update;  // the day of the run
  EXPECT_TRUE(today.is_set());
  EXPECT_EQ(bytes.substr(0, kEchoSize), record_bytes(family_chat(today)));
  EXPECT_EQ(bytes.substr(kEchoSize), record_bytes(other_echo(today)));
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("Importing OLD.LST and creating \"CONVERTS.DAT\""));
}

// From the pull-down menu's command shell the questions are asked: the first block skipped,
// the second edited; the record written starts from nothing but the second block.
TEST_F(ListImport, ConvertFromTheMenusCommandShellAsksAndEdits) {
  write("OLD.LST", std::string(kOldList));
  ECHO stored;
  stored.version = 3;
  stored.areatag.assign("HOME.ECHO");
  write("VELLOMAR.DAT", write_echo_record(stored));
  const std::string before_database = read("VELLOMAR.DAT");
  const char kCtrlY = 25, kEsc = 27;
  const std::string keys = std::string("so") +        // Special, Operation Sys
                           "ELIST OLD.LST /N\r" + "CONVERT\r" +
                           "s" +                       // FAMILY.CHAT skipped
                           "e" + kCtrlY + "Renamed\r" + kEsc + "y" +  // OTHER.ECHO edited and saved
                           "EXIT\r" + kEsc;           // out of the shell, off the bar
  const ProgramRun r = run({"MENU"}, keys);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Skip/Edit/Next/Quit? (s/e/N/q) S")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Exiting Vellomar Operating System")) << r.out;
  const std::string bytes = read("CONVERTS.DAT");
  ASSERT_EQ(bytes.size(), kEchoSize) << r.out;
  const date today = records(bytes)[0].update;
  ECHO want = other_echo(today);
  want.ShortDesc.assign("Renamed");
  // The edit rewrote the description's text and terminator over "Something else".
  std::copy_n("Something else" + 8, 7, want.ShortDesc.raw.begin() + 8);
  EXPECT_EQ(bytes, record_bytes(want));
  EXPECT_EQ(read("VELLOMAR.DAT"), before_database);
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
