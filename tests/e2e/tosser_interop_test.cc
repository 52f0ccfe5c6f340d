// Our packets and netmail against a real tosser from Debian's packages (crashmail): a
// posted packet is tossed into its area, and netmail is scanned and packed for its route.
// Tosser habits are met here, not in our formats: it opens only "N.msg" and "*.pkt" names,
// and keeps 1.msg of a *.MSG area as its high-water mark.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/logs.h"
#include "output/netmail_writer.h"
#include "output/packet_writer.h"
#include "output/posting.h"
#include "netmail/rule_files.h"
#include "platform/process_runner.h"
#include "tests/output/output_fixture.h"
#include "tests/support/run_program.h"

namespace vellomar {
namespace {

namespace fsys = std::filesystem;
using namespace std::string_literals;
using testing::node_of;
using testing::OutputFixture;

bool have_crashmail() { return std::system("command -v crashmail >/dev/null 2>&1") == 0; }

// Installs the tosser through the project's script when it is missing; never skips.
void require_crashmail() {
  if (!have_crashmail()) {
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((testing::shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_TRUE(have_crashmail()) << "crashmail is missing and scripts/install-deps.sh could not install it";
}

std::string slurp(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

MessageHeader header_of(const std::string& file) {
  MessageHeader h;
  EXPECT_TRUE(file.size() >= kMessageHeaderSize);
  if (file.size() >= kMessageHeaderSize) {
    EXPECT_TRUE(read_message_header(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), kMessageHeaderSize), h));
  }
  return h;
}

class TosserInterop : public ::testing::Test, public OutputFixture {
 protected:
  TosserInterop() {
    for (const char* d : {"OUT", "TMP", "PKT", "NET", "ANN", "BAD"}) (void)fs->make_directory(d);
    cfg.secure.assign("SECURE\\");
    cfg.mailpath.assign("NET\\");
    const std::string root = dir.path();
    std::ofstream prefs(root + "/crashmail.prefs");
    prefs << "SYSOP \"Echo Keeper\"\nLOGFILE \"" << root << "/crashmail.log\"\nLOGLEVEL 6\n"
          << "DUPEFILE \"" << root << "/dupes\" 200\nDEFAULTZONE 8\n"
          << "INBOUND \"" << root << "/SECURE\"\nOUTBOUND \"" << root << "/OUT\"\n"
          << "TEMPDIR \"" << root << "/TMP\"\nCREATEPKTDIR \"" << root << "/TMP\"\n"
          << "PACKETDIR \"" << root << "/PKT\"\nSTATSFILE \"" << root << "/stats\"\n"
          << "MSG_HIGHWATER\nAKA 8:8101/999.0\nNODE 8:8101/1.0 \"\" \"\"\n"
          << "ROUTE \"*:*/*.*\" \"8:8101/1.0\" 8:8101/999.0\n"
          << "NETMAIL \"NETMAIL\" 8:8101/999.0 MSG \"" << root << "/NET\"\n"
          << "AREA \"BAD\" 8:8101/999.0 MSG \"" << root << "/BAD\"\n"
          << "AREA \"ANNOUNCE\" 8:8101/999.0 MSG \"" << root << "/ANN\"\n";
  }
  std::string crashmail(const std::string& words) {
    const std::string command = "crashmail SETTINGS " + testing::shell_quote(dir.file("crashmail.prefs")) + " " +
                                words + " >" + testing::shell_quote(dir.file("crashmail.out")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(dir.file("crashmail.out"));
    return slurp(dir.file("crashmail.log"));
  }
  // The *.msg files the tosser left in a folder, its high-water mark 1.msg left out.
  std::vector<std::string> stored_messages(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fsys::directory_iterator(dir.file(folder))) {
      if (e.path().extension() == ".msg" && e.path().filename() != "1.msg") files.push_back(slurp(e.path()));
    }
    return files;
  }
};

TEST_F(TosserInterop, APostedPacketIsTossedIntoItsArea) {
  require_crashmail();
  write("news.txt", "First line of the news\r\n--- not a tear line\r\nLast line\r\n");
  LogFile log;
  PostTools tools{*fs, clock, cfg, screen, log, state};
  ASSERT_EQ(post_file(tools, "news.txt", "ANNOUNCE"), 0);
  ASSERT_EQ(post_file(tools, "news.txt", "ANNOUNCE"), 0);  // a second message appended to the same packet
  // The tosser looks for "*.pkt" only.
  fsys::rename(dir.file("SECURE/1fa503e7.PKT"), dir.file("SECURE/1fa503e7.pkt"));

  // Our own packet in the secure inbound: tossed as local mail, without the link checks.
  const std::string log_text = crashmail("TOSSDIR " + testing::shell_quote(dir.file("SECURE")) + " NOSECURITY");
  const std::vector<std::string> tossed = stored_messages("ANN");
  ASSERT_EQ(tossed.size(), 2u) << log_text;
  EXPECT_TRUE(stored_messages("BAD").empty()) << log_text;
  for (const std::string& msg : tossed) {
    const MessageHeader h = header_of(msg);
    EXPECT_EQ(h.from_name.view(), "Echo Keeper");
    EXPECT_EQ(h.to_name.view(), "All");
    EXPECT_EQ(h.subject.view(), "news.txt");
    EXPECT_EQ(h.date_text.view(), "01 Dec 03  13:07:08");
    const std::string text = msg.substr(kMessageHeaderSize);
    EXPECT_THAT(text, ::testing::HasSubstr("First line of the news\r\n-!- not a tear line\r\nLast line\r\n\r--- Vellomar 3.48\r")) << text;
    EXPECT_THAT(text, ::testing::HasSubstr("\x01MSGID: 8:8101/999 ")) << text;
    EXPECT_THAT(text, ::testing::HasSubstr(" * Origin: The Keeper's Desk (8:8101/999.0)")) << text;
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("AREA:"))) << "the tosser takes the AREA line off";
  }
  EXPECT_FALSE(fs->exists("SECURE/1fa503e7.pkt")) << "a tossed packet is removed";
}

TEST_F(TosserInterop, NetmailIsScannedAndPackedWithItsAddressesAndAttributes) {
  require_crashmail();
  write("NET/1.msg", std::string(kMessageHeaderSize, '\0'));  // the tosser's high-water mark
  ASSERT_EQ(highmail(*fs, cfg, screen, state), 0);
  cfg.replybit = 0x01 | 0x02;  // Private and Crash
  const NODE from = node_of("Echo Keeper", 8, 8101, 999, 0);
  const NODE to = node_of("Point Sysop", 2, 250, 100, 5);
  const std::optional<std::string> path = next_msgname(*fs, cfg, screen, state, "NET\\");
  ASSERT_EQ(path, "NET\\2.MSG");
  state.header.subject.assign_clean("Your listing");
  set_msgattr(cfg, state.header);
  OpenedMessage m = open_message(*fs, screen, *path, [&](File& f) {
    return write_msghead(clock, cfg, state.header, "Echo Keeper", from, to, f);
  });
  ASSERT_EQ(m.result, MessageOpen::kOk);
  m.body->write("Hello point\nSecond line\n");
  ASSERT_TRUE(end_msg(std::move(m.body)).ok());

  const std::string log_text = crashmail("SCAN");
  // Crash goes straight to the point's boss, in zone 2's outbound: OUT.002/00fa0064.cut.
  const fsys::path crash_pkt = dir.file("OUT.002/00fa0064.cut");
  ASSERT_TRUE(fsys::exists(crash_pkt)) << log_text;
  const std::string pkt = slurp(crash_pkt);
  ASSERT_GT(pkt.size(), kPacketHeaderSize + kPackedMessageHeaderSize);
  PackedMessageHeader pm;
  ASSERT_TRUE(read_packed_message_header(
      std::span(reinterpret_cast<const std::uint8_t*>(pkt.data()) + kPacketHeaderSize, kPackedMessageHeaderSize), pm));
  EXPECT_EQ(pm.orig_net, 8101);
  EXPECT_EQ(pm.orig_node, 999);
  EXPECT_EQ(pm.dest_net, 250);
  EXPECT_EQ(pm.dest_node, 100);
  EXPECT_EQ(pm.attribute & (kAttrPrivate | kAttrCrash), kAttrPrivate | kAttrCrash);
  const std::string names = pkt.substr(kPacketHeaderSize + kPackedMessageHeaderSize);
  EXPECT_THAT(names, ::testing::HasSubstr("Point Sysop\0Echo Keeper\0Your listing\0"s));
  EXPECT_THAT(names, ::testing::HasSubstr("\x01INTL 2:250/100 8:8101/999\r"));
  EXPECT_THAT(names, ::testing::HasSubstr("\x01TOPT 5\r"));
  EXPECT_THAT(names, ::testing::HasSubstr("Hello point\r\nSecond line\r\n\r--- Vellomar 3.48\r")) << names;
  // The scanned message is marked as sent in place.
  EXPECT_NE(header_of(read("NET/2.msg")).attribute & 0x0008, 0) << log_text;
}

}  // namespace
}  // namespace vellomar

namespace vellomar {
namespace {

// A rule file submitted as a file attach: the tosser scans it with the attach bit and takes
// the file named in the subject along to the outside list keeper.
TEST_F(TosserInterop, AFileAttachRuleSubmissionIsScannedWithItsFile) {
  require_crashmail();
  write("NET/1.msg", std::string(kMessageHeaderSize, '\0'));  // the tosser's high-water mark
  (void)fs->make_directory("RULES");
  write("RULES/FIDO.RUL", "Be nice.\r\n");
  RecordingProcessRunner runner;
  Context ctx(*fs, clock, terminal, runner);
  ctx.cfg = cfg;
  ctx.cfg.ruletype = 1;
  ctx.cfg.SubmitFrom = node_of("Echo Keeper", 8, 8101, 999, 0);
  ctx.cfg.OtherListKeeper = node_of("ECHOLIST", 8, 8101, 1, 0);
  ctx.current_echo.areatag.assign("FIDO");
  ctx.current_echo.RuleFile.assign("FIDO.RUL");
  ctx.current_echo.password.assign("secret");
  ASSERT_EQ(highmail(*fs, ctx.cfg, screen, state), 0);
  ASSERT_EQ(send_rules(ctx, state, RuleRecipientWords{}), 0) << terminal.output;
  const MessageHeader ours = header_of(read("NET/2.msg"));
  EXPECT_EQ(ours.attribute, kAttrLocal | kAttrFileAttached);
  const std::string rule_path = dir.file("RULES/FIDO.RUL");
  EXPECT_EQ(ours.subject.view(), rule_path);

  const std::string log_text = crashmail("SCAN");
  std::string packed, attach_list;
  for (const auto& e : fsys::directory_iterator(dir.file("OUT"))) {
    const std::string ext = e.path().extension().string();
    // Any flavour: ?ut the packed netmail, ?lo the list of files that go with it.
    if (ext.size() == 4 && ext.substr(2) == "ut") packed += slurp(e.path());
    if (ext.size() == 4 && ext.substr(2) == "lo") attach_list += slurp(e.path());
  }
  ASSERT_GT(packed.size(), kPacketHeaderSize + kPackedMessageHeaderSize) << log_text;
  PackedMessageHeader pm;
  ASSERT_TRUE(read_packed_message_header(
      std::span(reinterpret_cast<const std::uint8_t*>(packed.data()) + kPacketHeaderSize, kPackedMessageHeaderSize), pm));
  EXPECT_EQ(pm.attribute & kAttrFileAttached, kAttrFileAttached);
  EXPECT_EQ(pm.dest_node, 1);
  const std::string body = packed.substr(kPacketHeaderSize + kPackedMessageHeaderSize);
  // Packed, the subject names the file without its folder, as the receiving side expects.
  EXPECT_THAT(body, ::testing::HasSubstr("ECHOLIST\0Echo Keeper\0FIDO.RUL\0"s)) << body;
  EXPECT_THAT(body, ::testing::HasSubstr("\r\nTAG FIDO\r\nPASSword secret")) << body;
  // The tosser found the file by our subject and queued it (a copy of it) for the mailer.
  const std::size_t at = attach_list.find_first_not_of("^#~");
  ASSERT_NE(at, std::string::npos) << log_text;
  std::string queued = attach_list.substr(at);
  queued = queued.substr(0, queued.find_first_of("\r\n"));
  EXPECT_TRUE(queued.ends_with("FIDO.RUL")) << attach_list;
  EXPECT_EQ(slurp(queued), "Be nice.\r\n") << queued;
}

}  // namespace
}  // namespace vellomar
