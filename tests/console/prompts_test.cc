#include "console/prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/scripted_terminal.h"
#include "core/context.h"
#include "core/logs.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::TestContext;

constexpr const char* kTimeoutText = "Timeout... No keyboard activity for interactive option.";

// A scripted keyboard whose error output also reaches the real standard error, so that a
// death test can see what the program wrote there before it ended.
class StderrTerminal final : public Terminal {
 public:
  explicit StderrTerminal(ScriptedTerminal& keys) : keys_(keys) {}
  bool output_is_terminal() const override { return false; }
  bool keyboard_is_terminal() const override { return false; }
  void write(std::string_view bytes) override { keys_.write(bytes); }
  void write_error(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
  void flush() override {}
  bool key_waiting() override { return keys_.key_waiting(); }
  int read_key(std::chrono::milliseconds timeout) override { return keys_.read_key(timeout); }
  int read_key() override { return keys_.read_key(); }
  bool input_ended() const override { return keys_.input_ended(); }
  void suspend() override {}
  void resume() override {}

 private:
  ScriptedTerminal& keys_;
};

// A context whose activity log is open in the test folder and whose errors go to stderr.
struct DeathContext {
  explicit DeathContext(std::string_view keys) : tc(keys), terminal(tc.terminal) {
    ctx = std::make_unique<Context>(*tc.fs, tc.clock, terminal, tc.runner);
    ctx->cfg.logfile.assign("VELLOMAR.LOG");
    EXPECT_EQ(open_activity_log(*ctx), 0);
  }
  TestContext tc;
  StderrTerminal terminal;
  std::unique_ptr<Context> ctx;
};

TEST(KeyIndex, GivesTheFirstPositionOrMinusOneOrTheLength) {
  struct Case {
    char c;
    const char* text;
    int expected;
  } cases[] = {{'A', "ABCA", 0}, {'C', "ABCA", 2}, {'Z', "ABCA", -1}, {'\0', "ABCA", 4}, {'\0', "", 0},
               {'x', "", -1}};
  for (const Case& k : cases) EXPECT_EQ(key_index(k.c, k.text), k.expected) << k.c << " in " << k.text;
}

TEST(PromptKeys, AnswersWithThePositionOfTheKeyAndEchoesIt) {
  struct Case {
    std::string keys_typed;
    int expected;
    std::string echo;
  } cases[] = {
      {"y", 1, "Y"},
      {"N", 2, "N"},
      {"\r", 3, " "},                // Enter echoes a blank
      {"\x1b" "x\r", 3, " "},        // Esc and keys not offered are ignored
      {"\0Py"s, 1, "Y"},             // so are extended keys (Down is 0, 'P')
  };
  for (const Case& k : cases) {
    TestContext tc(k.keys_typed);
    EXPECT_EQ(prompt_keys(*tc.ctx, "Save (Y/n)?", "YN\r"), k.expected) << k.keys_typed;
    EXPECT_EQ(tc.terminal.output, "Save (Y/n)? " + k.echo) << k.keys_typed;
  }
}

TEST(PromptKeys, TakesTheLaterPositionOfADoubledKeyAndNeverTheBar) {
  TestContext twice("a");
  EXPECT_EQ(prompt_keys(*twice.ctx, "?", "ABA"), 3);
  TestContext bar("|b");
  EXPECT_EQ(prompt_keys(*bar.ctx, "?", "A|B"), 3);
  EXPECT_EQ(bar.terminal.output, "? B");
}

TEST(PromptKeys, TakesEnterAtTheEndOfInputWhenEnterIsAnAnswer) {
  TestContext tc;
  EXPECT_EQ(prompt_keys(*tc.ctx, "Keep/discard line (K/d)?", "KD\r"), 3);
  EXPECT_EQ(tc.terminal.output, "Keep/discard line (K/d)?  ");
}

TEST(PromptKeysDeathTest, EndsTheRunWithCode9AtTheEndOfInputWithoutEnter) {
  DeathContext dc("x");
  EXPECT_EXIT(prompt_keys(*dc.ctx, "Update/cancel (U/c)?", "UC\n"), ::testing::ExitedWithCode(9),
              "Timeout\\.\\.\\. No keyboard activity for interactive option\\.");
  EXPECT_NE(dc.tc.read("VELLOMAR.LOG").find(kTimeoutText), std::string::npos);
}

TEST(AnyKeyPause, ReturnsAfterAKeyAndSwallowsTheTypedAhead) {
  TestContext tc("ab\0H"s);
  EXPECT_EQ(any_key_pause(*tc.ctx), 0);
  EXPECT_EQ(tc.terminal.output, "\n - any key - ");
  EXPECT_FALSE(tc.terminal.key_waiting());
}

TEST(AnyKeyPause, IsSkippedSilentlyOnceAKeyWasPressedAtIt) {
  TestContext tc("a");
  ASSERT_EQ(any_key_pause(*tc.ctx), 0);
  tc.terminal.output.clear();
  tc.terminal.add_keys("b");
  EXPECT_EQ(any_key_pause(*tc.ctx), 1);
  EXPECT_EQ(tc.terminal.output, "");
  EXPECT_TRUE(tc.terminal.key_waiting());  // the key is left for whoever asks next
}

TEST(AnyKeyPause, ReturnsAtOnceAtTheEndOfInputAndIsNotSkippedLater) {
  TestContext tc;
  EXPECT_EQ(any_key_pause(*tc.ctx), 0);
  EXPECT_FALSE(tc.ctx->input.pause_key_seen);
  EXPECT_EQ(tc.terminal.output, "\n - any key - ");
}

TEST(AnyKeyPause, ATypedAheadKeyCountsEvenAfterTheFiveMinutes) {
  TestContext tc("k");
  tc.clock.advance(std::chrono::minutes(6));
  tc.terminal.keep_input_open(&tc.clock);
  EXPECT_EQ(any_key_pause(*tc.ctx), 0);
  EXPECT_TRUE(tc.ctx->input.pause_key_seen);
}

TEST(AnyKeyPauseDeathTest, GivesUpFiveMinutesAfterTheStartWithCode9) {
  DeathContext dc("");
  dc.tc.clock.advance(std::chrono::minutes(2));  // the minutes count from the program's start
  dc.tc.terminal.keep_input_open(&dc.tc.clock);
  EXPECT_EXIT(
      {
        any_key_pause(*dc.ctx);
        // Only reached when the pause returned: say how long it waited.
        std::fprintf(stderr, "returned after %lld ms", static_cast<long long>(dc.tc.clock.since_start().count()));
        std::exit(0);
      },
      ::testing::ExitedWithCode(9), "Timeout\\.\\.\\. No keyboard activity for interactive option\\.");
  EXPECT_NE(dc.tc.read("VELLOMAR.LOG").find(kTimeoutText), std::string::npos);
}

TEST(WaitForKey, GivesTheScanCodeOfAnExtendedKeyAndEmptiesTheTypedAhead) {
  TestContext tc("\0;xyz"s);
  bool extended = false;
  EXPECT_EQ(wait_for_key(*tc.ctx, &extended), 59);
  EXPECT_TRUE(extended);
  EXPECT_FALSE(tc.terminal.key_waiting());
  EXPECT_EQ(wait_for_key(*tc.ctx, &extended), kEndOfInput);
}

TEST(ReadLine, EchoesAndEditsUntilEnter) {
  struct Case {
    std::string keys;
    std::string expected;
  } cases[] = {
      {"ECHO_TAG\rREST", "ECHO_TAG"},
      {"ABX\bC\r", "ABC"},
      {"\b\bA\r", "A"},          // Backspace at the start does nothing
      {"A\x1b\0HB\n"s, "AB"},    // Esc and extended keys are no text; a line feed ends a piped line
      {"", ""},                  // the end of input reads as an empty line
      {"part", "part"},
  };
  for (const Case& k : cases) {
    TestContext tc(k.keys);
    EXPECT_EQ(read_line(*tc.ctx), k.expected) << k.keys;
  }
  TestContext echoed("AB\bC\r");
  (void)read_line(*echoed.ctx);
  EXPECT_EQ(echoed.terminal.output, "AB\b \bC");
}

TEST(ReadLine, StopsTakingCharactersAtTheMaximum) {
  TestContext tc("ABCDEF\r");
  EXPECT_EQ(read_line(*tc.ctx, 4), "ABCD");
  EXPECT_EQ(tc.terminal.output, "ABCD");
}

}  // namespace
}  // namespace vellomar
