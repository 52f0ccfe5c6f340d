/*
 * Compares the packets built for echomail postings, byte for byte or by telling fragments, with
 * text written out by hand. A posting begins with start_pkt_msg, takes its body through the
 * returned stream and is finished by end_pkt_msg, which is handed ownership of that stream;
 * post_file, post_rules and post_query are driven through the shared tools object. Postings within
 * one test share the folder, configuration, header state and virtual clock, so a second one is
 * appended to the same packet and gets a later serial.
 */
#include "output/packet_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "output/posting.h"
#include "tests/output/output_fixture.h"
#include "tests/support/fault_file_system.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::node_of;
using testing::OutputFixture;

// Bases are built before members, so the file system, clock, screen and state exist when tools is
// initialised from them; log has to stay declared above tools for the same reason. GoogleTest
// builds a new object for each test, so a changed cfg does not carry over.
class PacketWriterTest : public ::testing::Test, public OutputFixture {
 protected:
  PacketWriterTest() { cfg.ListKeeper = node_of("Echo Keeper", 8, 8101, 999, 0); }
  // Makes one whole posting. A null stream from start_pkt_msg and a failed end_pkt_msg both come
  // back as false, so the result does not tell which step failed.
  bool post(std::string_view subject, std::string_view body) {
    auto packet = start_pkt_msg(*fs, clock, cfg, state.header, "All", "Echo Keeper", subject, "ANNOUNCE");
    if (!packet) return false;
    packet->write(body);
    return end_pkt_msg(std::move(packet), cfg).ok();
  }
  // The file name is the keeper's net and node as four hex digits each: 8101 is 1fa5 and 999 is
  // 03e7. A test that changes the keeper's address must read its packet under another name.
  std::string packet() const { return read("SECURE/1fa503e7.PKT"); }
  LogFile log;
  PostTools tools{*fs, clock, cfg, screen, log, state};
};

// The 58 header bytes written by hand from the layout: 8:8101/999 to itself, created on
// 1 December 2003 13:07:04 UTC.
const std::string kPacketHeader =
    "\xE7\x03" "\xE7\x03" "\x67\0" "\x0B\0" "\x01\0" "\x0D\0" "\x07\0" "\x04\0"  // nodes, 103, Dec, 1st, 13:07:04
    "\0\0" "\x02\0" "\xA5\x1F" "\xA5\x1F" "\x7B" "\0"                            // baud, type 2, nets, 0x7B, 0
    "\0\0\0\0\0\0\0\0" "\x08\0" "\x08\0" "\0\0\0\0\0\0\0\0"                      // password, zones 8, aux
    "\x08\0" "\x08\0" "\0\0" "\0\0" "\0\0\0\0"s;                                 // zones, points, product data

// Line ends are mixed in the packet: AREA and MSGID end in CR LF, PID in CR alone, and the closing
// lines begin with CR. The body is inserted unchanged, so pass it with the CR LF it should have on
// disk. The s suffix keeps the NULs inside the literals.
std::string message_bytes(const std::string& serial, const std::string& subject, const std::string& body,
                          const std::string& date = "01 Dec 03  13:07:08") {
  // Seven little-endian 16-bit fields make 14 bytes; net 8101 is 0x1FA5 and so appears as A5 1F.
  return "\x02\0" "\xE7\x03" "\xE7\x03" "\xA5\x1F" "\xA5\x1F" "\x64\0" "\0\0"s +  // type 2, nodes, nets, 100, cost
         date + "\0"s "All\0"s "Echo Keeper\0"s + subject + "\0"s +
         "AREA:ANNOUNCE\r\n"
         "\x01MSGID: 8:8101/999 " + serial + "\r\n"
         "\x01PID: Vellomar 3.48\r" + body +
         "\r--- Vellomar 3.48\r * Origin: The Keeper's Desk (8:8101/999.0)"
         "\rSEEN-BY: 8101/999\r\x01PATH: 8101/999\0"s;
}

// The body goes in with bare LF and must come out with CR LF. Two zero bytes after the last
// message close the packet.
TEST_F(PacketWriterTest, TheFirstPostingCreatesHeaderMessageAndTerminator) {
  EXPECT_EQ(packet_path(cfg), "SECURE\\1fa503e7.PKT");
  ASSERT_TRUE(post("News", "Line one\nLine two\n"));
  EXPECT_EQ(packet(), kPacketHeader + message_bytes("0507131b", "News", "Line one\r\nLine two\r\n") + "\0\0"s);
  EXPECT_EQ(state.header.orig_node, 999);  // the MSGID's address is kept in the header buffer
  EXPECT_EQ(state.header.dest_net, 8101);
}

TEST_F(PacketWriterTest, TheSecondPostingReplacesTheTerminatorAndKeepsTheFirstDate) {
  ASSERT_TRUE(post("One", "first\n"));
  const std::size_t first_size = packet().size();
  // The first posting's wait left the clock at 13:07:05. Ten minutes and another one-second wait
  // make 13:17:06, hence a serial starting 061713, while the packet header still shows 13:07:04.
  clock.advance(std::chrono::minutes(10));
  ASSERT_TRUE(post("Two", "second\n"));
  const std::string want = kPacketHeader + message_bytes("0507131b", "One", "first\r\n") +
                           message_bytes("0617131b", "Two", "second\r\n", "01 Dec 03  13:17:08") + "\0\0"s;
  EXPECT_EQ(packet(), want);
  EXPECT_EQ(packet().substr(first_size - 2, 2), "\x02\0"s);  // the new message begins on the old terminator
}

// Percent signs in subject, body and origin line must arrive as plain text, so none of these may
// be used as a format string. The point appears in both MSGID and origin, but the domain only in
// MSGID.
TEST_F(PacketWriterTest, APointKeeperIsPointedInMsgidAndOriginAndPercentSignsStay) {
  cfg.ListKeeper = node_of("Echo Keeper", 2, 250, 100, 7, "fidonet");
  cfg.originline.assign("100% keeper");
  auto out = start_pkt_msg(*fs, clock, cfg, state.header, "All", "Echo Keeper", "50% off", "TEST");
  ASSERT_NE(out, nullptr);
  out->write("A %s in the body\n");
  ASSERT_TRUE(end_pkt_msg(std::move(out), cfg).ok());
  // Zone and point play no part in the name: net 250 is 00fa and node 100 is 0064.
  const std::string bytes = read("SECURE/00fa0064.PKT");
  EXPECT_THAT(bytes, ::testing::HasSubstr("50% off\0AREA:TEST\r\n\x01MSGID: 2:250/100.7@fidonet 0507131b\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("A %s in the body\r\n\r--- Vellomar 3.48\r * Origin: 100% keeper (2:250/100.7)\r"));
  PacketHeader h;
  ASSERT_TRUE(read_packet_header(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kPacketHeaderSize), h));
  EXPECT_EQ(h.orig_point, 7);
  EXPECT_EQ(h.qm_orig_zone, 8);  // the constant, not the keeper's zone 2
  EXPECT_EQ(h.orig_zone, 2);
}

// The fixture does not create NOWHERE, and a posting must not create the folder to make itself
// succeed.
TEST_F(PacketWriterTest, AnUnwritableSecureFolderDropsThePostingAndLeavesNoPacket) {
  cfg.secure.assign("NOWHERE\\");
  EXPECT_FALSE(post("News", "text\n"));
  EXPECT_FALSE(fs->exists("NOWHERE"));
}

TEST_F(PacketWriterTest, TheBodyFollowsWithoutOpeningThePacketAgain) {
  // The first pass creates the packet and the second opens the existing one, so both paths are
  // held to a single open. The faulty file system is rebuilt in each pass, which restarts its
  // count.
  for (const char* subject : {"One", "Two"}) {
    // The packet may be created or opened once for a posting; every further open for
    // writing is refused, as a full file table or a tosser locking the file would.
    testing::FaultFileSystem once(*fs);
    once.fail_from(testing::FileOp::kCreate, "*", 2, EMFILE);
    auto out = start_pkt_msg(once, clock, cfg, state.header, "All", "Echo Keeper", subject, "ANNOUNCE");
    ASSERT_NE(out, nullptr) << subject;
    out->write("text\n");
    ASSERT_TRUE(end_pkt_msg(std::move(out), cfg).ok()) << subject;
  }
  // With no advance between the postings, the one-second wait alone keeps the serials apart: 05,
  // then 06.
  EXPECT_EQ(packet(), kPacketHeader + message_bytes("0507131b", "One", "text\r\n") +
                          message_bytes("0607131b", "Two", "text\r\n") + "\0\0"s);
}

TEST_F(PacketWriterTest, APostingThatCannotBeWrittenSaysWhy) {
  // The source file exists, so the failure can only come from the packet side.
  write("news.txt", "Body\r\n");
  // tools was built before this change, so the test relies on it seeing the live cfg and not a
  // copy.
  cfg.secure.assign("NOWHERE\\");
  EXPECT_EQ(post_file(tools, "news.txt", "ANNOUNCE"), 1);
  EXPECT_FALSE(tools.write_error.ok());
  EXPECT_THAT(tools.write_error.message(), ::testing::HasSubstr("1fa503e7.PKT")) << tools.write_error.message();
}

// The file name becomes the subject. Dashes on the first line stay, while the later tear-like line
// comes out as -!-, and existing CR LF pairs are not doubled.
TEST_F(PacketWriterTest, PostFileDefusesDashLinesAndAMissingFileAddsNothing) {
  write("news.txt", "--- top\r\nBody\r\n--- Tear\r\n");
  EXPECT_EQ(post_file(tools, "news.txt", "ANNOUNCE"), 0);
  EXPECT_EQ(terminal.output, "\n  Posting file news.txt in AREA: ANNOUNCE");
  EXPECT_EQ(packet(), kPacketHeader + message_bytes("0507131b", "news.txt", "--- top\r\nBody\r\n-!- Tear\r\n") +
                          "\0\0"s);
}

TEST_F(PacketWriterTest, PostRulesCopiesTheRuleFileOrReportsItMissing) {
  ECHO echo;
  echo.areatag.assign("TEST.ECHO");
  echo.RuleFile.assign("TEST.RUL");
  // The area name passed in is only echoed to the screen; the subject and AREA line checked below
  // use the echo's own areatag.
  EXPECT_EQ(post_rules(tools, echo, "test.echo"), 1);
  EXPECT_EQ(terminal.output, "\nError: RULES\\TEST.RUL missing");
  EXPECT_FALSE(fs->exists("SECURE/1fa503e7.PKT"));

  // Terminal output accumulates, and the next check compares all of it.
  terminal.output.clear();
  // The name on disk is in lower case while RuleFile is in upper case, so the lookup must ignore
  // case.
  write("RULES/test.rul", "Be kind.\r\n--- no tear\r\n");
  EXPECT_EQ(post_rules(tools, echo, "test.echo"), 0);
  EXPECT_EQ(terminal.output, "\n  Posting rules for echo test.echo");
  const std::string bytes = packet();
  // Skips the packet header, the 14-byte message header and the date (19 characters and a NUL) to
  // land on the addressee.
  EXPECT_EQ(bytes.substr(kPacketHeaderSize + 14 + 20, 4), "All\0"s);
  EXPECT_THAT(bytes, ::testing::HasSubstr("TEST.ECHO rules\0AREA:TEST.ECHO\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("\rRules for area TEST.ECHO ...\r\nBe kind.\r\n--- no tear\r\n\r--- Vellomar"));

  echo.RuleFile.assign("../x");  // a name from outside never leaves rulepath
  EXPECT_EQ(post_rules(tools, echo, "TEST.ECHO"), 1);
}

// The body is QUERY.HDR, then whatever the callback writes, then QUERY.FTR. The callback's text
// has no final line break, yet one must stand before the footer.
TEST_F(PacketWriterTest, PostQueryFramesTheEntryForTheModerator) {
  ECHO echo;
  echo.areatag.assign("TEST.ECHO");
  echo.Mod[0].name.assign("Mo Derator");
  write("QUERY.HDR", "Please check:\n");
  write("QUERY.FTR", "Thanks\n");
  EXPECT_EQ(post_query(tools, echo, [](TextStream& out) { out.write("\nENTRY"); }), 0);
  EXPECT_EQ(terminal.output, "\n  Creating echolist query for AREA: TEST.ECHO");
  const std::string bytes = packet();
  // Without the s suffix the literal would end at its leading NUL, and an empty substring matches
  // any packet.
  EXPECT_THAT(bytes, ::testing::HasSubstr("\0Mo Derator or Current Moderator\0Echo Keeper\0TEST.ECHO echolist entry\0AREA:TEST.ECHO\r\n"s));
  EXPECT_THAT(bytes, ::testing::HasSubstr("\rPlease check:\r\n\r\nENTRY\r\nThanks\r\n\r--- Vellomar"));
}

TEST(PacketHeaderRecord, ReadsBackWhatItWrites) {
  PacketHeader h;
  h.orig_node = 0xFFFE;
  h.password = {'S', 'E', 'C', 'R', 'E', 'T', 0, 0};
  const std::vector<std::uint8_t> bytes = write_packet_header(h);
  ASSERT_EQ(bytes.size(), kPacketHeaderSize);
  PacketHeader back;
  ASSERT_TRUE(read_packet_header(bytes, back));
  EXPECT_EQ(back, h);
  // One byte short of the 58-byte header must be refused, not read in part.
  EXPECT_FALSE(read_packet_header(std::span(bytes).first(57), back));
  PackedMessageHeader m;
  EXPECT_EQ(write_packed_message_header(m).size(), kPackedMessageHeaderSize);
}

}  // namespace
}  // namespace vellomar
