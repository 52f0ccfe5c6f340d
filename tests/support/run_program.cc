/*
 * Turns a program run into one shell command: change into the folder, run the program with its
 * three streams redirected to files, then store its exit status in a fourth. The files sit beside
 * the folder, and the results are read back from them once the shell returns. Words go through
 * shell_quote, except shell_prefix, which must reach the shell as it is.
 */
#include "tests/support/run_program.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vellomar::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string binary_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("VELLOMAR_BINARY_DIR"); dir != nullptr && *dir != '\0') return dir;
#ifdef VELLOMAR_BINARY_DIR
  return VELLOMAR_BINARY_DIR;
#else
  return "build";
#endif
}

std::string shell_quote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

ProgramRun run_program(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
                       const std::string& keys, const std::string& faketime, const std::string& shell_prefix) {
  const std::string io = folder + ".run";  // beside the folder, so the program never sees it
  {
    // The inner block closes this stream, so the keys are on disk before the shell opens the file.
    std::ofstream in(io + ".in", std::ios::binary | std::ios::trunc);
    in.write(keys.data(), static_cast<std::streamsize>(keys.size()));
  }
  std::string command = "cd " + shell_quote(folder) + " && " + shell_prefix;
  if (!faketime.empty()) command += "faketime " + shell_quote(faketime) + " ";
  command += shell_quote(binary_dir() + "/" + program);
  for (const std::string& a : args) command += " " + shell_quote(a);
  command += " <" + shell_quote(io + ".in") + " >" + shell_quote(io + ".out") + " 2>" + shell_quote(io + ".err");
  command += "; echo $? >" + shell_quote(io + ".rc");
  ProgramRun run;
  if (std::system(command.c_str()) == -1) return run;
  run.out = slurp(io + ".out");
  run.err = slurp(io + ".err");
  run.exit_code = std::atoi(slurp(io + ".rc").c_str());
  for (const char* suffix : {".in", ".out", ".err", ".rc"}) std::remove((io + suffix).c_str());
  return run;
}

}  // namespace vellomar::testing
