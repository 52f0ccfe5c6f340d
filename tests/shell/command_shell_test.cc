// Splitting an OS or BATCH line into the argument table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/command_shell.h"

namespace vellomar {
namespace {

// Starts at 1 because slot 0 holds the program's name, which argc counts too: four words give an
// argc of 5.
std::vector<std::string> words_of(const CommandLine& line) {
  std::vector<std::string> words;
  for (int i = 1; i < line.argc; ++i) words.emplace_back(line.slot(i));
  return words;
}

TEST(CommandShellLine, SplitsAtRunsOfBlanksIntoAtMostFourteenSlots) {
  std::string fifteen;
  for (int i = 1; i <= 15; ++i) fifteen += "w" + std::to_string(i) + " ";
  std::vector<std::string> fourteen;
  for (int i = 1; i <= 14; ++i) fourteen.push_back("w" + std::to_string(i));
  const std::string long_word(50, 'x');
  // The 127th character of a line is its last: "b" sits at 127, "c" behind it is cut.
  const std::string at_the_limit = "a" + std::string(125, ' ') + "bc";
  // The fifteenth word is dropped without an error, and a word of 50 characters is cut to 39.
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"    ", {}},
      {"LIST", {"LIST"}},
      {"  copy   ALL other.dat  /U ", {"copy", "ALL", "other.dat", "/U"}},
      {fifteen, fourteen},
      {"DISPLAY " + long_word, {"DISPLAY", std::string(39, 'x')}},
      {at_the_limit, {"a", "b"}},
  };
  // Stands for the line the program was started with. A split line takes the program path over
  // from it and sits one nesting level deeper.
  CommandLine outer;
  outer.parmv[0].assign("vellomar");
  outer.program_path = "/usr/local/bin/vellomar";
  for (const Case& c : cases) {
    const CommandLine line = split_command_line(c.line, outer);
    EXPECT_EQ(words_of(line), c.words) << '"' << c.line << '"';
    EXPECT_EQ(line.argc, static_cast<int>(c.words.size()) + 1);
    // The slot just behind the last word must read as empty, even slot 15 when all fourteen are
    // filled.
    EXPECT_EQ(line.slot(static_cast<int>(c.words.size()) + 1), "");
    EXPECT_EQ(line.program(), "/usr/local/bin/vellomar");
    EXPECT_EQ(line.nesting, 1);
  }
  // The BATCH line has level 1, so a line split inside it gets 2.
  EXPECT_EQ(split_command_line("LIST", split_command_line("BATCH X", outer)).nesting, 2);
}

}  // namespace
}  // namespace vellomar
