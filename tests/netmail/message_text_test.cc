/*
 * Checks how a stored netmail message becomes usable input: parting the header from the text,
 * reading control lines, and cutting the text into lines. Each test hands literal bytes to a
 * reader and compares what comes back, so no files or context are involved. Control lines start
 * with byte 01 and have two readers here. One takes a single line and fills a header and a sender;
 * the other walks the leading lines of a whole text and reports where the body starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netmail/control_lines.h"
#include "netmail/line_reader.h"
#include "netmail/message_file.h"

namespace vellomar {
namespace {

std::vector<std::string> all_lines(std::string_view text) {
  std::vector<std::string> out;
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) out.emplace_back(line);
  return out;
}

TEST(LineReader, SplitsAtCrOrLfAndDropsEmptyLinesAndLeadingBlanks) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
  };
  // These two sit on either side of the length limit: 128 characters are returned, 129 make the
  // whole line vanish instead of being cut. The line after a dropped one is still read.
  const std::string long_line(129, 'x');
  const std::string longest(128, 'y');
  // The explicit length 26 in the NUL case keeps the embedded NUL in the string. Without it the
  // constructor would stop there and the hidden text would never reach the reader.
  const Case cases[] = {
      {"Tag A\r\nTitle B\r\n", {"Tag A", "Title B"}},
      {"Tag A\rTitle B\nDesc C", {"Tag A", "Title B", "Desc C"}},
      {"\r\n\r\n  \tTag A  \r\n\r\n\t\tTitle B\n\n", {"Tag A  ", "Title B"}},
      {"", {}},
      {" \r\n\t ", {}},
      {"Tag A\n" + long_line + "\nTitle B", {"Tag A", "Title B"}},
      {long_line, {}},
      {longest + "\n", {longest}},
      {std::string("Tag A\nTitle B\0Desc hidden\n", 26), {"Tag A", "Title B"}},
      {"\x01MSGID: 2:250/1 1\r\x01PID: x\rTag A", {"\x01MSGID: 2:250/1 1", "\x01PID: x", "Tag A"}},
  };
  for (const Case& c : cases) EXPECT_EQ(all_lines(c.text), c.lines) << c.text;
}

TEST(LineReader, ThousandsOfBytesWithoutALineEndAreOneSkippedLine) {
  const std::string text = std::string(5000, 'z') + "\r\nTag A";
  EXPECT_EQ(all_lines(text), std::vector<std::string>{"Tag A"});
}

struct Addressing {
  MessageHeader header;
  NODE sender;
};

// Both zones start at 9, so a line that is ignored shows as an unchanged 9. The lines are applied
// in order to one header and sender, which lets a later line override an earlier one.
Addressing after_submission_lines(std::initializer_list<std::string_view> lines) {
  Addressing a;
  a.header.orig_zone = 9;
  a.sender.zone = 9;
  for (std::string_view line : lines) read_submission_control_line(line, a.header, a.sender);
  return a;
}

TEST(SubmissionControlLines, TakeZonePointAndDomain) {
  {
    const Addressing a = after_submission_lines({"\x01MSGID: 3:633/267.1@fidonet 1a2b3c4d"});
    EXPECT_EQ(a.header.orig_zone, 3);
    EXPECT_EQ(a.sender.zone, 3);
    EXPECT_EQ(a.sender.domain.view(), "fidonet");
  }
  {
    // The second INTL address is the origin, hence zone 4 and not 2. "FMPT" is a separate literal
    // because F is a hex digit and would otherwise be swallowed by the \x01 escape.
    const Addressing a = after_submission_lines({"\x01INTL 2:250/1 4:80/12", "\x01" "FMPT 5", "\x01TOPT 6"});
    EXPECT_EQ(a.header.orig_zone, 4);
    EXPECT_EQ(a.sender.zone, 4);
    EXPECT_EQ(a.header.orig_point, 5);
    EXPECT_EQ(a.sender.point, 5);
    EXPECT_EQ(a.header.dest_point, 6);
    EXPECT_EQ(a.sender.domain.view(), "");
  }
  {  // the later of MSGID and INTL wins
    const Addressing a = after_submission_lines({"\x01INTL 2:250/1 4:80/12", "\x01MSGID: 3:633/267 1"});
    EXPECT_EQ(a.header.orig_zone, 3);
    const Addressing b = after_submission_lines({"\x01MSGID: 3:633/267 1", "\x01INTL 2:250/1 4:80/12"});
    EXPECT_EQ(b.header.orig_zone, 4);
  }
  {  // a domain is cut to 23 characters
    const Addressing a = after_submission_lines({"\x01MSGID: 3:1/2@abcdefghijklmnopqrstuvwxyz 1"});
    EXPECT_EQ(a.sender.domain.view(), "abcdefghijklmnopqrstuvw");
  }
}

TEST(SubmissionControlLines, MissingFieldsOrOtherKeywordsChangeNothingElse) {
  const Addressing a = after_submission_lines({
      "\x01MSGID:", "\x01MSGID: abc", "\x01INTL", "\x01INTL 2:250/1", "\x01" "FMPT", "\x01TOPT x",
      "\x01msgid: 7:1/1 1",      // keywords are compared case-sensitively
      "\x01REPLY: 7:1/1 1", "\x01PID: 7", "MSGID: 7:1/1 1",
  });
  EXPECT_EQ(a.header.orig_zone, 9);
  EXPECT_EQ(a.sender.zone, 9);
  EXPECT_EQ(a.header.orig_point, 0);
  EXPECT_EQ(a.header.dest_point, 0);
  EXPECT_TRUE(a.sender.domain.empty());

  // The zone is taken as soon as it is read, even without the rest of the address.
  const Addressing zone_only = after_submission_lines({"\x01MSGID: 6"});
  EXPECT_EQ(zone_only.header.orig_zone, 6);
  EXPECT_TRUE(zone_only.sender.domain.empty());
}

TEST(LeadingControlLines, ReadOnlyTheLinesBeforeTheText) {
  MessageHeader h;
  const std::string text =
      "\x01INTL 2:250/1 4:80/12\r\n\x01" "FMPT 3\r\n\x01TOPT 8\r\n\x01REPLYADDR ann@example.org\r\n"
      "\x01PID: Other 1.0\rHello\r\n\x01" "FMPT 9\r\n";
  const LeadingControlLines got = read_leading_control_lines(text, h);
  EXPECT_EQ(h.orig_zone, 4);
  EXPECT_EQ(h.orig_point, 3);  // the FMPT inside the text is not read
  EXPECT_EQ(h.dest_point, 8);
  EXPECT_EQ(got.reply_address, "ann@example.org");
  // body_start is an offset into the text passed in, pointing at the first line that does not
  // begin with byte 01.
  EXPECT_EQ(text.substr(got.body_start, 5), "Hello");
}

TEST(LeadingControlLines, KeywordsAreWholeWordsAndFieldsStayOnTheirLine) {
  MessageHeader h;
  h.orig_zone = 1;
  // "FMPT" without a number must not take the 5 that begins the next line of text.
  const std::string text = "\x01MSGID:2:250/1 x\r\n\x01" "FMPTX 4\r\n\x01MSGID: 7:1/2 3\r\x01" "FMPT\r5 apples";
  const LeadingControlLines got = read_leading_control_lines(text, h);
  // Only the third line counts: the first MSGID has no blank after its colon, and FMPTX is a
  // different word from FMPT.
  EXPECT_EQ(h.orig_zone, 7);
  EXPECT_EQ(h.orig_point, 0);
  EXPECT_EQ(text.substr(got.body_start), "5 apples");
  EXPECT_TRUE(got.reply_address.empty());

  MessageHeader empty;
  EXPECT_EQ(read_leading_control_lines("", empty).body_start, 0u);
  // A lone 01 byte is consumed as a control line, so the body starts at the end of the text.
  EXPECT_EQ(read_leading_control_lines("\x01", empty).body_start, 1u);
}

// Builds a zeroed header with a few fields poked in at fixed offsets. Numbers are stored low byte
// first, so 0xFA at 172 with a zero after it reads as 250. No NUL is added after the text.
std::vector<std::uint8_t> message_bytes(std::string_view text) {
  std::vector<std::uint8_t> bytes(kMessageHeaderSize, 0);
  std::memcpy(bytes.data(), "Ann Sender", 10);  // from-name at 0
  std::memcpy(bytes.data() + 36, "Echolist", 8);  // to-name at 36
  bytes[172] = 0xFA;                              // origin net 250 at 172
  bytes[178] = 2;                                 // origin zone at 178
  for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

TEST(IncomingMessage, HeaderThenTextUpToTheTerminator) {
  IncomingMessage m;
  // The length 16 carries both NULs and the bytes behind them into the message; the text must end
  // at the first NUL.
  const auto bytes = message_bytes(std::string_view("Tag A\r\n\0\0garbage", 16));
  ASSERT_TRUE(read_incoming_message(bytes, m));
  EXPECT_EQ(m.header.from_name.view(), "Ann Sender");
  EXPECT_EQ(m.header.to_name.view(), "Echolist");
  EXPECT_EQ(m.header.orig_net, 250);
  EXPECT_EQ(m.header.orig_zone, 2);
  EXPECT_EQ(m.text, "Tag A\r\n");

  const auto no_nul = message_bytes("Tag B\r\n");
  // m still holds the previous message, so this also shows that a read replaces the text and does
  // not append to it.
  ASSERT_TRUE(read_incoming_message(no_nul, m));
  EXPECT_EQ(m.text, "Tag B\r\n");

  ASSERT_TRUE(read_incoming_message(message_bytes(""), m));
  EXPECT_EQ(m.text, "");
}

TEST(IncomingMessage, TruncatedHeaderIsRefusedAndLeavesTheMessageAlone) {
  IncomingMessage m;
  m.header.from_name.assign("Before");
  auto bytes = message_bytes("");
  // One byte short of a full header. The bytes hold "Ann Sender", so finding "Before" afterwards
  // shows that nothing was copied ahead of the size check.
  bytes.pop_back();
  EXPECT_FALSE(read_incoming_message(bytes, m));
  EXPECT_FALSE(read_incoming_message({}, m));
  EXPECT_EQ(m.header.from_name.view(), "Before");
}

}  // namespace
}  // namespace vellomar
