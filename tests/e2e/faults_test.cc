// The whole program under faults: a file-size limit, files it may only read, a FIFO where a
// file belongs. Failures are said, with the file and the reason, and a non-zero exit code;
// the files are left as they were; nothing hangs.
//
// Tests run as root here, and root may write a read-only file. So a read-only run starts
// the program as the user nobody (setpriv, from util-linux) on files that belong to root
// and are mode 0444, in a folder everyone may write (for the logs). A size limit binds root
// as well: `ulimit -f` is used as it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/history.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/byte_image.h"
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

// A bound for a run that would otherwise block on a FIFO: timeout's 124 fails the test.
constexpr const char* kNoHang = "timeout 20 ";

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    CFG cfg = default_config();
    write("VELLOMAR.CFG", write_config_record(cfg));
    ECHO alpha = echo("ALPHA", "COOK"), beta = echo("BETA", "HOBBY");
    // 4962 bytes: BETA crosses a 4096-byte limit
    write("VELLOMAR.DAT", testing::as_bytes(testing::database_bytes({alpha, beta})));
    std::vector<HISTENTRY> history;
    for (int i = 0; i < 60; ++i) {  // 5160 bytes, all dated after the pack date below
      HISTENTRY h{};
      h.when = date{2026, 1, 12};
      h.areatag.assign(i % 2 ? "ALPHA" : "BETA");
      h.action.assign("updated");
      history.push_back(h);
    }
    write("VELLOMAR.HIS", testing::as_bytes(testing::history_bytes(history)));
  }

  static ECHO echo(const char* tag, const char* group) {
    ECHO e;
    e.version = kRecordVersion;
    e.areatag.assign(tag);
    e.ShortDesc.assign(std::string(tag) + " talk");
    e.group.assign(group);
    e.ActiveStatus = kStatusActive;
    return e;
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The configuration, database and history may be read but not written by the run.
  std::string read_only_prefix() {
    ::chmod(dir.path().c_str(), 0777);
    for (const char* name : {"VELLOMAR.CFG", "VELLOMAR.DAT", "VELLOMAR.HIS"}) ::chmod(dir.file(name).c_str(), 0444);
    if (::geteuid() != 0) return "";
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  ProgramRun run(const std::vector<std::string>& args, const std::string& prefix = kNoHang) {
    return run_program(dir.path(), "vellomar", args, "", "", prefix);
  }

  TempDir dir;
};

TEST_F(Faults, EveryWritingCommandSaysWhyItCannotWriteAndChangesNothing) {
  ASSERT_EQ(std::system("command -v setpriv >/dev/null"), 0) << "setpriv (util-linux) is needed";
  const std::vector<std::vector<std::string>> commands = {
      {"DROP", "BETA"},          {"DELETE", "BETA"},      {"UPDATE", "BETA", "/N"},
      {"UPDATE", "@HOBBY", "/N"}, {"ACTIVATE", "BETA"},  {"HISTORY", "1/1/2020", "PACK"},
  };
  struct Fault {
    const char* name;
    bool read_only;
  };
  for (const Fault fault : {Fault{"ulimit -f 4", false}, Fault{"read-only", true}}) {
    for (const auto& words : commands) {
      SetUp();
      const std::string db = read("VELLOMAR.DAT"), history = read("VELLOMAR.HIS");
      const std::string prefix =
          fault.read_only ? std::string(kNoHang) + read_only_prefix() : std::string("ulimit -f 4; ") + kNoHang;
      const ProgramRun r = run(words, prefix);
      const bool history_command = words[0] == "HISTORY";
      const std::string what = std::string(fault.name) + " " + words[0] + " " + words[1];
      EXPECT_EQ(r.exit_code, history_command ? 1 : 13) << what << "\n" << r.out << r.err;
      EXPECT_THAT(r.err, ::testing::HasSubstr("\nCannot write VELLOMAR.")) << what << ": " << r.err;
      const char* reason = fault.read_only ? "Permission denied" : "File too large";
      EXPECT_THAT(r.err, ::testing::HasSubstr(reason)) << what << ": " << r.err;
      EXPECT_EQ(read("VELLOMAR.DAT"), db) << what;
      EXPECT_EQ(read("VELLOMAR.HIS"), history) << what;
      const std::string log = read("VELLOMAR.LOG");
      for (const char* claim : {"Deleting echo", "Updating area", "Activating area"}) {
        EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(claim))) << what << " logged " << claim;
      }
      EXPECT_THAT(read("ERROR.LOG"), ::testing::HasSubstr("Cannot write VELLOMAR.")) << what;
      ::chmod(dir.file("VELLOMAR.CFG").c_str(), 0644);
      ::chmod(dir.file("VELLOMAR.DAT").c_str(), 0644);
      ::chmod(dir.file("VELLOMAR.HIS").c_str(), 0644);
      std::filesystem::remove(dir.file("VELLOMAR.LOG"));
      std::filesystem::remove(dir.file("ERROR.LOG"));
    }
  }
}

TEST_F(Faults, AReadOnlyConfigurationAndDatabaseServeTheReadingCommands) {
  ASSERT_EQ(std::system("command -v setpriv >/dev/null"), 0) << "setpriv (util-linux) is needed";
  const std::string cfg = read("VELLOMAR.CFG");
  const std::string prefix = std::string(kNoHang) + read_only_prefix();
  const ProgramRun list = run({"LIST"}, prefix);
  EXPECT_EQ(list.exit_code, 0) << list.out << list.err;
  EXPECT_THAT(list.out, ::testing::HasSubstr("\nALPHA               (COOK) ALPHA talk")) << list.out;
  EXPECT_THAT(list.out, ::testing::HasSubstr("\nBETA                (HOBBY) BETA talk")) << list.out;
  const ProgramRun display = run({"DISPLAY", "BETA"}, prefix);
  EXPECT_EQ(display.exit_code, 0) << display.out << display.err;
  EXPECT_THAT(display.out, ::testing::HasSubstr("BETA talk")) << display.out;
  const ProgramRun history = run({"HISTORY", "ALPHA"}, prefix);
  EXPECT_EQ(history.exit_code, 0) << history.out << history.err;
  EXPECT_THAT(history.out, ::testing::HasSubstr("\n    ALPHA                was updated")) << history.out;
  EXPECT_EQ(read("VELLOMAR.CFG"), cfg) << "a read-only configuration is used, never rewritten";
  EXPECT_EQ(list.err, "");
}

TEST_F(Faults, AFifoWhereAFileBelongsIsRefusedWithoutBlocking) {
  struct Case {
    const char* fifo;
    std::vector<std::string> words;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"VELLOMAR.HIS", {"HISTORY"}, 1, "\nCannot open VELLOMAR.HIS: a FIFO stands where a file is expected\n"},
      {"VELLOMAR.HIS", {"UPDATE", "BETA", "/N"}, 1,
       "\nCannot write VELLOMAR.HIS: a FIFO stands where a file is expected\n"},
      {"PIPE.FMT", {"DISPLAY", "BETA", "LIKE", "PIPE.FMT"}, 1,
       "\nCannot open PIPE.FMT: a FIFO stands where a file is expected\n"},
      {"VELLOMAR.DAT", {"LIST"}, 1, "\nCannot open VELLOMAR.DAT: a FIFO stands where a file is expected\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::filesystem::remove(dir.file(c.fifo));
    ASSERT_EQ(::mkfifo(dir.file(c.fifo).c_str(), 0666), 0);
    const ProgramRun r = run(c.words);
    EXPECT_EQ(r.exit_code, c.code) << c.fifo << " " << c.words[0] << "\n" << r.out << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr(c.message)) << c.words[0] << ": " << r.err;
    std::filesystem::remove(dir.file(c.fifo));
  }
}

// An areas file or a rule file that is a FIFO or a folder: refused at once, with the file
// and the reason; POST RULES posts nothing.
TEST_F(Faults, AFifoOrFolderAsAreasFileOrRuleFileIsRefused) {
  struct Case {
    const char* name;
    bool folder;
    std::vector<std::string> words;
    int code;
    const char* message;
  };
  const std::string fifo = "a FIFO stands where a file is expected\n";
  const std::string folder = "Is a directory\n";
  const Case cases[] = {
      {"AREAS.BBS", false, {"LIST", "#2:250/1"}, 0, "Can't open AREAS.BBS: "},
      {"AREAS.BBS", true, {"LIST", "#2:250/1"}, 0, "Can't open AREAS.BBS: "},
      {"MY.BBS", false, {"LIST", "!MY.BBS"}, 0, "Can't open MY.BBS: "},
      {"MY.BBS", true, {"LIST", "!MY.BBS"}, 0, "Can't open MY.BBS: "},
      {"BETA.RUL", false, {"DISPLAY", "BETA", "RULES"}, 1, "\nCannot open BETA.RUL: "},
      {"BETA.RUL", true, {"DISPLAY", "BETA", "RULES"}, 1, "\nCannot open BETA.RUL: "},
      {"BETA.RUL", false, {"POST", "RULES", "BETA"}, 1, "\nCannot open BETA.RUL: "},
      {"BETA.RUL", true, {"POST", "RULES", "BETA"}, 1, "\nCannot open BETA.RUL: "},
  };
  for (const Case& c : cases) {
    SetUp();
    // BETA names its rule file; the rule path is the keeper folder itself.
    CFG cfg = default_config();
    cfg.rulepath.assign("");
    write("VELLOMAR.CFG", write_config_record(cfg));
    ECHO alpha = echo("ALPHA", "COOK"), beta = echo("BETA", "HOBBY");
    beta.RuleFile.assign("BETA.RUL");
    write("VELLOMAR.DAT", testing::as_bytes(testing::database_bytes({alpha, beta})));
    std::filesystem::remove_all(dir.file(c.name));
    if (c.folder) {
      ASSERT_TRUE(std::filesystem::create_directory(dir.file(c.name)));
    } else {
      ASSERT_EQ(::mkfifo(dir.file(c.name).c_str(), 0666), 0);
    }
    const std::string what = std::string(c.folder ? "folder " : "FIFO ") + c.name + " " + c.words[0];
    const ProgramRun r = run(c.words);
    EXPECT_EQ(r.exit_code, c.code) << what << "\n" << r.out << r.err;
    const std::string message = c.message + (c.folder ? folder : fifo);
    EXPECT_THAT(r.err, ::testing::HasSubstr(message)) << what << ": " << r.err;
    if (c.words[0] == "POST") {
      bool packet = false;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.path().extension() == ".PKT" || entry.path().extension() == ".pkt") packet = true;
      }
      EXPECT_FALSE(packet) << what << ": a rules message without the rules was posted";
      EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Posting rules for echo"))) << what;
    }
    std::filesystem::remove_all(dir.file(c.name));
  }
}

// "/T" as a word of its own is the switch, not a command word: LIST /T lists everything.
TEST_F(Faults, ALoneSlashTIsTakenOutOfTheCommandWords) {
  const ProgramRun plain = run({"LIST"});
  const ProgramRun with_t = run({"LIST", "/T"});
  const ProgramRun before = run({"/t", "LIST"});
  EXPECT_EQ(with_t.exit_code, 0);
  EXPECT_THAT(with_t.out, ::testing::HasSubstr("\nBETA                (HOBBY) BETA talk")) << with_t.out;
  EXPECT_THAT(before.out, ::testing::HasSubstr("\nBETA                (HOBBY) BETA talk")) << before.out;
  EXPECT_THAT(plain.out, ::testing::HasSubstr("\nALPHA               (COOK) ALPHA talk")) << plain.out;
}

}  // namespace
}  // namespace vellomar::testing
