// Notifications and deletion warnings: who gets a message, what it says, and what happens
// when nobody can be reached.
#include "netmail/notifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/history.h"
#include "core/updates.h"
#include "tests/core/core_test_helpers.h"
#include "tests/netmail/netmail_test_fixture.h"

namespace vellomar::testing {
namespace {

using namespace std::string_literals;

// A name with net 0 and no e-mail address: present in a record, but not reachable.
const NODE kNameOnly = node_of("Ann Nobody", 0, 0, 0, 0, "", "");
const NODE kSender = node_of("Sam Sender", 2, 250, 7, 0, "", "");
const NODE kMod = node_of("Mo Derator", 2, 250, 5, 0, "", "");
const NODE kCoMod = node_of("Co Moderator", 2, 251, 9, 0, "", "co@example.org");

using Notify = MailFixture;

// The net decides, not the zone or node: 2:0/5 is refused although both are set. An empty name
// refuses even a node with both a net and an e-mail address.
TEST(Reachability, NeedsANameAndANetOrAnEmail) {
  EXPECT_TRUE(reachable(node_of("A", 2, 250, 5, 0, "", "")));
  EXPECT_TRUE(reachable(node_of("A", 0, 0, 0, 0, "", "a@b.c")));
  EXPECT_FALSE(reachable(node_of("A", 2, 0, 5, 0, "", "")));
  EXPECT_FALSE(reachable(node_of("", 2, 250, 5, 0, "", "a@b.c")));
}

// Mod[0] has only a name, so the message goes to Msgr instead. The keeper from the configuration
// is the sender, and the header and footer files are placed around the echo's data.
TEST_F(Notify, AnUnreachableModeratorIsNotifiedThroughTheMessenger) {
  database({sample_echo("FIDO.TALK", kNameOnly, kSender)});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  t.write("NOTIFY.HDR", "Hello.\r\n");
  t.write("NOTIFY.FTR", "Bye.\r\n");
  // The counter holds the number the next message will take, so 4 produces 4.MSG.
  netmail.mail_counter = 4;
  EXPECT_EQ(notify_current(ctx(), netmail), 0);
  EXPECT_EQ(console(),
            "\n  Sending notification to the moderator of echo FIDO.TALK"
            "\n  Sending Echolist notification 4.MSG to Sam Sender at 2:250/7");
  const std::string msg = message(4);
  const MessageHeader h = header_of(msg);
  EXPECT_EQ(h.to_name.str(), "Sam Sender");
  EXPECT_EQ(h.from_name.str(), "Echo Keeper");
  EXPECT_EQ(h.subject.str(), "Echolist notification");
  EXPECT_EQ(h.dest_net, 250);
  EXPECT_EQ(h.dest_node, 7);
  EXPECT_THAT(msg, ::testing::HasSubstr("\x01PID: Vellomar 3.48\rHello.\r\n\r\nFIDO.TALK"));
  // The s suffix keeps the two NULs in the expected ending; a plain literal would be compared only
  // up to the first one.
  EXPECT_TRUE(msg.ends_with("\r\nBye.\r\n\r--- Vellomar 3.48\r\0\0"s));
  EXPECT_THAT(log(), ::testing::HasSubstr("Sending Echolist notification 4.MSG to Sam Sender at 2:250/7\r\n"));
}

TEST_F(Notify, NobodyReachableLeavesNoFileAndTheNumberIsUsedAgain) {
  database({sample_echo("LOST.ECHO", kNameOnly, kNameOnly), sample_echo("FOUND.ECHO", kMod)});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  // Result 1 means nobody was reachable. The number must not be used up: the next successful call
  // still writes message 1, and no message 2 appears.
  EXPECT_EQ(notify_moderator(ctx(), netmail, "Echolist notification"), 1);
  EXPECT_EQ(console(), "\n  Don't know who to notify for LOST.ECHO");
  EXPECT_THAT(log(), ::testing::HasSubstr("Don't know who to notify for LOST.ECHO\r\n"));
  EXPECT_FALSE(has_message(1));
  ASSERT_EQ(read_echo(ctx(), 1), 0);
  EXPECT_EQ(notify_moderator(ctx(), netmail, "Echolist notification"), 0);
  EXPECT_EQ(header_of(message(1)).to_name.str(), "Mo Derator");
  EXPECT_FALSE(has_message(2));
}

// Of the five nodes set here only two get mail. An unreachable co-moderator is passed over without
// changing the result, which stays 0.
TEST_F(Notify, AllModeratorsGetOneEachAndAMessengerWhoIsACoModeratorNone) {
  ECHO e = sample_echo("FIDO.TALK", kMod);
  e.Mod[1] = kCoMod;
  e.Mod[2] = kNameOnly;                                          // not reachable: skipped
  e.Mod[3] = node_of("Fourth Mod", 2, 250, 44, 0, "", "");  // never written to
  // Same address as kCoMod, but name and e-mail are in capitals. The comparison must ignore case,
  // or this person would get a third message.
  e.Msgr = node_of("CO MODERATOR", 2, 251, 9, 0, "", "CO@EXAMPLE.ORG");
  database({e});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  EXPECT_EQ(notify_moderators(ctx(), netmail, "Echolist notification"), 0);
  EXPECT_EQ(header_of(message(1)).to_name.str(), "Mo Derator");
  EXPECT_EQ(header_of(message(2)).to_name.str(), "Co Moderator");
  EXPECT_FALSE(has_message(3));
}

TEST_F(Notify, AMessengerWhoIsNobodyElseGetsTheLastMessage) {
  database({sample_echo("FIDO.TALK", kMod, kSender)});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  EXPECT_EQ(notify_current_all(ctx(), netmail), 0);
  EXPECT_EQ(header_of(message(2)).to_name.str(), "Sam Sender");
  // rfind with position 0 can match only at the start, so this is a prefix test; the lines about
  // each message follow it.
  EXPECT_EQ(console().rfind("\n  Sending notification to all moderators of echo FIDO.TALK", 0), 0u);
}

TEST_F(Notify, AMessengerWithANameButNoNetOrEmailIsNotWrittenTo) {
  database({sample_echo("FIDO.TALK", kMod, kNameOnly)});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  // The result is 1 although the moderator's message did go out. An unreachable messenger counts
  // as a failure here, unlike an unreachable co-moderator.
  EXPECT_EQ(notify_moderators(ctx(), netmail, "Echolist notification"), 1);
  EXPECT_TRUE(has_message(1));
  EXPECT_FALSE(has_message(2));
}

TEST_F(Notify, CaretSelectorMatchesTheModeratorsNameWithBlanksInAnyCase) {
  database({sample_echo("ONE", node_of("first LAST", 2, 250, 5, 0, "", "")), sample_echo("TWO", kMod),
            sample_echo("THREE", node_of("First Last", 2, 250, 6, 0, "", ""))});
  // The underscore stands for a blank, since the selector is shown as "^First Last". ONE and THREE
  // match whatever the case, and their node numbers 5 and 6 tell the two messages apart.
  EXPECT_EQ(notify_echoes(ctx(), netmail, "^First_Last", std::nullopt), 0);
  EXPECT_EQ(header_of(message(1)).dest_node, 5);
  EXPECT_EQ(header_of(message(2)).dest_node, 6);
  EXPECT_FALSE(has_message(3));
  EXPECT_EQ(console().rfind("\n  Sending notification to the moderator of echo ^First Last", 0), 0u);
}

// After the caret comes a moderator's name, after the tilde a messenger's. With nothing after the
// sign, the selector matches only an echo where that name is empty.
TEST_F(Notify, SelectorsOfOnlyACaretOrATildeTakeTheEchoesWithoutThatName) {
  database({sample_echo("NAMELESS", NODE{}, kSender), sample_echo("NAMED", kMod, kSender)});
  EXPECT_EQ(notify_echoes(ctx(), netmail, "^", std::nullopt), 0);
  EXPECT_EQ(header_of(message(1)).to_name.str(), "Sam Sender");  // NAMELESS, through its messenger
  EXPECT_FALSE(has_message(2));
  EXPECT_EQ(notify_echoes(ctx(), netmail, "~", std::nullopt), 0);  // every echo has a messenger name
  EXPECT_FALSE(has_message(2));
}

// The two flags widen what a selector may be: names admits the ^ and ~ forms, all admits the word
// ALL. Groups and tags work with both off. An empty selector takes nothing, even with both on, and
// a bare @ does not pick up an echo without a group.
TEST(Selectors, TakeGroupsTagsAndNames) {
  ECHO e = sample_echo("FIDO.TALK", kMod, kSender);
  e.group.assign("fn");
  ECHO ungrouped = sample_echo("OTHER", kMod);
  struct Case {
    const char* selector;
    const ECHO* echo;
    bool names, all, taken;
  } cases[] = {
      {"@FN", &e, true, false, true},         {"@fn", &e, false, false, true},
      {"@", &ungrouped, true, false, false},  {"@XYZZY", &e, true, false, false},
      {"", &e, true, true, false},            {"FIDO*", &e, false, false, true},
      {"fido.talk", &e, false, false, true},  {"ALL", &e, true, true, true},
      {"ALL", &e, true, false, false},        {"~Sam Sender", &e, true, false, true},
      {"^MO DERATOR", &e, true, false, true}, {"^Mo Derator", &e, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selector_takes(c.selector, *c.echo, c.names, c.all), c.taken) << c.selector;
  }
}

TEST_F(Notify, NotifyAllWritesToEveryModeratorOfTheGroupsEchoes) {
  ECHO a = sample_echo("A", kMod, kSender);
  a.group.assign("FN");
  ECHO b = sample_echo("B", kMod, kSender);
  database({a, b});
  // The second selector narrows the first: ALL takes both echoes, but only A is in group FN. Were
  // B let through, messages 3 and 4 would follow.
  EXPECT_EQ(notify_echoes(ctx(), netmail, "ALL", "@fn"), 0);
  EXPECT_TRUE(has_message(2));  // A: moderator and messenger
  EXPECT_FALSE(has_message(3));
}

class NotifyWithKeys : public MailFixture {
 protected:
  // The x is the key found waiting, which brings up the question; the N is the answer to it.
  NotifyWithKeys() : MailFixture("xN") {}
};

TEST_F(NotifyWithKeys, AKeyPressedAsksWhetherToContinueAndNStops) {
  database({sample_echo("A", kMod), sample_echo("B", kMod)});
  // Stopping at the question is not an error: the result is 0. The keys are already waiting when
  // the run starts, so not even the first echo gets a message.
  EXPECT_EQ(notify_echoes(ctx(), netmail, "*", std::nullopt), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("Continue (Y/n)? N"));
  EXPECT_FALSE(has_message(1));
}

// The argument is the number of warnings already sent, and the word names the next one, so 0 gives
// "1st". The counts 10 to 12 guard the endings of 11th, 12th and 13th, which break the pattern of
// 21st to 23rd. The last numbered word is for 29; from 30 on the word stays the same.
TEST(WarningOrdinal, EnglishEndingsUpToThirtyThenHumpteenth) {
  const std::pair<unsigned, const char*> cases[] = {{0, "1st"},   {1, "2nd"},   {2, "3rd"},   {3, "4th"},
                                                    {10, "11th"}, {11, "12th"}, {12, "13th"}, {20, "21st"},
                                                    {21, "22nd"}, {22, "23rd"}, {23, "24th"}, {29, "30th"},
                                                    {30, "humpteenth"}, {65535, "humpteenth"}};
  for (const auto& [count, word] : cases) EXPECT_EQ(warning_ordinal(count), word) << count;
}

using Warnings = MailFixture;

TEST_F(Warnings, AnEchoIsWarnedOneDayAfterTheWarningPeriod) {
  ECHO exactly = sample_echo("EXACTLY", kMod);
  exactly.update = date{2026, 22, 9};  // 3 months of 30 days: 90 days
  ECHO older = sample_echo("OLDER", kMod);
  // One day earlier makes 91 days by the same count, which is more than the WarnPeriod of 90. With
  // one warning already stored, this one is the 2nd and the count becomes 2.
  older.update = date{2026, 21, 9};
  older.space.WarnCount = 1;
  database({exactly, older});
  EXPECT_EQ(send_warnings(ctx(), netmail, false), 0);
  EXPECT_EQ(console(),
            "\nSending warnings"
            "\nSending 2nd warning for echo OLDER"
            "\n  Sending Echolist warning 1.MSG to Mo Derator at 2:250/5");
  EXPECT_EQ(header_of(message(1)).subject.str(), "Echolist warning");
  EXPECT_FALSE(has_message(2));
  EXPECT_EQ(stored(0).space.WarnCount, 0);
  EXPECT_EQ(stored(1).space.WarnCount, 2);
  const auto history = history_entries(t.read(kHistoryFile));
  ASSERT_EQ(history.size(), 2u);  // the file's first entry and the warning
  EXPECT_EQ(history[1].areatag.str(), "OLDER");
  EXPECT_EQ(history[1].action.str(), "warned");
  EXPECT_EQ(history[1].by.str(), "Vellomar");
}

TEST_F(Warnings, MaxWarningsZeroSendsNothingAndDeletedEchoesAreSkipped) {
  ECHO old = sample_echo("OLD", kMod);
  old.update = date{2020, 1, 1};
  database({old});
  cfg().MaxWarnings = 0;
  EXPECT_EQ(send_warnings(ctx(), netmail, false), 0);
  EXPECT_FALSE(has_message(1));
  // The limit is restored before the second half, so only the deleted status can explain why
  // nothing is sent.
  cfg().MaxWarnings = 3;
  old.ActiveStatus = kStatusDeleted;
  database({old});
  EXPECT_EQ(send_warnings(ctx(), netmail, false), 0);
  EXPECT_FALSE(has_message(1));
}

TEST_F(Warnings, TheThirtiethAndLaterAreHumpteenthAndTheNormalizedYearIsStored) {
  ECHO old = sample_echo("OLD", kMod);
  // A two-digit year is read as 1995, and the warning saves the record with the full year. The
  // stored count of 30 gives "humpteenth" and rises to 31.
  old.update = date{95, 1, 1};
  old.space.WarnCount = 30;
  cfg().MaxWarnings = 40;
  database({old});
  EXPECT_EQ(send_warnings(ctx(), netmail, false), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("\nSending humpteenth warning for echo OLD"));
  EXPECT_EQ(stored(0).update.da_year, 1995);
  EXPECT_EQ(stored(0).space.WarnCount, 31);
}

// A warning counts only once a message was written. Otherwise the count would climb towards the
// limit without anyone having been told. The run itself still returns 0.
TEST_F(Warnings, AWarningThatCouldNotGoOutLeavesCountAndHistoryAlone) {
  ECHO old = sample_echo("OLD", kNameOnly, kNameOnly);
  old.update = date{2020, 1, 1};
  database({old});
  EXPECT_EQ(send_warnings(ctx(), netmail, false), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("Don't know who to notify for OLD"));
  EXPECT_EQ(stored(0).space.WarnCount, 0);
  EXPECT_FALSE(t.exists(kHistoryFile));
}

// A folder where the history file belongs: the warnings go out and count, the missing
// history is said once for the run (console and log), and the run ends with code 1.
TEST_F(Warnings, AHistoryThatCannotTakeTheEntriesIsSaidOnceAndEndsTheRunWithCodeOne) {
  ECHO first = sample_echo("FIRST", kMod);
  first.update = date{2020, 1, 1};
  ECHO second = sample_echo("SECOND", kMod);
  second.update = date{2020, 1, 1};
  second.space.WarnCount = 1;
  database({first, second});
  // A folder with the history file's name makes each attempt to write the history fail.
  ASSERT_TRUE(t.fs->make_directory(kHistoryFile).ok());
  const OrEnd<int> result = send_warnings(ctx(), netmail, false);
  // The result holds an ending instead of a value, but it comes only after both echoes were
  // handled: message 2 exists and both counts went up by one.
  ASSERT_TRUE(result.ended());
  EXPECT_EQ(result.ending().code(), kFileWriteFailedCode);
  EXPECT_EQ(console(),
            "\nSending warnings"
            "\nSending 1st warning for echo FIRST"
            "\n  Sending Echolist warning 1.MSG to Mo Derator at 2:250/5"
            "\nCan't write VELLOMAR.HIS"
            "\nSending 2nd warning for echo SECOND"
            "\n  Sending Echolist warning 2.MSG to Mo Derator at 2:250/5");
  EXPECT_TRUE(has_message(2));
  EXPECT_EQ(stored(0).space.WarnCount, 1);
  EXPECT_EQ(stored(1).space.WarnCount, 2);
  const std::string text = log();
  const std::size_t said = text.find("Can't write VELLOMAR.HIS: ");
  ASSERT_NE(said, std::string::npos) << text;
  // The search resumes one character after the first hit, so finding nothing proves that the
  // second failure was not logged again.
  EXPECT_EQ(text.find("Can't write VELLOMAR.HIS", said + 1), std::string::npos) << text;
}

TEST_F(Warnings, AllSendsToEveryModerator) {
  ECHO old = sample_echo("OLD", kMod, kSender);
  old.update = date{2020, 1, 1};
  database({old});
  EXPECT_EQ(send_warnings(ctx(), netmail, true), 0);
  EXPECT_TRUE(has_message(2));
  // Two messages went out, but the count rose by one: it counts warnings for the echo, not
  // messages.
  EXPECT_EQ(stored(0).space.WarnCount, 1);
}

}  // namespace
}  // namespace vellomar::testing
