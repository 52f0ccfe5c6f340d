// POST QUERY from the command line: the echo's listing posted into the echo itself for its
// moderator to check, framed by QUERY.HDR and QUERY.FTR.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/post_folder.h"

namespace vellomar::testing {
namespace {

using namespace std::string_literals;

// The program's clock starts here and runs on (the one-second wait before the MSGID line).
constexpr const char* kStart = "2026-12-22 10:30:00";  // a Tuesday

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// The long listing of TEST.ECHO, line by line from the layout, each line feed as CR LF.
std::string long_listing() {
  return "\r\nTEST.ECHO" + spaces(11) +
         "\r\n     Testing things" + spaces(56) +
         "\r\n          No Description given"
         "\r\n          Status: Active  "
         "\r\n     Origin:       " + spaces(30) + "    Group: " + spaces(5) +
         "\r\n     Distribution: " + spaces(55) +
         "\r\n     Gateways:     " + spaces(55) +
         "\r\n     Language:     " + spaces(25) +
         "\r\n     # Nodes: N/A          Volume: N/A          Rules: " + spaces(14) +
         "\r\n     Flags:"
         "\r\n     Notes: " + spaces(60) + "   "
         "\r\n     Moderators:   Mo Derator, 2:250/100, mo@example.org"
         "\r\n     Last changed: 7-Mar-2003 by Mo Derator, 2:250/100";
}

class PostQuery : public ::testing::Test, public PostFolder {};

TEST_F(PostQuery, TheListingGoesToTheEchoForItsModeratorFramedByTheQueryTexts) {
  require_faketime();
  write("QUERY.HDR", "Please check your listing, 100%s sure:\r\n");
  write("QUERY.FTR", "Send corrections to the keeper.\r\n");
  const ProgramRun r = vellomar({"POST", "QUERY", "test.echo"}, kStart);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n  Creating echolist query for AREA: TEST.ECHO")) << r.out;
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("22-Dec-26 10:30  Creating echolist query for AREA: TEST.ECHO\r\n"))
      << read("VELLOMAR.LOG");

  const std::string bytes = packet();
  ASSERT_GT(bytes.size(), 58u + 14u + 20u);
  // Packet header: 8:8101/999 to itself, 22 December 2026 (year 126, month 11) 10:30 UTC.
  const std::string head_to_minute = "\xE7\x03" "\xE7\x03" "\x7E\0" "\x0B\0" "\x16\0" "\x0A\0" "\x1E\0"s;
  EXPECT_EQ(bytes.substr(0, 14), head_to_minute);
  EXPECT_LE(static_cast<unsigned char>(bytes[14]), 5);  // seconds since the start
  EXPECT_EQ(bytes[15], '\0');
  const std::string head_rest = "\0\0" "\x02\0" "\xA5\x1F" "\xA5\x1F" "\x7B" "\0" "\0\0\0\0\0\0\0\0" "\x08\0" "\x08\0"
                                "\0\0\0\0\0\0\0\0" "\x08\0" "\x08\0" "\0\0" "\0\0" "\0\0\0\0"s;
  EXPECT_EQ(bytes.substr(16, 42), head_rest);

  // The packed message up to the MSGID serial.
  const std::string start = "\x02\0" "\xE7\x03" "\xE7\x03" "\xA5\x1F" "\xA5\x1F" "\x64\0" "\0\0"
                            "22 Dec 26  10:30:08\0"
                            "Mo Derator or Current Moderator\0"
                            "Echo Keeper\0"
                            "TEST.ECHO echolist entry\0"
                            "AREA:TEST.ECHO\r\n"
                            "\x01MSGID: 8:8101/999 "s;
  ASSERT_EQ(bytes.substr(58, start.size()), start);
  // The serial: seconds (after the one-second wait), 30 minutes, 10 hours, Tuesday 2, December b.
  const std::string serial = bytes.substr(58 + start.size(), 8);
  EXPECT_TRUE(serial[0] >= '0' && serial[0] <= '5' && serial[1] >= '0' && serial[1] <= '9') << serial;
  EXPECT_NE(serial.substr(0, 2), "00") << "the MSGID line comes after a one-second wait";
  EXPECT_EQ(serial.substr(2), "30102b");

  const std::string rest = "\r\n"
                           "\x01PID: Vellomar 3.48\r"
                           "Please check your listing, 100%s sure:\r\n" +
                           long_listing() +
                           "\r\n"
                           "Send corrections to the keeper.\r\n"
                           "\r--- Vellomar 3.48\r"
                           " * Origin: The Keeper's Desk, 100% local (8:8101/999.0)"
                           "\rSEEN-BY: 8101/999"
                           "\r\x01PATH: 8101/999"
                           "\0" "\0\0"s;
  EXPECT_EQ(bytes.substr(58 + start.size() + 8), rest);
}

TEST_F(PostQuery, ASecondQueryIsAppendedAndAnUnknownEchoPostsNothing) {
  const ProgramRun first = vellomar({"POST", "QUERY", "TEST.ECHO"});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  const std::string one = packet();
  ASSERT_EQ(one.substr(one.size() - 3), "\0\0\0"s);

  const ProgramRun unknown = vellomar({"POST", "QUERY", "NO.SUCH.ECHO"});
  EXPECT_EQ(unknown.exit_code, 0) << unknown.out << unknown.err;
  EXPECT_THAT(unknown.out, ::testing::Not(::testing::HasSubstr("Creating echolist query"))) << unknown.out;
  EXPECT_EQ(packet(), one);

  const ProgramRun second = vellomar({"POST", "QUERY", "TEST.ECHO"});
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  const std::string two = packet();
  // The second message begins on the first one's terminator; the file ends with one terminator.
  ASSERT_GT(two.size(), one.size());
  EXPECT_EQ(two.substr(0, one.size() - 2), one.substr(0, one.size() - 2));
  EXPECT_EQ(two.substr(one.size() - 2, 2), "\x02\0"s);
  EXPECT_EQ(two.substr(two.size() - 3), "\0\0\0"s);
  EXPECT_EQ(two.size() - one.size(), one.size() - 58 - 2) << "the same message once more, without a second header";
}

TEST_F(PostQuery, APacketThatCannotBeWrittenEndsTheRunWithTheReason) {
  std::filesystem::remove(dir.file("SECURE"));
  const ProgramRun r = vellomar({"POST", "QUERY", "TEST.ECHO"});
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.err, ::testing::HasSubstr("Cannot write")) << r.err;
  EXPECT_THAT(r.err, ::testing::HasSubstr("1fa503e7.PKT")) << r.err;
  EXPECT_FALSE(has_packet());
}

}  // namespace
}  // namespace vellomar::testing
