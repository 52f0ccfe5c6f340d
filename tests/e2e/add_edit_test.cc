// ADD and EDIT driven by piped keys (a 0 byte and a scan code for an extended key), with the
// records they leave on disk checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

// The program runs on the real clock (a preloaded fake clock would not mix with the
// sanitizer build): the dates it stamps are today's.
date today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::int16_t>(local.tm_year + 1900), static_cast<std::int8_t>(local.tm_mday),
          static_cast<std::int8_t>(local.tm_mon + 1)};
}
const std::string kF2 = std::string("\0<", 2), kF7 = std::string("\0A", 2), kUp = std::string("\0H", 2),
                  kPgDn = std::string("\0Q", 2), kPgUp = std::string("\0I", 2);
constexpr const char* kCtrlY = "\x19";

class AddAndEdit : public ::testing::Test {
 protected:
  TempDir dir;

  void SetUp() override {
    // A first run writes the default configuration (no database records yet matter).
    write_records({record("SEED", "The first echo")});
    (void)run_program(dir.path(), "vellomar", {"CLS"});
    ASSERT_TRUE(std::filesystem::exists(dir.file("VELLOMAR.CFG")));
  }

  ProgramRun run(const std::vector<std::string>& args, const std::string& keys) {
    return run_program(dir.path(), "vellomar", args, keys);
  }
  static ECHO record(const char* tag, const char* title) {
    ECHO e;
    e.version = 3;
    e.areatag.assign(tag);
    e.ShortDesc.assign(title);
    e.Mod[0].name.assign("Ann Moderator");
    e.Mod[0].zone = 2;
    e.Mod[0].net = 250;
    e.Mod[0].node = 1;
    e.creation = {2024, 5, 3};
    e.update = {2025, 6, 4};
    return e;
  }
  void write_records(const std::vector<ECHO>& echoes) {
    const std::string bytes = testing::database_bytes(echoes);
    std::ofstream(dir.file("VELLOMAR.DAT"), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<ECHO> records() {
    return testing::database_records(read("VELLOMAR.DAT"));
  }
  CFG config() {
    const std::string bytes = read("VELLOMAR.CFG");
    CFG c;
    EXPECT_TRUE(read_config_record(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), c));
    return c;
  }
};

TEST_F(AddAndEdit, AddAsksEveryQuestionAndStoresTheNewEcho) {
  const std::string keys = std::string("new echo\r") +  // the blank is dropped, letters folded
                           "A test echo\r" "Joe Mod\r" "2:250/10.3@fidonet\r" "joe@example.org\r"
                           "Co Mod\r" "1:123/45\r" "co@example.org\r"
                           "\r"                                  // no second co-moderator
                           "first line\r" "second line\r" "\r"   // the description ends
                           "120\r" "FidoNet\r" "World\r"
                           "n"                                   // no edit
                           "n";                                  // no notification
  const ProgramRun r = run({"ADD"}, keys);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nEnter areatag    : "));
  EXPECT_THAT(r.out, ::testing::HasSubstr("CoMod Addr(z:n/n.n@s): 1:123/45\n")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Long Description : \n > first line\n > second line\n > \nTraffic (/mon)   : 120\n"))
      << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nView/edit entry (Y/n)? N")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Notify the moderator (Y/n)? N")) << r.out;

  const CFG cfg = config();
  ECHO want;
  want.version = 3;
  want.areatag.assign("NEWECHO");
  want.ShortDesc.assign("A test echo");
  want.Mod[0].name.assign("Joe Mod");
  want.Mod[0].zone = 2;
  want.Mod[0].net = 250;
  want.Mod[0].node = 10;
  want.Mod[0].point = 3;
  want.Mod[0].domain.assign("fidonet");
  want.Mod[0].email.assign("joe@example.org");
  want.Mod[1].name.assign("Co Mod");
  want.Mod[1].zone = 1;
  want.Mod[1].net = 123;
  want.Mod[1].node = 45;
  want.Mod[1].email.assign("co@example.org");
  want.LongDesc.assign("first line second line ");
  want.traffic = 120;
  want.OrigNetw.assign("FidoNet");
  want.distribution.assign("World");
  want.creation = today();
  want.update = today();
  want.ActiveStatus = (cfg.defbit & kDefNewActive) ? kStatusActive : kStatusUnlisted;
  // The messenger is the list keeper, without the keeper's email.
  want.Msgr.name = cfg.ListKeeper.name;
  want.Msgr.zone = cfg.ListKeeper.zone;
  want.Msgr.net = cfg.ListKeeper.net;
  want.Msgr.node = cfg.ListKeeper.node;
  want.Msgr.point = cfg.ListKeeper.point;
  want.Msgr.domain = cfg.ListKeeper.domain;

  const std::string bytes = read("VELLOMAR.DAT");
  ASSERT_EQ(bytes.size(), 2 * kEchoSize);
  const std::vector<std::uint8_t> image = write_echo_record(want);
  EXPECT_EQ(bytes.substr(kEchoSize), std::string(image.begin(), image.end()));
}

// Saying yes to the notification after ADD sends it as netmail to the new echo's moderator.
TEST_F(AddAndEdit, AddNotifiesTheModeratorByNetmailWhenAskedTo) {
  const std::string keys = std::string("NEWECHO\r") + "A test echo\r" "Joe Mod\r" "2:250/10\r" "\r"
                           "\r"        // no co-moderator
                           "\r"        // no description
                           "\r\r\r"  // traffic, network, distribution left empty
                           "n"        // no edit
                           "y";       // notify
  const ProgramRun r = run({"ADD"}, keys);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("not available yet"), std::string::npos) << r.out;
  bool sent = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("MAIL"))) {
    const std::string text = read("MAIL/" + entry.path().filename().string());
    if (text.find("Joe Mod") != std::string::npos && text.find("NEWECHO") != std::string::npos) sent = true;
  }
  EXPECT_TRUE(sent) << r.out;
}

TEST_F(AddAndEdit, AddOfAnExistingTagOffersTheEditScreenAndNeverASecondRecord) {
  const ProgramRun r = run({"ADD"}, std::string("seed\r") + "\n" + "\x1b");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nArea \"SEED\" already exists\nUpdate/cancel (U/c)? ")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("F1-Tag F2-Status F3-Upd")) << r.out;  // the edit screen
  EXPECT_EQ(read("VELLOMAR.DAT").size(), kEchoSize);
  // Cancelled: no edit screen either.
  const ProgramRun c = run({"-a"}, "SEED\rc");
  EXPECT_THAT(c.out, ::testing::Not(::testing::HasSubstr("F1-Tag"))) << c.out;
  EXPECT_EQ(read("VELLOMAR.DAT").size(), kEchoSize);
}

TEST_F(AddAndEdit, TheTagPromptBeepsAtTheThirtySixthCharacter) {
  const ProgramRun r = run({"ADD"}, std::string(36, 'x') + "\r" + "\r\r\r\r\r\r\r\r\r\rnn");
  EXPECT_THAT(r.out, ::testing::HasSubstr(std::string(35, 'X') + "\a"));
  ASSERT_EQ(records().size(), 2u);
  EXPECT_EQ(records()[1].areatag.view(), std::string(35, 'X'));
}

TEST_F(AddAndEdit, EditChangesAnAddressAFlagAndTheStatusAndSaves) {
  write_records({record("SEED", "The first echo"), record("SECOND", "The second echo")});
  const std::string keys = std::string("\r\r") + kCtrlY + "2:250/99\r" +  // field 4, Mod[0]'s address
                           kF7 + "3" +                                   // Mod Perm Req on
                           kF2 + kF2 + kF2 +                             // round to Active again
                           "\x1b" "y";
  const ProgramRun r = run({"EDIT", "second"}, keys);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("Save changes (Y/n)? Y")) << r.out;
  const std::vector<ECHO> now = records();
  ASSERT_EQ(now.size(), 2u);
  ECHO want = record("SECOND", "The second echo");
  want.Mod[0].node = 99;
  want.RestFlag = kRestModApproval;
  want.deletion = today();  // set on the way through Deleted, and kept
  EXPECT_EQ(now[1], want);
  EXPECT_EQ(now[0], record("SEED", "The first echo"));
}

TEST_F(AddAndEdit, EscAfterNoChangeAsksNothing) {
  write_records({record("SEED", "The first echo")});
  const std::string before = read("VELLOMAR.DAT");
  const ProgramRun r = run({"EDIT", "SEED"}, std::string("\r\r\r") + kUp + "\x1b");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Save changes"))) << r.out;
  EXPECT_EQ(read("VELLOMAR.DAT"), before);
}

TEST_F(AddAndEdit, PagingPastTheLastRecordLeavesTheScreen) {
  write_records({record("SEED", "The first echo"), record("SECOND", "The second echo")});
  // PgDn from SEED reaches SECOND; a second PgDn has nothing behind it and leaves; the Esc
  // that follows is left over for the wait behind the screen.
  const ProgramRun r = run({"EDIT", "SEED"}, kPgDn + kPgDn + "x");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("SECOND"));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Save changes")));
  EXPECT_THAT(r.out, ::testing::HasSubstr(" - any key - "));
  // PgUp before the first record leaves as well.
  const ProgramRun up = run({"EDIT", "SEED"}, kPgUp + "x");
  EXPECT_THAT(up.out, ::testing::HasSubstr(" - any key - "));
}

TEST_F(AddAndEdit, UpFromTheFirstFieldReachesTheRuleFileName) {
  write_records({record("SEED", "The first echo")});
  const ProgramRun r = run({"EDIT", "SEED"}, kUp + "RULES.TXT\r" + "\x1b" + "y");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].RuleFile.view(), "RULES.TXT");
}

TEST_F(AddAndEdit, FullFieldsWithoutTerminatorsAreShownCutAndLeftAlone) {
  std::vector<std::uint8_t> image = write_echo_record(record("FULL", "x"));
  // Every text field of the record filled to its last byte, no terminator anywhere.
  ECHO full;
  ASSERT_TRUE(read_echo_record(image, full));
  auto fill = [](auto& field, char c) { field.raw.fill(c); };
  fill(full.areatag, 'T');
  fill(full.ShortDesc, 'S');
  fill(full.Restr, 'R');
  for (NODE& n : full.Mod) {
    fill(n.name, 'N');
    fill(n.email, 'E');
    fill(n.domain, 'D');
  }
  fill(full.Msgr.name, 'M');
  fill(full.OrigNetw, 'O');
  fill(full.group, 'G');
  fill(full.distribution, 'I');
  fill(full.gates, 'W');
  fill(full.RuleFile, 'F');
  fill(full.password, 'P');
  fill(full.LongDesc, 'L');
  write_records({full});
  const std::string before = read("VELLOMAR.DAT");
  // Through every field of the cycle and out again: nothing was changed, nothing is asked.
  const ProgramRun e = run({"EDIT", std::string(36, 'T')}, std::string(25, '\r') + "\x1b");
  EXPECT_EQ(e.exit_code, 0) << e.err;
  EXPECT_THAT(e.out, ::testing::Not(::testing::HasSubstr("Save changes")));
  EXPECT_THAT(e.out, ::testing::HasSubstr(std::string(35, 'T') + "     Listed: ")) << e.out;
  EXPECT_THAT(e.out, ::testing::Not(::testing::HasSubstr(std::string(36, 'T') + "     Listed: ")));
  EXPECT_EQ(read("VELLOMAR.DAT"), before);
}

TEST_F(AddAndEdit, ClosedInputNeverHangsTheScreen) {
  write_records({record("SEED", "The first echo")});
  const std::string before = read("VELLOMAR.DAT");
  const ProgramRun r = run({"EDIT", "SEED"}, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read("VELLOMAR.DAT"), before);
}

TEST_F(AddAndEdit, RuleFileMissingOrBinaryShowsWithoutHarm) {
  ECHO e = record("SEED", "The first echo");
  e.RuleFile.assign("SEED.RUL");
  write_records({e});
  const std::string before = read("VELLOMAR.DAT");
  const std::string f5 = std::string("\0?", 2);
  ProgramRun missing = run({"EDIT", "SEED"}, f5 + "\x1b");
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_THAT(missing.out, ::testing::Not(::testing::HasSubstr("Reading rule file")));
  std::filesystem::create_directories(dir.file("RULES"));
  {
    std::ofstream out(dir.file("RULES/SEED.RUL"), std::ios::binary);
    for (int i = 0; i < 5000; ++i) out.put(static_cast<char>(i * 37));
  }
  ProgramRun binary = run({"EDIT", "SEED"}, f5 + "q" + std::string(40, ' ') + "\x1b");
  EXPECT_EQ(binary.exit_code, 0) << binary.err;
  EXPECT_THAT(binary.out, ::testing::HasSubstr("Reading rule file \"SEED.RUL\" for area SEED")) << config().rulepath.view();
  EXPECT_EQ(read("VELLOMAR.DAT"), before);
}

TEST_F(AddAndEdit, DescriptionImportKeepsLinesCutToSeventyNine) {
  write_records({record("SEED", "The first echo")});
  {
    std::ofstream out(dir.file("DESC.TXT"), std::ios::binary);
    out << "Kept line\r\n" << "Dropped line\r\n" << std::string(5000, 'z') << "\r\n";
  }
  const std::string f8 = std::string("\0B", 2);
  // The name, yes, then keep, discard, and keep every piece of the long line.
  const ProgramRun r = run({"EDIT", "SEED"}, f8 + "DESC.TXT\r" + "y" + "k" + "d" + std::string(80, 'k') + "\x1b" + "y");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<ECHO> now = records();
  ASSERT_EQ(now.size(), 1u);
  const std::string_view desc = now[0].LongDesc.view();
  // The imported description starts with a blank; a piece of 79 characters keeps all 79 (only a line end is cut).
  EXPECT_TRUE(desc.starts_with(" Kept line " + std::string(79, 'z') + " ")) << desc;
  EXPECT_THAT(desc, ::testing::Not(::testing::HasSubstr("Dropped")));
  EXPECT_LT(desc.size(), 996u + 79u);
}

}  // namespace
}  // namespace vellomar::testing
