// POST from the command line: the packet it leaves in the secure inbound folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "output/packet_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {
namespace {

using namespace std::string_literals;

// Each test gets a new fixture and so a fresh folder. The program runs as a separate process, so
// the files written here and its arguments are what the tests steer it by.
class Post : public ::testing::Test {
 protected:
  Post() {
    CFG cfg = default_config();
    cfg.ListKeeper.name.assign("Echo Keeper");
    cfg.ListKeeper.zone = 8;
    cfg.ListKeeper.net = 8101;
    cfg.ListKeeper.node = 999;
    // Stored with a backslash, yet packet() looks in SECURE/, so the tests also rely on the
    // program mapping the separator.
    cfg.secure.assign("SECURE\\");
    cfg.rulepath.assign("RULES\\");
    cfg.ann_areatag.assign("KEEPER.NEWS");
    write("VELLOMAR.CFG", write_config_record(cfg));
    std::filesystem::create_directory(dir.file("SECURE"));
    std::filesystem::create_directory(dir.file("RULES"));
    ECHO e;
    e.version = 3;
    e.areatag.assign("TEST.ECHO");
    // Named but not created here, so a test can run first without the rule file and then add it.
    e.RuleFile.assign("TEST.RUL");
    write("VELLOMAR.DAT", write_echo_record(e));
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    write(name, std::string(bytes.begin(), bytes.end()));
  }
  // Binary mode keeps CR LF and zero bytes as given; the temporary stream closes at the end of the
  // statement, before any program run reads the file.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The name is net 8101 (1fa5) and node 999 (03e7) in hexadecimal. A packet that does not exist
  // reads as an empty string.
  std::string packet() {
    std::ifstream in(dir.file("SECURE/1fa503e7.PKT"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  TempDir dir;
};

TEST_F(Post, FileGoesIntoTheAnnouncementAreaWhenNoneIsNamed) {
  write("news.txt", "Hello\r\n");
  const ProgramRun r = run_program(dir.path(), "vellomar", {"POST", "FILE", "news.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n  Posting file news.txt in AREA: KEEPER.NEWS")) << r.out;
  const std::string bytes = packet();
  // The s suffix matters: without it the text would end at its leading zero byte, and an empty
  // substring matches everything.
  EXPECT_THAT(bytes, ::testing::HasSubstr("\0All\0Echo Keeper\0news.txt\0AREA:KEEPER.NEWS\r\n\x01MSGID: 8:8101/999 "s));
  // One zero ends the message text, two more end the packet.
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\0\0\0"s);

  const ProgramRun missing = run_program(dir.path(), "vellomar", {"POST", "FILE", "gone.txt", "OTHER"});
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_EQ(packet(), bytes);  // a file that does not exist posts nothing
}

TEST_F(Post, RulesGoIntoTheEchoItself) {
  const ProgramRun none = run_program(dir.path(), "vellomar", {"POST", "RULES", "test.echo"});
  EXPECT_THAT(none.out, ::testing::HasSubstr("\nError: RULES\\TEST.RUL missing")) << none.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("SECURE/1fa503e7.PKT")));

  write("RULES/TEST.RUL", "Be kind.\r\n");
  const ProgramRun r = run_program(dir.path(), "vellomar", {"POST", "RULES", "test.echo"});
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n  Posting rules for echo test.echo")) << r.out;
  // The tag typed in small letters finds the echo, and the packet carries the stored spelling.
  EXPECT_THAT(packet(), ::testing::HasSubstr("TEST.ECHO rules\0AREA:TEST.ECHO\r\n"s));
  EXPECT_THAT(packet(), ::testing::HasSubstr("\rRules for area TEST.ECHO ...\r\nBe kind.\r\n\r--- Vellomar 3.48\r"));
}

}  // namespace
}  // namespace vellomar::testing
