/*
 * Checks how outgoing netmail is numbered, addressed and written, by comparing the files in the
 * fixture's file system with the expected bytes. A message takes a fixed path: next_msgname
 * reserves a number, set_msgattr fills the attribute, open_message creates the file and has
 * write_msghead write the header and control lines, the body follows, and end_msg closes it with
 * the tear line. The counters, the header buffer and the frame texts live in the shared state, so
 * the order of calls inside a test matters. Other tests cover the helpers for dates, serials,
 * frame files and copied text.
 */
#include "output/netmail_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/fault_file_system.h"
#include "tests/output/output_fixture.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::node_of;
using testing::OutputFixture;

std::string head_of(const std::string& file) { return file.substr(0, kMessageHeaderSize); }
// Throws std::out_of_range if the file is shorter than a header, so a truncated message ends the
// test with an error.
std::string text_of(const std::string& file) { return file.substr(kMessageHeaderSize); }

MessageHeader header_of(const std::string& file) {
  MessageHeader h;
  const std::string head = head_of(file);
  EXPECT_TRUE(read_message_header(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()), h));
  return h;
}

class NetmailWriterTest : public ::testing::Test, public OutputFixture {
 protected:
  // One whole message through the body frame, the body as given; the file's bytes.
  std::string send(const NODE& from, const NODE& to, std::string_view body = "Body line\n") {
    const std::optional<std::string> path = next_msgname(*fs, cfg, screen, state, "MAIL\\");
    EXPECT_TRUE(path.has_value());
    state.header.subject.assign_clean("Subject");
    // Subject and attribute must be in the header before open_message, because the callback writes
    // the header to the file at once.
    set_msgattr(cfg, state.header);
    OpenedMessage m = open_message(*fs, screen, *path, [&](File& f) {
      return write_msghead(clock, cfg, state.header, from.name.view(), from, to, f);
    });
    EXPECT_EQ(m.result, MessageOpen::kOk);
    // EXPECT doesn't stop the function, so a message that failed to open has to be caught here
    // before its body is used.
    if (!m.body) return {};
    m.body->write(body);
    EXPECT_TRUE(end_msg(std::move(m.body)).ok());
    // The reserved name ends in .MSG but the file is created with .msg, so the name on disk must
    // be derived first.
    return read(stored_message_name(*path));
  }
};

TEST_F(NetmailWriterTest, AMessageToAPointIsWrittenByteForByte) {
  const NODE from = node_of("Echo Keeper", 8, 8101, 999, 0);
  const NODE to = node_of("Point Sysop", 2, 250, 100, 5);
  // What the mail reader left in the buffer from the message being answered.
  state.header.times_read = 3;
  state.header.cost = 120;
  state.header.reply_to = 12;
  state.header.next_reply = 40;
  // Longer than the new name, so that any bytes left behind its terminator would show up in the
  // comparison of the header.
  state.header.to_name.assign("A much longer name read in before");
  const std::string file = send(from, to);

  // The PID line ends in a bare CR while the other control lines end in CR LF. The line feed of
  // the body becomes CR LF, and two zero bytes close the text; the s suffix keeps them in the
  // string.
  const std::string want_text =
      "\x01INTL 2:250/100 8:8101/999\r\n"
      "\x01TOPT 5\r\n"
      "\x01MSGID: 8:8101/999 0507131b\r\n"
      "\x01PID: Vellomar 3.48\r"
      "Body line\r\n"
      "\r--- Vellomar 3.48\r\0\0"s;
  EXPECT_EQ(text_of(file), want_text);

  std::string want_head(kMessageHeaderSize, '\0');
  want_head.replace(0, 11, "Echo Keeper");
  want_head.replace(36, 11, "Point Sysop");
  want_head.replace(72, 7, "Subject");
  want_head.replace(144, 19, "01 Dec 03  13:07:08");
  // dest node 100, orig node 999, orig net 8101, dest net 250, dest zone 2, orig zone 8,
  // dest point 5, attribute Local
  const std::string words("\0\0" "\x64\0" "\xE7\x03" "\0\0" "\xA5\x1F" "\xFA\0" "\x02\0" "\x08\0" "\x05\0"
                          "\0\0" "\0\0" "\0\x01" "\0\0", 26);
  want_head.replace(164, 26, words);
  EXPECT_EQ(head_of(file), want_head);
}

TEST_F(NetmailWriterTest, TheMessageIsCreatedLowerCaseWhileItsNameReadsUpperCase) {
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "mail\\"), "mail\\1.MSG");  // folder compared ignoring case
  EXPECT_EQ(stored_message_name("MAIL\\13.MSG"), "MAIL\\13.msg");
  // The call above already used up number 1 without creating a file, so this message becomes
  // number 2 and is the only one found in the folder.
  send(node_of("A", 8, 8101, 999, 0), node_of("B", 8, 8101, 1, 0));
  std::string bytes;
  EXPECT_TRUE(fs->read_file("MAIL/2.msg", bytes).ok());
  std::vector<DirEntry> names;
  ASSERT_TRUE(fs->find("MAIL\\*.MSG", names).ok());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name, "2.msg");
}

TEST_F(NetmailWriterTest, ControlLinesFollowTheAddresses) {
  struct Case {
    // One addressing situation, with the header fields and the text expected from it. A gateway
    // net of 0 stands for no gateway.
    const char* what;
    NODE from, to;
    const char* gateway_name;
    int gateway_net;
    const char* want_to_name;
    int want_dest_zone, want_dest_net, want_dest_node;
    std::string want_lines;  // from INTL to the PID line, then the To: line if any
  };
  const Case cases[] = {
      {"zone 0 takes the sender's zone", node_of("K", 8, 8101, 999, 0), node_of("Z", 0, 100, 7, 0), "", 0, "Z", 8,
       100, 7, "\x01INTL 8:100/7 8:8101/999\r\n\x01MSGID: 8:8101/999 0507131b\r\n\x01PID: Vellomar 3.48\r"},
      {"a point sender gets FMPT and a pointed MSGID with its domain", node_of("K", 8, 8101, 999, 3, "fidonet"),
       node_of("N", 2, 250, 100, 0), "", 0, "N", 2, 250, 100,
       "\x01INTL 2:250/100 8:8101/999\r\n\x01" "FMPT 3\r\n\x01MSGID: 8:8101/999.3@fidonet 0507131b\r\n"
       "\x01PID: Vellomar 3.48\r"},
      {"an email recipient without a gateway net keeps its own address", node_of("K", 8, 8101, 999, 0),
       node_of("", 2, 250, 100, 0, "", "mod@example.org"), "Gate", 0, "mod@example.org", 2, 250, 100,
       "\x01INTL 2:250/100 8:8101/999\r\n\x01MSGID: 8:8101/999 0507131b\r\n\x01PID: Vellomar 3.48\r"
       "To: mod@example.org\r\n"},
      {"an email recipient goes through the gateway", node_of("K", 8, 8101, 999, 0),
       node_of("Moderator", 2, 250, 100, 5, "", "mod@example.org"), "UUCP Gate", 8101, "UUCP Gate", 8, 8101, 1,
       "\x01INTL 8:8101/1 8:8101/999\r\n\x01MSGID: 8:8101/999 0507131b\r\n\x01PID: Vellomar 3.48\r"
       "To: mod@example.org\r\n"},
  };
  for (const Case& c : cases) {
    // A new fixture for each row starts the clock afresh, which is why each row expects the same
    // serial 0507131b.
    OutputFixture f;
    // The gateway is given zone 0 and so takes the sender's zone 8, like any zone 0 recipient.
    // Point 5 of the moderator must not appear either, since the mail now goes to the gateway;
    // hence no TOPT line.
    f.cfg.InternetGateway = node_of(c.gateway_name, 0, c.gateway_net, 1, 0);
    std::unique_ptr<File> file;
    ASSERT_TRUE(f.fs->open("m.msg", OpenMode::kCreate, file).ok());
    ASSERT_EQ(write_msghead(f.clock, f.cfg, f.state.header, c.from.name.view(), c.from, c.to, *file), 0) << c.what;
    // Closes the file before its bytes are read back.
    file.reset();
    const std::string bytes = f.read("m.msg");
    EXPECT_EQ(text_of(bytes), c.want_lines) << c.what;
    const MessageHeader h = header_of(bytes);
    EXPECT_EQ(h.to_name.view(), c.want_to_name) << c.what;
    EXPECT_EQ(h.dest_zone, c.want_dest_zone) << c.what;
    EXPECT_EQ(h.dest_net, c.want_dest_net) << c.what;
    EXPECT_EQ(h.dest_node, c.want_dest_node) << c.what;
    EXPECT_EQ(h.orig_point, c.from.point) << c.what;
  }
}

TEST_F(NetmailWriterTest, ConsecutiveMessagesWaitASecondAndNeverShareASerial) {
  const NODE from = node_of("K", 8, 8101, 999, 0), to = node_of("N", 8, 8101, 1, 0);
  // The two messages are written in the order of their declarators, which the language guarantees,
  // so first holds the earlier serial.
  const std::string first = send(from, to), second = send(from, to);
  EXPECT_THAT(first, ::testing::HasSubstr("0507131b"));
  EXPECT_THAT(second, ::testing::HasSubstr("0607131b"));
  // One second passes per message, the first included. The serial counts in seconds, so without
  // the wait two messages could get the same one.
  EXPECT_EQ(clock.since_start(), std::chrono::seconds(2));
}

TEST_F(NetmailWriterTest, AReplyComesFromTheKeeperToWhatTheCallerSet) {
  cfg.ListKeeper = node_of("Echo Keeper", 8, 8101, 999, 2, "vellonet", "keeper@example.org");
  cfg.InternetGateway = node_of("Gate", 8, 8101, 1, 0);
  state.header.to_name.assign_clean("Asker");
  // Zone 0 is filled in from the keeper's zone 8. The rest of the destination stays as set here,
  // and the configured gateway is not used.
  state.header.dest_zone = 0;
  state.header.dest_net = 250;
  state.header.dest_node = 100;
  state.header.dest_point = 0;
  state.header.times_read = 1;  // left from the query being answered
  state.header.cost = 2;
  state.header.reply_to = 3;
  state.header.next_reply = 4;
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs->open("r.msg", OpenMode::kCreate, file).ok());
  ASSERT_EQ(write_replyhead(clock, cfg, state.header, *file), 0);
  file.reset();
  const std::string bytes = read("r.msg");
  EXPECT_EQ(text_of(bytes),
            "\x01INTL 8:250/100 8:8101/999\r\n\x01" "FMPT 2\r\n\x01MSGID: 8:8101/999.2@vellonet 0507131b\r\n"
            "\x01PID: Vellomar 3.48\r");
  const MessageHeader h = header_of(bytes);
  EXPECT_EQ(h.from_name.view(), "Echo Keeper");
  EXPECT_EQ(h.to_name.view(), "Asker");
  EXPECT_EQ(h.dest_zone, 8);
  // times read, cost, reply-to and next reply are written as 0
  EXPECT_EQ(bytes.substr(164, 2), "\0\0"s);
  // Offsets follow the thirteen words from 164: cost is the fourth, 164 + 2 x 3 = 170, reply-to
  // the eleventh at 184 and next reply the last at 188.
  EXPECT_EQ(bytes.substr(170, 2), "\0\0"s);
  EXPECT_EQ(bytes.substr(184, 2), "\0\0"s);
  EXPECT_EQ(bytes.substr(188, 2), "\0\0"s);
}

TEST(MessageDateText, NineteenCharactersWithSecondsAlways08) {
  CivilTime t;
  t.year = 2003;
  t.month = 3;
  t.day = 5;
  t.hour = 14;
  t.minute = 7;
  t.second = 59;
  EXPECT_EQ(msg_date_text(t), "05 Mar 03  14:07:08");
  t.year = 2010;
  t.month = 10;
  t.day = 31;
  t.hour = 0;
  t.minute = 0;
  EXPECT_EQ(msg_date_text(t), "31 Oct 10  00:00:08");
  t.weekday = 6;
  t.second = 9;
  // The serial is made of second 09, minute 00, hour 00, weekday 6 and the month counted from 0 as
  // a hex digit: October is 9, and December gives the b in 0507131b.
  EXPECT_EQ(msgid_serial(t), "0900006" "9");
}

TEST(MessageAttribute, LocalPlusTheNetmailDefaults) {
  // Local is 0x0100, and each low bit of replybit adds its own: 0x01 adds 0x0001, 0x02 adds
  // 0x0002, 0x04 adds 0x0080 and 0x08 adds 0x0200. All four together give 0x0383.
  const struct {
    std::uint8_t replybit;
    std::uint16_t want;
  } cases[] = {{0x00, 0x0100}, {0x01, 0x0101}, {0x02, 0x0102}, {0x04, 0x0180}, {0x08, 0x0300}, {0x0F, 0x0383}};
  for (const auto& c : cases) {
    CFG cfg;
    cfg.replybit = c.replybit;
    MessageHeader h;
    set_msgattr(cfg, h);
    // The int keeps the stream from printing the byte as a character.
    EXPECT_EQ(h.attribute, c.want) << int{c.replybit};
  }
}

TEST_F(NetmailWriterTest, CountersComeFromTheHighestNumberInNumericOrder) {
  EXPECT_EQ(highmail(*fs, cfg, screen, state), 0);
  EXPECT_EQ(state.mail_counter, 1);
  EXPECT_EQ(terminal.output, "");  // an empty folder shows nothing

  // The extension is matched without regard to case. notes.MSG counts as a message but has no
  // number, and 9.txt is left out, so three are found and the highest is 12, although 7 would come
  // last in text order.
  for (const char* name : {"MAIL/7.MSG", "MAIL/12.msg", "MAIL/notes.MSG", "MAIL/9.txt"}) write(name, "x");
  EXPECT_EQ(highmail(*fs, cfg, screen, state), 0);
  EXPECT_EQ(state.mail_counter, 13);
  EXPECT_EQ(terminal.output, "\n3 messages found in mail area MAIL\\");

  terminal.output.clear();
  write("RCVD/4.msg", "x");
  EXPECT_EQ(highrcvd(*fs, cfg, screen, state), 0);
  EXPECT_EQ(state.rcvd_counter, 5);
  EXPECT_EQ(terminal.output, "\n1 message found in mail area RCVD\\");

  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "MAIL\\"), "MAIL\\13.MSG");
  // Returns the number just taken, so 13 is handed out again and no gap is left for a message that
  // wasn't written.
  give_back_msgnumber(state);
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "MAIL\\"), "MAIL\\13.MSG");
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "MAIL\\"), "MAIL\\14.MSG");
  // The received folder has its own counter, untouched by the numbers taken for MAIL.
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "RCVD\\"), "RCVD\\5.MSG");
}

TEST_F(NetmailWriterTest, AnotherFolderIsSearchedForItsNextNumber) {
  (void)fs->make_directory("OTHER");
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "OTHER\\"), "OTHER\\1.MSG");
  EXPECT_EQ(terminal.output, "\nCan't get msgnumber - starting at OTHER\\1.MSG");
  terminal.output.clear();
  write("OTHER/3.msg", "x");
  write("OTHER/41.MSG", "x");
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "OTHER\\"), "OTHER\\42.MSG");
  write("OTHER/250.MSG", "x");
  // Files added since the last call are seen: a number remembered from there would have given 43.
  // In text order 41 would beat 250, so the comparison has to be numeric.
  EXPECT_EQ(next_msgname(*fs, cfg, screen, state, "OTHER\\"), "OTHER\\251.MSG");
  EXPECT_EQ(terminal.output, "");
  EXPECT_EQ(state.mail_counter, 1);  // the configured counters are not touched
}

TEST_F(NetmailWriterTest, FrameFilesAreReadAsTextAndATrailingEscIsDroppedFromTheLastPlaceOfTheFile) {
  // The ESC test looks at the byte at (file size - 1) of a zero-filled buffer as long as the
  // file; a text-mode read that shortened CR LF to LF leaves the zero fill there.
  const struct {
    const char* what;
    std::string file, want;
  } cases[] = {
      {"LF line ends: the final ESC goes", "100% sure\nsecond line\n\x1B"s, "100% sure\nsecond line\n"},
      {"one line without end: the final ESC goes", "footer\x1B"s, "footer"},
      {"CR LF line ends: the final ESC stays", "100% sure\r\nsecond line\r\n\x1B"s, "100% sure\nsecond line\n\x1B"},
      {"an ESC before the end stays", "a\x1B\n"s, "a\x1B\n"},
      {"a lone CR is no line end", "a\rb\x1B"s, "a\rb"},
      {"an empty file", ""s, ""},
  };
  // With LF the first row is 23 bytes long and its ESC sits at index 22, the place tested, so it
  // goes. With CR LF the file has 25 bytes but only 23 after reading; index 24 holds the zero
  // fill, and the ESC at 22 stays.
  for (const auto& c : cases) {
    write("REPLY.HDR", c.file);
    write("REPLY.FTR", "footer %s\r\n");
    load_hdrftr(*fs, state, "REPLY");
    EXPECT_EQ(state.frame_header, c.want) << c.what;
    EXPECT_EQ(state.frame_footer, "footer %s\n") << c.what;
  }

  // The footer buffer is still filled from the loop, so this also shows that loading empties what
  // was there before.
  load_hdrftr(*fs, state, "NOTIFY");  // neither file exists: both buffers empty
  EXPECT_EQ(state.frame_header, "");
  EXPECT_EQ(state.frame_footer, "");
}

TEST_F(NetmailWriterTest, CopiedTextHasItsDashLinesDefused) {
  write("help.txt", "--- first line stays\r\ntext\r\n--- Tear\r\n---\nend");
  StringStream out;
  EXPECT_EQ(append_text(*fs, "help.txt", out), 0);
  // Only dashes that follow a line end are changed, which is why the first line keeps its three.
  // The middle dash becomes an exclamation mark so that the line no longer reads as a tear line
  // and the length stays the same.
  EXPECT_EQ(out.str(), "--- first line stays\ntext\n-!- Tear\n-!-\nend");

  StringStream none;
  EXPECT_EQ(append_text(*fs, "missing.txt", none), 1);
  EXPECT_EQ(none.str(), "");
}

TEST_F(NetmailWriterTest, BodyLineFeedsBecomeCrLfAndFramesKeepTheirPercentSigns) {
  write("REPLY.HDR", "Header 100%d\n");
  load_hdrftr(*fs, state, "REPLY");
  const std::string file = send(node_of("K", 8, 8101, 999, 0), node_of("N", 8, 8101, 1, 0),
                                state.frame_header + "a\nb\n");
  // The last 41 bytes are 20 of body, then a CR, the tear line of 17 with its CR, and two zero
  // bytes. The percent sign shows that frame text is not used as a format string.
  EXPECT_EQ(file.substr(file.size() - 41), "Header 100%d\r\na\r\nb\r\n\r--- Vellomar 3.48\r\0\0"s);
}

// Nothing can be opened for writing, or it opens and then every write fails (a full disk).
TEST_F(NetmailWriterTest, AMessageThatCannotBeWrittenIsGivenUpAndLeavesNoFile) {
  for (bool fail_create : {true, false}) {
    // Faults are added on top of the fixture's file system, so what was left behind can be checked
    // on the plain one afterwards.
    testing::FaultFileSystem failing(*fs);
    if (fail_create) {
      failing.fail(testing::FileOp::kCreate, "*", 0, EACCES);
    } else {
      failing.full_after("*", 0);
    }
    const NODE from = node_of("K", 8, 8101, 999, 0), to = node_of("N", 8, 8101, 1, 0);
    const OpenedMessage m = open_message(failing, screen, "MAIL\\5.MSG", [&](File& f) {
      return write_msghead(clock, cfg, state.header, "K", from, to, f);
    });
    EXPECT_EQ(m.result, MessageOpen::kNotCreated) << fail_create;
    EXPECT_EQ(m.body, nullptr);
    // On the full disk the file was created before writing failed, so open_message has to remove
    // it again; a leftover would be a message without a complete header.
    EXPECT_FALSE(fs->exists("MAIL\\5.msg")) << fail_create;
  }
}

}  // namespace
}  // namespace vellomar
