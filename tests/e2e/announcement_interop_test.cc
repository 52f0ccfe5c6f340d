// The announcement the follow-up mail of MSGS makes for a new echo, against a real tosser
// (crashmail): the packet Vellomar leaves in the secure inbound is tossed into the
// announcement area. The whole road through MSGS is in msgs_interop_test.cc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "netmail/follow_up_mail.h"
#include "core/message_header.h"
#include "tests/netmail/netmail_test_fixture.h"
#include "tests/support/run_program.h"

namespace vellomar::testing {
namespace {

namespace fsys = std::filesystem;

// The shell's exit status is the answer: "command -v" gives 0 only when crashmail is found on the
// PATH.
bool have_crashmail() { return std::system("command -v crashmail >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives an empty string, so a log that was never written can still be
// streamed into a failure message.
std::string slurp(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using AnnouncementInterop = MailFixture;

TEST_F(AnnouncementInterop, ANewEchosAnnouncementIsTossedIntoTheAnnouncementArea) {
  // The install script's own exit code is ignored; the second have_crashmail() below decides
  // whether the test can go on.
  if (!have_crashmail()) {
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_TRUE(have_crashmail()) << "crashmail is missing and scripts/install-deps.sh could not install it";
  const std::string root = t.dir.path();
  for (const char* d : {"OUT", "TMP", "PKT", "NET", "ANN", "BAD"}) fsys::create_directory(root + "/" + d);
  // The unnamed stream is closed at the end of this statement, so the settings are complete on
  // disk before the tosser reads them. INBOUND is the SECURE directory the packet is left in, and
  // ECHO.NEWS is stored as single message files under ANN, where the loop at the end looks.
  std::ofstream(root + "/crashmail.prefs")
      << "SYSOP \"Echo Keeper\"\nLOGFILE \"" << root << "/crashmail.log\"\nLOGLEVEL 6\n"
      << "DUPEFILE \"" << root << "/dupes\" 200\nDEFAULTZONE 2\n"
      << "INBOUND \"" << root << "/SECURE\"\nOUTBOUND \"" << root << "/OUT\"\n"
      << "TEMPDIR \"" << root << "/TMP\"\nCREATEPKTDIR \"" << root << "/TMP\"\n"
      << "PACKETDIR \"" << root << "/PKT\"\nSTATSFILE \"" << root << "/stats\"\n"
      << "MSG_HIGHWATER\nAKA 2:250/1.0\nNODE 2:250/2.0 \"\" \"\"\n"
      << "NETMAIL \"NETMAIL\" 2:250/1.0 MSG \"" << root << "/NET\"\n"
      << "AREA \"BAD\" 2:250/1.0 MSG \"" << root << "/BAD\"\n"
      << "AREA \"ECHO.NEWS\" 2:250/1.0 MSG \"" << root << "/ANN\"\n";

  database({sample_echo("NEW.ECHO", node_of("Mo Derator", 2, 250, 5, 0, "", ""))});
  ASSERT_EQ(read_echo(ctx(), 0), 0);
  bool new_echo = true, deletion = false;
  std::string password;
  FollowUpMail mail(netmail, SubmissionFlags{new_echo, deletion, password});
  mail.announce(ctx());
  ASSERT_FALSE(mail.take_end().has_value());
  // In hex 00fa is 250 and 0001 is 1, the net and node of the AKA 2:250/1.0 above. This overload
  // of rename throws if the packet is not there, so a missing packet fails the test here and not
  // in the tosser.
  fsys::rename(root + "/SECURE/00fa0001.PKT", root + "/SECURE/00fa0001.pkt");  // the tosser opens *.pkt only

  const std::string command = "crashmail SETTINGS " + shell_quote(root + "/crashmail.prefs") + " TOSSDIR " +
                              shell_quote(root + "/SECURE") + " NOSECURITY >" + shell_quote(root + "/out") + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << slurp(root + "/out");
  std::vector<std::string> tossed;
  // 1.msg is passed over because message directories of this kind keep their high-water mark there
  // (MSG_HIGHWATER above); the announcement must be the one other message.
  for (const auto& e : fsys::directory_iterator(root + "/ANN")) {
    if (e.path().extension() == ".msg" && e.path().filename() != "1.msg") tossed.push_back(slurp(e.path()));
  }
  ASSERT_EQ(tossed.size(), 1u) << slurp(root + "/crashmail.log");
  const MessageHeader h = header_of(tossed[0]);
  EXPECT_EQ(h.to_name.str(), "All");
  EXPECT_EQ(h.from_name.str(), "Echo Announcer");
  EXPECT_EQ(h.subject.str(), "Added - NEW.ECHO");
  const std::string text = tossed[0].substr(kMessageHeaderSize);
  EXPECT_THAT(text, ::testing::HasSubstr("Echolist Announcement ...\r\n")) << text;
  EXPECT_THAT(text, ::testing::HasSubstr("NEW.ECHO")) << text;
  EXPECT_THAT(text, ::testing::HasSubstr(" * Origin: The Desk (2:250/1.0)")) << text;
}

}  // namespace
}  // namespace vellomar::testing
