#include "console/prompts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/scripted_terminal.h"
#include "core/context.h"
#include "core/logs.h"
#include "shell/exit.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::TestContext;

constexpr const char* kTimeoutText = "Timeout... No keyboard activity for interactive option.";

// A context whose activity log is open in the test folder, so that the end of a run can be
// finished the way the program's entry does and its log line read back.
struct LoggingContext {
  explicit LoggingContext(std::string_view keys) : tc(keys) {
    tc.ctx->cfg.logfile.assign("VELLOMAR.LOG");
    EXPECT_EQ(open_activity_log(*tc.ctx), 0);
  }
  // Finishes the run's end in process: its code, with the texts written.
  int finish(const FatalEnd& end) { return finish_fatal_end(*tc.ctx, end); }
  TestContext tc;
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
    EXPECT_EQ(prompt_keys(tc.ctx->screen, "Save (Y/n)?", "YN\r"), k.expected) << k.keys_typed;
    EXPECT_EQ(tc.terminal.output, "Save (Y/n)? " + k.echo) << k.keys_typed;
  }
}

TEST(PromptKeys, TakesTheLaterPositionOfADoubledKeyAndNeverTheBar) {
  TestContext twice("a");
  EXPECT_EQ(prompt_keys(twice.ctx->screen, "?", "ABA"), 3);
  TestContext bar("|b");
  EXPECT_EQ(prompt_keys(bar.ctx->screen, "?", "A|B"), 3);
  EXPECT_EQ(bar.terminal.output, "? B");
}

TEST(PromptKeys, TakesEnterAtTheEndOfInputWhenEnterIsAnAnswer) {
  TestContext tc;
  EXPECT_EQ(prompt_keys(tc.ctx->screen, "Keep/discard line (K/d)?", "KD\r"), 3);
  EXPECT_EQ(tc.terminal.output, "Keep/discard line (K/d)?  ");
}

TEST(PromptKeys, EndsTheRunWithCode9AtTheEndOfInputWithoutEnter) {
  LoggingContext lc("x");
  const OrEnd<int> answer = prompt_keys(lc.tc.ctx->screen, "Update/cancel (U/c)?", "UC\n");
  ASSERT_TRUE(answer.ended());
  EXPECT_EQ(lc.finish(answer.ending()), 9);
  EXPECT_EQ(lc.tc.terminal.errors, kTimeoutText);
  EXPECT_THAT(lc.tc.read("VELLOMAR.LOG"), ::testing::HasSubstr(kTimeoutText));
}

TEST(AnyKeyPause, ReturnsAfterAKeyAndSwallowsWhatWasTypedAheadOnAKeyboard) {
  TestContext tc("ab\0H"s);
  tc.terminal.set_keyboard_is_terminal(true);
  EXPECT_EQ(any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input), 0);
  EXPECT_EQ(tc.terminal.output, "\n - any key - ");
  EXPECT_FALSE(tc.terminal.key_waiting());
}

// Piped keys are a script: the pause takes its one key and leaves the rest to the menu.
TEST(AnyKeyPause, TakesOnePipedKeyAndLeavesTheRest) {
  TestContext tc("abc");
  tc.terminal.set_keyboard_is_terminal(false);
  EXPECT_EQ(any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input), 0);
  EXPECT_TRUE(tc.ctx->input.pause_key_seen);
  EXPECT_EQ(tc.terminal.read_key(), 'b');
  EXPECT_EQ(tc.terminal.read_key(), 'c');
}

TEST(AnyKeyPause, IsSkippedSilentlyOnceAKeyWasPressedAtIt) {
  TestContext tc("a");
  ASSERT_EQ(any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input), 0);
  tc.terminal.output.clear();
  tc.terminal.add_keys("b");
  EXPECT_EQ(any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input), 1);
  EXPECT_EQ(tc.terminal.output, "");
  EXPECT_TRUE(tc.terminal.key_waiting());  // the key is left for whoever asks next
}

TEST(AnyKeyPause, ReturnsAtOnceAtTheEndOfInputAndIsNotSkippedLater) {
  TestContext tc;
  EXPECT_EQ(any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input), 0);
  EXPECT_FALSE(tc.ctx->input.pause_key_seen);
  EXPECT_EQ(tc.terminal.output, "\n - any key - ");
}

TEST(AnyKeyPause, ATypedAheadKeyCountsEvenAfterTheFiveMinutes) {
  TestContext tc("k");
  tc.clock.advance(std::chrono::minutes(6));
  tc.terminal.keep_input_open(&tc.clock);
  EXPECT_EQ(any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input), 0);
  EXPECT_TRUE(tc.ctx->input.pause_key_seen);
}

TEST(AnyKeyPause, GivesUpFiveMinutesAfterTheStartWithCode9) {
  LoggingContext lc("");
  TestContext& tc = lc.tc;
  tc.clock.advance(std::chrono::minutes(2));  // the minutes count from the program's start
  tc.terminal.keep_input_open(&tc.clock);
  const OrEnd<int> paused = any_key_pause(tc.ctx->screen, tc.clock, tc.ctx->input);
  ASSERT_TRUE(paused.ended()) << "returned after " << tc.clock.since_start().count() << " ms";
  EXPECT_EQ(tc.clock.since_start(), std::chrono::minutes(5));
  EXPECT_EQ(lc.finish(paused.ending()), 9);
  EXPECT_EQ(tc.terminal.errors, kTimeoutText);
  EXPECT_THAT(tc.read("VELLOMAR.LOG"), ::testing::HasSubstr(kTimeoutText));
}

TEST(WaitForKey, GivesTheScanCodeOfAnExtendedKeyAndEmptiesTheTypedAhead) {
  TestContext tc("\0;xyz"s);
  tc.terminal.set_keyboard_is_terminal(true);
  bool extended = false;
  EXPECT_EQ(wait_for_key(tc.terminal, &extended), 59);
  EXPECT_TRUE(extended);
  EXPECT_FALSE(tc.terminal.key_waiting());
  EXPECT_EQ(wait_for_key(tc.terminal, &extended), kEndOfInput);
}

TEST(WaitForKey, LeavesPipedKeysForTheWaitsToCome) {
  TestContext tc("\0;xy"s);
  tc.terminal.set_keyboard_is_terminal(false);
  bool extended = false;
  EXPECT_EQ(wait_for_key(tc.terminal, &extended), 59);
  EXPECT_TRUE(extended);
  EXPECT_EQ(wait_for_key(tc.terminal, &extended), 'x');
  EXPECT_FALSE(extended);
  EXPECT_EQ(wait_for_key(tc.terminal), 'y');
  EXPECT_EQ(wait_for_key(tc.terminal), kEndOfInput);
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
    EXPECT_EQ(read_line(tc.ctx->screen), k.expected) << k.keys;
  }
  TestContext echoed("AB\bC\r");
  (void)read_line(echoed.ctx->screen);
  EXPECT_EQ(echoed.terminal.output, "AB\b \bC");
}

TEST(ReadLine, StopsTakingCharactersAtTheMaximum) {
  TestContext tc("ABCDEF\r");
  EXPECT_EQ(read_line(tc.ctx->screen, 4), "ABCD");
  EXPECT_EQ(tc.terminal.output, "ABCD");
}

}  // namespace
}  // namespace vellomar
