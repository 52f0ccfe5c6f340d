// OS and BATCH as whole runs: many command lines in one run, each dispatched as the program's
// own command line would be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
#include "tests/support/byte_image.h"

namespace vellomar::testing {
namespace {

class CommandShell : public ::testing::Test {
 protected:
  // dir is declared last but is already constructed when this body runs, so the files can be
  // written here. The descriptions, such as "About FIRST.ECHO", are what the tests look for as
  // proof that a DISPLAY line ran.
  CommandShell() {
    write("VELLOMAR.CFG", write_config_record(default_config()));
    std::vector<ECHO> database;
    for (const char* tag : {"FIRST.ECHO", "SECOND.ECHO"}) {
      ECHO e;
      e.version = 3;
      e.areatag.assign(tag);
      e.ShortDesc.assign(std::string("About ") + tag);
      database.push_back(e);
    }
    write("VELLOMAR.DAT", testing::as_bytes(testing::database_bytes(database)));
  }
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "") {
    return run_program(dir.path(), "vellomar", args, keys);
  }
  // Takes a std::string as well as a byte vector: it needs data() and size() with one-byte
  // elements, since size() is used as the byte count. An existing file is replaced, which lets the
  // batch cases below reuse RUN.BAT.
  template <typename Bytes>
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool shows(const ProgramRun& r, const std::string& text) { return r.out.find(text) != std::string::npos; }
  TempDir dir;
};

TEST_F(CommandShell, OsRunsLinesUntilExitAndAnswersAnEmptyLineWithABlankLine) {
  // Each \r is the Enter key, so the second of the two in a row is the empty line. The DISPLAY
  // after EXIT is there to prove that the shell stops reading.
  const ProgramRun r = run({"OS"}, "DISPLAY first.echo\r\rexit\rDISPLAY SECOND.ECHO\r");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(shows(r, "\nStarting Vellomar Operating System\n\nVellomar OS: DISPLAY first.echo")) << r.out;
  EXPECT_TRUE(shows(r, "About FIRST.ECHO")) << r.out;
  // The empty line and EXIT match no command word: "\n " each, and EXIT ends the shell.
  EXPECT_TRUE(shows(r, "\n\nVellomar OS: \n \n\nVellomar OS: exit\n \nExiting Vellomar Operating System")) << r.out;
  EXPECT_FALSE(shows(r, "About SECOND.ECHO")) << "a line after EXIT ran: " << r.out;
  const std::string log = read("VELLOMAR.LOG");
  EXPECT_TRUE(log.find("Starting Vellomar Operating System") < log.find("Executing verbose options DISPLAY FIRST.ECHO"));
  EXPECT_TRUE(log.find("Executing verbose options EXIT") < log.find("Exiting Vellomar Operating System"));
}

TEST_F(CommandShell, OsEndsWhenTheKeyboardInputEnds) {
  const ProgramRun r = run({"OS"}, "DISPLAY SECOND.ECHO\r");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(shows(r, "About SECOND.ECHO")) << r.out;
  // No line was read at this second prompt, so the closing text follows it directly, without the
  // "\n " that an unmatched line such as EXIT leaves.
  EXPECT_TRUE(shows(r, "\n\nVellomar OS: \nExiting Vellomar Operating System")) << r.out;
}

TEST_F(CommandShell, BatchRunsItsLinesUpToExitAndTheLastLineWithoutALineEnd) {
  // The first case also shows how a line is echoed: "   DISPLAY   FIRST.ECHO" comes out as
  // "DISPLAY FIRST.ECHO ", each word followed by one blank, and the empty line before it prints
  // nothing. In the second, "exit now" ends the file although a word follows EXIT.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> shown;      // texts that must appear, in this order
    std::vector<std::string> not_shown;  // texts that must not appear
  } cases[] = {
      {"last line without line end",
       "\r\n   DISPLAY   FIRST.ECHO\r\n\r\n    \r\nDISPLAY SECOND.ECHO",
       {"\nRunning Vellomar batch file RUN.BAT...\nDISPLAY FIRST.ECHO \n", "About FIRST.ECHO",
        "DISPLAY SECOND.ECHO \n", "About SECOND.ECHO"},
       {}},
      {"EXIT in the middle", "DISPLAY FIRST.ECHO\nexit now\nDISPLAY SECOND.ECHO\n",
       {"About FIRST.ECHO", "exit now \n\n "}, {"About SECOND.ECHO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("RUN.BAT", c.file);
    const ProgramRun r = run({"BATCH", "RUN.BAT"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::size_t at = 0;
    for (const std::string& text : c.shown) {
      // The next search starts where this text was found, which checks the order. A miss must stop
      // the test, as npos is no usable start for the texts after it.
      at = r.out.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << " in " << r.out;
    }
    for (const std::string& text : c.not_shown) EXPECT_FALSE(shows(r, text)) << r.out;
  }
}

TEST_F(CommandShell, BatchOfAMissingFileSaysItsStartAndRunsNothing) {
  const ProgramRun r = run({"BATCH", "NONE.BAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(shows(r, "\nRunning Vellomar batch file NONE.BAT...")) << r.out;
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("Running Vellomar batch file NONE.BAT..."));
}

// A batch file that runs itself stops at a fixed depth instead of nesting until the stack
// gives out; the lines around the refused one still run.
TEST_F(CommandShell, ABatchFileRunningItselfStopsNesting) {
  // BATCH comes before DISPLAY, so each copy goes one level deeper first and shows the record only
  // after the inner run returns. The 16th copy has its BATCH line refused but still runs its
  // DISPLAY, then the 15 outer copies run theirs: 16 in all.
  write("SELF.BAT", std::string("BATCH SELF.BAT\r\nDISPLAY FIRST.ECHO\r\n"));
  const ProgramRun r = run({"BATCH", "SELF.BAT"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(shows(r, "\nBATCH nested too deeply: not run")) << r.out;
  std::size_t runs = 0;
  for (std::size_t at = r.out.find("About FIRST.ECHO"); at != std::string::npos;
       at = r.out.find("About FIRST.ECHO", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(runs, 16u);  // once in each of the 16 files that ran
}

}  // namespace
}  // namespace vellomar::testing
