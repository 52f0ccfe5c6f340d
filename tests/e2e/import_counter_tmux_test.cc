// The entry counter of ELIST on a real terminal: a long list taken without questions is
// counted behind the last tag shown, follows it down the screen and leaves nothing behind.
// (An import that asks has no counter at all: tests/imports checks that no counter byte
// is written then.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/keeper_on_tmux.h"

namespace vellomar::testing {
namespace {

constexpr int kEntries = 50000;

// A counter on a line of the screen: a tag, blanks up to column 50, the count.
const std::regex kCounterLine("ECHO\\.[0-9]{5} {39} [0-9]+ entries");

bool shows_a_counter(const std::string& screen) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, std::regex(" [0-9]+ entries *$")) && line.find("index space") == std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string without_trailing_blanks(const std::string& screen) {
  std::istringstream lines(screen);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

class ImportCounter : public SeededKeeperOnTmux {
 protected:
  void SetUp() override {
    SeededKeeperOnTmux::SetUp();
    std::ofstream list(keeper + "/LONG.CUT", std::ios::binary);
    for (int n = 1; n <= kEntries; ++n) {
      char tag[16];
      std::snprintf(tag, sizeof tag, "ECHO.%05d", n);
      list << tag << " K\r\nAn echo\r\nOrigin: Net3\r\nGateways: -\r\n# Nodes: 1\r\nFlags:\r\n"
           << "Last changed: 10-Oct-10\r\n";
    }
  }
};

TEST_F(ImportCounter, ALongListWithoutQuestionsIsCountedBehindTheLastTagAndRubbedOut) {
  ASSERT_TRUE(start("ELIST LONG.CUT /N"));
  // Looked at while the list runs: the counter stands at column 50 of the last tag's line.
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string screen;
  while (std::chrono::steady_clock::now() < deadline) {
    screen = tmux.capture();
    if (screen.find("[exit") != std::string::npos) break;
    if (std::regex_search(screen, kCounterLine)) seen = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_THAT(screen, ::testing::HasSubstr("[exit 0]")) << screen;
  EXPECT_TRUE(seen) << "a list of 50000 entries runs long enough to be counted";
  EXPECT_FALSE(shows_a_counter(screen)) << screen;
  // The blanks that rubbed the counter out are all that is left of it.
  EXPECT_THAT(without_trailing_blanks(screen), ::testing::HasSubstr("ECHO.49999\nECHO.50000\n\n[exit 0]")) << screen;
}

}  // namespace
}  // namespace vellomar::testing
