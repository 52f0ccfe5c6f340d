#pragma once
// Child processes: a program by name (looked up as given, then along PATH, started with no
// arguments) or a command line through the interpreter named by COMSPEC ("/bin/sh" when
// unset or empty) with "-c". Both wait for the child to end.
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace vellomar {

class Terminal;

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Not ok when the child could not be started; otherwise `exit_code` is its exit code
  // (128 + signal number when a signal ended it).
  virtual Status run_program(const std::string& program, int& exit_code) = 0;
  virtual Status run_command(const std::string& command_line, int& exit_code) = 0;
};

// Puts `terminal` (may be null) into normal mode while a child runs.
std::unique_ptr<ProcessRunner> make_posix_process_runner(Terminal* terminal);

// Records what would be run and answers with a fixed result; for tests.
class RecordingProcessRunner final : public ProcessRunner {
 public:
  std::vector<std::string> programs, commands;
  int exit_code_to_return = 0;
  bool fail_to_start = false;
  Status run_program(const std::string& program, int& exit_code) override {
    programs.push_back(program);
    exit_code = exit_code_to_return;
    return fail_to_start ? Status::io_error(program + ": cannot start") : Status();
  }
  Status run_command(const std::string& command_line, int& exit_code) override {
    commands.push_back(command_line);
    exit_code = exit_code_to_return;
    return fail_to_start ? Status::io_error(command_line + ": cannot start") : Status();
  }
};

}  // namespace vellomar
