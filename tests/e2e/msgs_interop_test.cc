// MSGS against a real tosser from Debian's packages (crashmail): a moderator's update
// arrives in a packet, the tosser stores it in the netmail folder with its own writer,
// vellomar processes it, and the reply it writes is scanned and packed by the tosser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/message_header.h"
#include "output/packet_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {
namespace {

namespace fsys = std::filesystem;
using namespace std::string_literals;

// The shell's "command -v" exits 0 only when it can resolve the name, so a zero status from
// system() means the tosser can be run.
bool have_crashmail() { return std::system("command -v crashmail >/dev/null 2>&1") == 0; }

// Looks for the tosser, tries the install script once if it is absent, then looks again. It
// returns void because ASSERT_TRUE needs a function without a return value.
void require_crashmail() {
  if (!have_crashmail()) {
    // The script's own exit status is dropped: the second lookup below decides whether the install
    // worked.
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_TRUE(have_crashmail()) << "crashmail is missing and scripts/install-deps.sh could not install it";
}

// Reads in binary mode, so CR, LF and NUL bytes arrive unchanged. A file that cannot be opened
// gives an empty string, which is why callers check the size before they parse.
std::string slurp(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Turns header bytes into a string that can be joined with text. The iterator pair keeps embedded
// NULs, where a C string would end at the first one.
std::string bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A type-2 packet from 2:250/100 to the keeper holding one netmail message.
std::string inbound_packet(const std::string& subject, const std::string& text) {
  // Type-2 packet headers count months from 0, so month 11 here goes with the "Dec" in the
  // message's date text below.
  PacketHeader ph;
  ph.orig_node = 100;
  ph.orig_net = 250;
  ph.dest_node = 999;
  ph.dest_net = 8101;
  ph.orig_zone = 2;
  ph.dest_zone = 8;
  ph.year = 2026;
  ph.month = 11;
  ph.day = 21;
  // Only net and node are set here. The sender's zone travels in the INTL line that each caller
  // puts at the start of the text.
  PackedMessageHeader pm;
  pm.orig_node = 100;
  pm.orig_net = 250;
  pm.dest_node = 999;
  pm.dest_net = 8101;
  pm.attribute = kAttrPrivate;
  // The date is 19 characters plus a NUL, a 20-byte field. Recipient, sender, subject and text
  // follow in that order, each ended by a NUL, and the last two NULs are the zero word that ends
  // the packet. They are added as characters because a "\0" literal would append nothing.
  return bytes(write_packet_header(ph)) + bytes(write_packed_message_header(pm)) + "21 Dec 26  09:15:00"s + '\0' +
         "Echolist" + '\0' + "Ann Moderator" + '\0' + subject + '\0' + text + '\0' + '\0' + '\0';
}

// Sets up one temporary directory in which the tosser and vellomar act as the same node,
// 8:8101/999. Packets enter through SECURE, both programs share NET as the netmail folder, and the
// tosser packs outgoing mail into OUT.
class MsgsInterop : public ::testing::Test {
 protected:
  MsgsInterop() {
    for (const char* d : {"OUT", "TMP", "PKT", "NET", "BAD", "ANN", "SECURE", "RCVD"}) fsys::create_directory(dir.file(d));
    cfg = default_config();
    cfg.ListKeeper.name.assign("Echo Keeper");
    cfg.ListKeeper.zone = 8;
    cfg.ListKeeper.net = 8101;
    cfg.ListKeeper.node = 999;
    // Must name the same folder as the NETMAIL line of the tosser's settings, or neither program
    // would see the other's messages.
    cfg.mailpath.assign("NET\\");
    cfg.rcvdpath.assign("RCVD\\");
    cfg.defbit = kDefSendReply | kDefKeepNetmail;
    cfg.replybit = 0;
    write_config();
    // The database starts empty, so after one added echo its size must be exactly one record.
    write("VELLOMAR.DAT", "");
    const std::string root = dir.path();
    std::ofstream prefs(root + "/crashmail.prefs");
    // The paths are absolute because crashmail is started from the test's own working directory,
    // not from this one. The AKA matches the ListKeeper address above, and the catch-all ROUTE
    // sends mail for any address, such as 2:250/100, through node 8:8101/1.
    prefs << "SYSOP \"Echo Keeper\"\nLOGFILE \"" << root << "/crashmail.log\"\nLOGLEVEL 6\n"
          << "DUPEFILE \"" << root << "/dupes\" 200\nDEFAULTZONE 8\n"
          << "INBOUND \"" << root << "/SECURE\"\nOUTBOUND \"" << root << "/OUT\"\n"
          << "TEMPDIR \"" << root << "/TMP\"\nCREATEPKTDIR \"" << root << "/TMP\"\n"
          << "PACKETDIR \"" << root << "/PKT\"\nSTATSFILE \"" << root << "/stats\"\n"
          << "MSG_HIGHWATER\nAKA 8:8101/999.0\nNODE 8:8101/1.0 \"\" \"\"\n"
          << "ROUTE \"*:*/*.*\" \"8:8101/1.0\" 8:8101/999.0\n"
          << "NETMAIL \"NETMAIL\" 8:8101/999.0 MSG \"" << root << "/NET\"\n"
          << "AREA \"BAD\" 8:8101/999.0 MSG \"" << root << "/BAD\"\n"
          << "AREA \"ECHO.NEWS\" 8:8101/999.0 MSG \"" << root << "/ANN\"\n";
  }
  // vellomar reads the file, not cfg, so a test that changes cfg has to call this again before it
  // runs the program.
  void write_config() { write("VELLOMAR.CFG", bytes(write_config_record(cfg))); }
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // another program opens the file.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc) << content;
  }
  // Runs the tosser and returns its log for use in failure messages; its console output is shown
  // only if the exit status is not 0. The words go to the shell as they are, so callers must quote
  // any path in them.
  std::string crashmail(const std::string& words) {
    const std::string command = "crashmail SETTINGS " + shell_quote(dir.file("crashmail.prefs")) + " " + words + " >" +
                                shell_quote(dir.file("crashmail.out")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(dir.file("crashmail.out"));
    return slurp(dir.file("crashmail.log"));
  }
  // The stored messages in the netmail folder other than the tosser's high-water mark.
  std::vector<fsys::path> netmail() {
    std::vector<fsys::path> found;
    for (const auto& e : fsys::directory_iterator(dir.file("NET"))) {
      if (e.path().filename() != "1.msg") found.push_back(e.path());
    }
    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
  }
  TempDir dir;
  CFG cfg;
};

TEST_F(MsgsInterop, AnUpdateTossedByCrashmailIsAppliedAndItsReplyIsPackedByIt) {
  require_crashmail();
  // INTL names the destination first, then the origin. The tag is in lower case on purpose: the
  // record is expected to hold TOSSED.ECHO.
  write("SECURE/0000beef.pkt",
        inbound_packet("Moderator Update", "\x01INTL 8:8101/999 2:250/100\r\x01MSGID: 2:250/100 5f3a1c20\r"
                                           "TAG tossed.echo\rTITLE Arrived through a tosser\r"
                                           "MOD Ann Moderator, 2:250/100\r--- tear\r"));
  const std::string tossed = crashmail("TOSSDIR " + shell_quote(dir.file("SECURE")) + " NOSECURITY");
  const std::vector<fsys::path> arrived = netmail();
  ASSERT_EQ(arrived.size(), 1u) << tossed;
  // Read before the run, because MSGS removes this file and its body is compared with the saved
  // copy later.
  const std::string incoming = slurp(arrived[0]);

  const ProgramRun r = run_program(dir.path(), "vellomar", {"MSGS"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\tMODERATOR UPDATE! dated 21 Dec 26  09:15:00 from 8:250/100"))
      << "the zone shown is the keeper's: the kludges are read with the form" << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nAdded area TOSSED.ECHO    Arrived through a tosser")) << r.out;
  const std::string db = slurp(dir.file("VELLOMAR.DAT"));
  ASSERT_EQ(db.size(), kEchoSize);
  ECHO e;
  ASSERT_TRUE(read_echo_record(std::span(reinterpret_cast<const std::uint8_t*>(db.data()), kEchoSize), e));
  EXPECT_EQ(e.areatag.view(), "TOSSED.ECHO");
  // This zone belongs to the moderator's address in the MOD line; the sender's zone is checked
  // separately below.
  EXPECT_EQ(e.Mod[0].zone, 2);
  EXPECT_EQ(e.Mod[0].net, 250);
  EXPECT_EQ(e.Msgr.zone, 2) << "the zone from the tosser's INTL line";

  // The tossed message is gone, its copy kept with the Received bit; one reply is left.
  EXPECT_FALSE(fsys::exists(arrived[0]));
  const std::vector<fsys::path> replies = netmail();
  ASSERT_EQ(replies.size(), 1u);
  const std::string reply = slurp(replies[0]);
  // The span below covers a full header, so a shorter file would be read past its end.
  ASSERT_GT(reply.size(), kMessageHeaderSize);
  MessageHeader rh;
  ASSERT_TRUE(read_message_header(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), kMessageHeaderSize), rh));
  EXPECT_EQ(rh.to_name.view(), "Ann Moderator");
  EXPECT_EQ(rh.dest_zone, 2);
  std::vector<fsys::path> saved;
  for (const auto& f : fsys::directory_iterator(dir.file("RCVD"))) saved.push_back(f.path());
  ASSERT_EQ(saved.size(), 1u);
  const std::string copy = slurp(saved[0]);
  // Only the bodies are compared, since the Received bit makes the headers differ.
  EXPECT_EQ(copy.substr(kMessageHeaderSize), incoming.substr(kMessageHeaderSize));

  // The tosser packs our reply for its route, with our addressing and body.
  const std::string scanned = crashmail("SCAN");
  std::string packed;
  // Joins every file under OUT, so the checks do not depend on the names or subdirectories the
  // tosser picks.
  for (const auto& f : fsys::recursive_directory_iterator(dir.file("OUT"))) {
    if (f.is_regular_file()) packed += slurp(f.path());
  }
  ASSERT_GT(packed.size(), kPacketHeaderSize) << scanned;
  // The s suffix keeps the embedded NULs; a plain literal would be cut after "Ann Moderator". The
  // names stand in packet order: recipient, sender, subject.
  EXPECT_THAT(packed, ::testing::HasSubstr("Ann Moderator\0Echo Keeper\0Echolist reply\0"s)) << scanned;
  // The addresses are swapped against the incoming INTL line: the moderator is now the
  // destination.
  EXPECT_THAT(packed, ::testing::HasSubstr("\x01INTL 2:250/100 8:8101/999\r"));
  EXPECT_THAT(packed, ::testing::HasSubstr("\r\nMessage received ... Echo added ...\r\n"));
  EXPECT_THAT(packed, ::testing::HasSubstr("TOSSED.ECHO"));
}


// Tossed in, processed, announced: the announcement MSGS leaves in the secure inbound is
// tossed by the same tosser into the announcement area.
TEST_F(MsgsInterop, TheAnnouncementOfAProcessedSubmissionIsTossedIntoItsArea) {
  require_crashmail();
  // This replaces the fixture's bits instead of adding to them, so kDefKeepNetmail is off in this
  // test.
  cfg.defbit = kDefNewActive | kDefSendReply | kDefAnnounceNew | kDefAnnounceUpdates;
  cfg.otherbit = kOtherNotifyAll;
  // The same folder as the tosser's INBOUND, so the second TOSSDIR finds the announcement packet
  // there.
  cfg.secure.assign("SECURE\\");
  cfg.ann_areatag.assign("ECHO.NEWS");
  cfg.AnnounceFrom.assign("Echo Announcer");
  cfg.originline.assign("The Keeper's Desk");
  write_config();
  write("SECURE/0000beef.pkt",
        inbound_packet("Moderator Update", "\x01INTL 8:8101/999 2:250/100\r\x01MSGID: 2:250/100 5f3a1c22\r"
                                           "TAG tossed.echo\rTITLE Arrived through a tosser\r"
                                           "MOD Ann Moderator, 2:250/100\r--- tear\r"));
  const std::string tossed = crashmail("TOSSDIR " + shell_quote(dir.file("SECURE")) + " NOSECURITY");
  ASSERT_EQ(netmail().size(), 1u) << tossed;

  const ProgramRun r = run_program(dir.path(), "vellomar", {"MSGS"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n  Creating echolist announcement in AREA: ECHO.NEWS for TOSSED.ECHO"))
      << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n  Sending Echo update notification 4.MSG to Ann Moderator at 2:250/100"))
      << r.out;
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("not available yet"))) << r.out;
  ASSERT_TRUE(fsys::exists(dir.file("SECURE/1fa503e7.PKT"))) << r.out;
  // The tosser opens "*.pkt" names only.
  fsys::rename(dir.file("SECURE/1fa503e7.PKT"), dir.file("SECURE/1fa503e7.pkt"));

  const std::string log = crashmail("TOSSDIR " + shell_quote(dir.file("SECURE")) + " NOSECURITY");
  EXPECT_FALSE(fsys::exists(dir.file("SECURE/1fa503e7.pkt"))) << "the tosser took the packet\n" << log;
  std::vector<std::string> posted;
  for (const auto& e : fsys::directory_iterator(dir.file("ANN"))) {
    if (e.path().extension() == ".msg" && e.path().filename() != "1.msg") posted.push_back(slurp(e.path()));
  }
  // Any file in BAD fails the test, and the loop goes on so that each one is reported along with
  // the log.
  for (const auto& e : fsys::directory_iterator(dir.file("BAD"))) ADD_FAILURE() << "in BAD: " << e.path() << "\n" << log;
  ASSERT_EQ(posted.size(), 1u) << log;
  ASSERT_GT(posted[0].size(), kMessageHeaderSize);
  MessageHeader h;
  ASSERT_TRUE(read_message_header(std::span(reinterpret_cast<const std::uint8_t*>(posted[0].data()), kMessageHeaderSize), h));
  EXPECT_EQ(h.to_name.view(), "All");
  EXPECT_EQ(h.from_name.view(), "Echo Announcer");
  EXPECT_EQ(h.subject.view(), "Added - TOSSED.ECHO");
  const std::string text = posted[0].substr(kMessageHeaderSize);
  EXPECT_THAT(text, ::testing::HasSubstr("Echolist Announcement ...\r\n")) << text;
  EXPECT_THAT(text, ::testing::HasSubstr("\r\nTOSSED.ECHO         \r\n     Arrived through a tosser")) << text;
  EXPECT_THAT(text, ::testing::HasSubstr("\r\n     Moderators:   Ann Moderator, 2:250/100")) << text;
  // The origin line joins cfg.originline with the keeper's address, written with point 0.
  EXPECT_THAT(text, ::testing::HasSubstr(" * Origin: The Keeper's Desk (8:8101/999.0)")) << text;
}

TEST_F(MsgsInterop, AQueryTossedByCrashmailIsAnsweredAndTheAnswerIsPackedByIt) {
  require_crashmail();
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign("FIDONEWS");
  e.group.assign("FN");
  e.ShortDesc.assign("FidoNet News");
  // Replaces the empty database with one record, so the query has exactly one echo to find.
  write("VELLOMAR.DAT", bytes(write_echo_record(e)));
  write("SECURE/0000cafe.pkt",
        inbound_packet("Echolist query", "\x01INTL 8:8101/999 2:250/100\r\x01MSGID: 2:250/100 5f3a1c21\r"
                                         "/SHORT\r/TAG fidonews\r--- tear\r"));
  const std::string tossed = crashmail("TOSSDIR " + shell_quote(dir.file("SECURE")) + " NOSECURITY");
  ASSERT_EQ(netmail().size(), 1u) << tossed;

  const ProgramRun r = run_program(dir.path(), "vellomar", {"MSGS"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\tVELLOMAR QUERY! from 250/100")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nReplying with message to Ann Moderator at 2:250/100")) << r.out;
  const std::vector<fsys::path> answers = netmail();
  ASSERT_EQ(answers.size(), 1u);
  MessageHeader ah;
  const std::string answer = slurp(answers[0]);
  ASSERT_GT(answer.size(), kMessageHeaderSize);
  ASSERT_TRUE(read_message_header(std::span(reinterpret_cast<const std::uint8_t*>(answer.data()), kMessageHeaderSize), ah));
  // Compared for equality, so any further attribute bit in the answer fails the test.
  EXPECT_EQ(ah.attribute, kAttrPrivate | kAttrLocal);

  const std::string scanned = crashmail("SCAN");
  std::string packed;
  for (const auto& f : fsys::recursive_directory_iterator(dir.file("OUT"))) {
    if (f.is_regular_file()) packed += slurp(f.path());
  }
  ASSERT_GT(packed.size(), kPacketHeaderSize) << scanned;
  EXPECT_THAT(packed, ::testing::HasSubstr("Ann Moderator\0Echo Keeper\0Query response\0"s)) << scanned;
  EXPECT_THAT(packed, ::testing::HasSubstr("\x01INTL 2:250/100 8:8101/999\r"));
  // The query's lower-case tag comes back as FIDONEWS, and the list line pads it to 20 columns: 8
  // letters and 12 blanks before the group.
  EXPECT_THAT(packed, ::testing::HasSubstr("\r\nThis message was generated in response to your vellomar query.\r\n\r\n"
                        "Searching for Areatag FIDONEWS...\r\n\r\nFIDONEWS            (FN) FidoNet News\r--- Vellomar 3.48\r"))
      << packed;
}

}  // namespace
}  // namespace vellomar::testing
