/*
 * Runs real child processes through the POSIX process runner and checks the exit code handed back
 * through an out parameter, apart from the Status, which tells whether the child could be started.
 * The fixture writes small shell scripts into a test folder, so a chosen exit code or the
 * arguments received can be checked from outside. Commands go through an interpreter that COMSPEC
 * can name, while programs are started directly by name or path. The scripted terminal counts how
 * often the runner suspends and resumes it around a child.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process_runner.h"
#include "platform/scripted_terminal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::ScopedEnv;

class ProcessRunnerTest : public ::testing::Test {
 protected:
  // A tiny program in the test's folder: a shell script that may leave its arguments behind.
  std::string make_script(const std::string& name, const std::string& body) {
    t_.write(name, "#!/bin/sh\n" + body + "\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(t_.dir.file(name), std::filesystem::perms::owner_all);
    return t_.dir.file(name);
  }

  testing::TestContext t_;
  ScriptedTerminal terminal_;
  // Declared after the terminal because its initializer takes that address; members are destroyed
  // in reverse, so the runner goes first.
  std::unique_ptr<ProcessRunner> runner_ = make_posix_process_runner(&terminal_);
};

TEST_F(ProcessRunnerTest, CommandExitCodeComesBack) {
  ScopedEnv no_comspec("COMSPEC", nullptr);
  int code = -1;
  ASSERT_TRUE(runner_->run_command("exit 3", code).ok());
  EXPECT_EQ(code, 3);
  ASSERT_TRUE(runner_->run_command("true", code).ok());
  EXPECT_EQ(code, 0);
  // A command the interpreter cannot find was still started: the interpreter says 127.
  ASSERT_TRUE(runner_->run_command("no-such-command-for-vellomar-tests", code).ok());
  EXPECT_EQ(code, 127);
}

TEST_F(ProcessRunnerTest, ASignalEndingTheChildGives128PlusItsNumber) {
  ScopedEnv no_comspec("COMSPEC", "");
  int code = -1;
  // The shell expands $$ to its own process id, so the interpreter itself dies by the signal
  // instead of exiting.
  ASSERT_TRUE(runner_->run_command("kill -TERM $$", code).ok());
  EXPECT_EQ(code, 128 + 15);
}

TEST_F(ProcessRunnerTest, ComspecNamesTheInterpreter) {
  const std::string args_file = t_.dir.file("args.txt");
  // Each argument is printed on a line of its own, so the two lines expected below prove that the
  // command arrives as one argument after -c, with its spaces and *.MSG unexpanded.
  const std::string interpreter =
      make_script("fakeshell", "printf '%s\\n' \"$@\" > '" + args_file + "'\nexit 7");
  ScopedEnv comspec("COMSPEC", interpreter.c_str());
  int code = -1;
  ASSERT_TRUE(runner_->run_command("ARC a x.arc *.MSG", code).ok());
  EXPECT_EQ(code, 7);
  EXPECT_EQ(t_.read("args.txt"), "-c\nARC a x.arc *.MSG\n");
}

TEST_F(ProcessRunnerTest, MissingInterpreterCannotStart) {
  ScopedEnv comspec("COMSPEC", t_.dir.file("no-such-shell").c_str());
  int code = -1;
  EXPECT_FALSE(runner_->run_command("exit 0", code).ok());
  // A failed start leaves the caller's value as it was.
  EXPECT_EQ(code, -1);
}

TEST_F(ProcessRunnerTest, ProgramsAreFoundByPathOrAlongPath) {
  int code = -1;
  ASSERT_TRUE(runner_->run_program("false", code).ok());  // along PATH
  EXPECT_EQ(code, 1);
  ASSERT_TRUE(runner_->run_program(make_script("hatch", "exit 5"), code).ok());
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(runner_->run_program("no-such-program-for-vellomar-tests", code).ok());
  EXPECT_FALSE(runner_->run_program(t_.dir.file("missing"), code).ok());
  EXPECT_FALSE(runner_->run_program("", code).ok());
}

TEST_F(ProcessRunnerTest, ProgramNamesAreMappedLikeFileNames) {
  t_.write("tools/hatch", "#!/bin/sh\nexit 6\n");
  std::filesystem::permissions(t_.dir.file("tools/hatch"), std::filesystem::perms::owner_all);
  int code = -1;
  const Status s = runner_->run_program(t_.dir.path() + "\\TOOLS\\HATCH", code);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_EQ(code, 6);
}

TEST_F(ProcessRunnerTest, ProgramInTheCurrentFolderComesBeforePath) {
  make_script("hatchit", "exit 4");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(t_.dir.path());
  int code = -1;
  const Status s = runner_->run_program("hatchit", code);
  // The current folder belongs to the whole process, so it is put back before the ASSERT, which
  // would return early on failure.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_EQ(code, 4);
}

TEST_F(ProcessRunnerTest, TerminalIsNormalWhileTheChildRuns) {
  int code = -1;
  ASSERT_TRUE(runner_->run_program("true", code).ok());
  EXPECT_EQ(terminal_.suspended, 1);
  EXPECT_EQ(terminal_.resumed, 1);
  EXPECT_FALSE(runner_->run_program("no-such-program-for-vellomar-tests", code).ok());
  // The counts run on from the first call, so the failed start adds exactly one of each.
  EXPECT_EQ(terminal_.suspended, 2);
  EXPECT_EQ(terminal_.resumed, 2);  // raw again even when the child never started
}

TEST(ProcessRunnerWithoutTerminal, RunsAllTheSame) {
  auto runner = make_posix_process_runner(nullptr);
  int code = -1;
  ASSERT_TRUE(runner->run_program("true", code).ok());
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace vellomar
