// The shipped sample keeper folder does what the README's main job says: MSGS over its
// netmail answers, notifies, forwards and announces, and POST FILE adds to the same packet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/message_header.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {
namespace {

namespace fsys = std::filesystem;
using namespace std::string_literals;

std::string slurp(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every message waits a second before its MSGID line: the runs go twenty times faster under
// faketime, so the sample's twenty messages take one second instead of twenty. A program of
// the sanitizer build takes the preloaded faketime library only with ASan's link-order check
// off.
const char* const kFast = "ASAN_OPTIONS=verify_asan_link_order=0:$ASAN_OPTIONS faketime -f '@2026-12-22 10:30:00 x20' ";

void require_faketime() {
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) {
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_EQ(std::system("command -v faketime >/dev/null 2>&1"), 0)
      << "faketime is missing and scripts/install-deps.sh could not install it";
}

// The subjects of the stored messages in MAIL, by message number.
std::vector<std::string> subjects(const std::string& folder, int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) {
    const std::string bytes = slurp(folder + "/MAIL/" + std::to_string(n) + ".msg");
    MessageHeader h;
    if (bytes.size() < kMessageHeaderSize ||
        !read_message_header(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), kMessageHeaderSize), h)) {
      out.push_back("(no message " + std::to_string(n) + ")");
      continue;
    }
    out.push_back(h.subject.str() + " -> " + h.to_name.str());
  }
  return out;
}

TEST(SampleKeeper, MsgsSendsTheRepliesNotificationsForwardsAndAnnouncements) {
  require_faketime();
  TempDir dir;
  const std::string folder = dir.file("keeper");
  fsys::copy(std::string(VELLOMAR_SOURCE_DIR) + "/examples/keeper", folder, fsys::copy_options::recursive);

  const ProgramRun r = run_program(folder, "vellomar", {"MSGS"}, "", "", kFast);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("not available yet"))) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("not handled yet"))) << r.out;
  // 1 to 7 are the incoming messages; what MSGS wrote starts at 8.
  EXPECT_EQ(subjects(folder, 8, 22), (std::vector<std::string>{
                                         "Echolist reply -> Wren Field",
                                         "Echo update notification -> Wren Field",
                                         "MODerator UPDate -> ECHOLIST",
                                         "Echolist reply -> Ben Stove",
                                         "Echo update notification -> Ben Stove",
                                         "MODerator UPDate -> ECHOLIST",
                                         "Echolist reply -> Pat Pretender",
                                         "Hijack Warning -> Ben Stove",
                                         "Echolist reply -> Mara Quill",
                                         "Echo update notification -> Mara Quill",
                                         "MODerator UPDate -> Admin Lister",
                                         "Query response -> Iris Moss",
                                         "Query response -> Ben Stove",
                                         "Echolist reply -> Tim Pixel",
                                         "Echo deletion notification -> Tim Pixel",
                                     }));
  EXPECT_FALSE(fsys::exists(folder + "/MAIL/23.msg")) << "the deletion is not forwarded";
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(fsys::exists(folder + "/MAIL/" + std::to_string(n) + ".MSG")) << n;

  const std::string packet_path = folder + "/SECURE/03e703e7.PKT";
  ASSERT_TRUE(fsys::exists(packet_path)) << r.out;
  const std::string announced = slurp(packet_path);
  std::size_t at = 0;
  for (const std::string& expected :
       {"All\0Sample Keeper\0Added - BIRD_WATCH\0AREA:ECHO.NEWS\r\n"s,
        "All\0Sample Keeper\0Update - COOKING\0AREA:ECHO.NEWS\r\n"s,
        "All\0Sample Keeper\0Update - KEEPER_CHAT\0AREA:ADMIN.NEWS\r\n"s,
        "All\0Sample Keeper\0Deleted - RETRO_GAMES\0AREA:ECHO.NEWS\r\n"s}) {
    const std::size_t found = announced.find(expected, at);
    ASSERT_NE(found, std::string::npos) << expected << " after offset " << at;
    at = found + expected.size();
  }
  EXPECT_EQ(announced.substr(announced.size() - 3), "\0\0\0"s);

  const ProgramRun posted = run_program(folder, "vellomar", {"POST", "FILE", "WELCOME.TXT"}, "", "", kFast);
  EXPECT_EQ(posted.exit_code, 0) << posted.out << posted.err;
  EXPECT_THAT(posted.out, ::testing::HasSubstr("\n  Posting file WELCOME.TXT in AREA: ECHO.NEWS")) << posted.out;
  const std::string after = slurp(packet_path);
  ASSERT_GT(after.size(), announced.size());
  EXPECT_EQ(after.substr(0, announced.size() - 2), announced.substr(0, announced.size() - 2))
      << "the post is appended to the same packet";
  EXPECT_THAT(after, ::testing::HasSubstr("All\0Sample Keeper\0WELCOME.TXT\0AREA:ECHO.NEWS\r\n"s));
  EXPECT_THAT(after, ::testing::HasSubstr("Welcome to the sample echolist.\r\n"));
}

// WARNINGS over the sample folder warns its two stale echoes. With a folder where the history
// file belongs the warnings still go out, the missing history is said once and the run ends
// with code 1.
TEST(SampleKeeper, WarningsWhoseHistoryCannotBeWrittenEndWithCodeOne) {
  require_faketime();
  for (const bool history_blocked : {false, true}) {
    TempDir dir;
    const std::string folder = dir.file("keeper");
    fsys::copy(std::string(VELLOMAR_SOURCE_DIR) + "/examples/keeper", folder, fsys::copy_options::recursive);
    if (history_blocked) fsys::create_directory(folder + "/VELLOMAR.HIS");
    const ProgramRun r = run_program(folder, "vellomar", {"WARNINGS"}, "", "", kFast);
    EXPECT_EQ(r.exit_code, history_blocked ? 1 : 0) << r.out << r.err;
    EXPECT_EQ(subjects(folder, 8, 9), (std::vector<std::string>{"Echolist warning -> Iris Moss",
                                                                 "Echolist warning -> Tim Pixel"}))
        << history_blocked;
    const std::string said = "\nCan't write VELLOMAR.HIS";
    const std::size_t first = r.out.find(said);
    EXPECT_EQ(first != std::string::npos, history_blocked) << r.out;
    if (first != std::string::npos) {
      EXPECT_EQ(r.out.find(said, first + 1), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace vellomar::testing
