#pragma once
// Runs a built program (vellomar, kestrel, plover) as a child in a folder of a test's own,
// with keys piped on standard input, and collects what it wrote.
#include <string>
#include <vector>

namespace vellomar::testing {

struct ProgramRun {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // the error output
};

// The folder the build puts the programs in.
std::string binary_dir();
// Shell quoting for one word.
std::string shell_quote(const std::string& word);
// `program` is "vellomar", "kestrel" or "plover"; `faketime` (e.g. "@2026-12-22 10:30:00")
// runs it under that start time when not empty. `shell_prefix`, when not empty, is shell
// text run first in the folder and placed before the program ("ulimit -f 4; ", or
// "timeout 20 " to stop a run that would hang).
ProgramRun run_program(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
                       const std::string& keys = "", const std::string& faketime = "",
                       const std::string& shell_prefix = "");

}  // namespace vellomar::testing
