// A second opinion on the packets POST writes: iftoss, the tosser of Debian's ifgate package,
// gates each echomail message of the packet into a news article, which it hands to the
// program configured as "rnews". Its habits are met here, not in our formats: it reads one
// packet on standard input, refuses packets addressed to another node than its own, finds
// the newsgroup of an area in its Areas file, and writes articles as an rnews batch
// ("#! rnews <length>" before each), with the FTN control lines as X-FTN-* header lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/post_folder.h"

namespace vellomar::testing {
namespace {

using namespace std::string_literals;

constexpr const char* kIftoss = "/usr/lib/ifmail/iftoss";

bool have_iftoss() { return std::filesystem::exists(kIftoss); }

// Installs the tosser through the project's script when it is missing; never skips.
void require_iftoss() {
  if (!have_iftoss()) {
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_TRUE(have_iftoss()) << "iftoss (package ifgate) is missing and scripts/install-deps.sh could not install it";
}

struct Article {
  std::map<std::string, std::string> headers;
  std::string body;
};

// The articles of an rnews batch: "#! rnews N\n" and N bytes, again and again.
std::vector<Article> read_batch(const std::string& batch) {
  std::vector<Article> articles;
  std::size_t at = 0;
  while (at < batch.size()) {
    const std::string mark = "#! rnews ";
    if (batch.compare(at, mark.size(), mark) != 0) break;
    const std::size_t eol = batch.find('\n', at);
    if (eol == std::string::npos) break;
    const std::size_t length = std::stoul(batch.substr(at + mark.size(), eol - at - mark.size()));
    const std::string text = batch.substr(eol + 1, length);
    at = eol + 1 + length;
    Article a;
    const std::size_t blank = text.find("\n\n");
    std::size_t line = 0;
    while (line < blank) {
      const std::size_t end = text.find('\n', line);
      const std::string h = text.substr(line, end - line);
      const std::size_t colon = h.find(": ");
      if (colon != std::string::npos) a.headers[h.substr(0, colon)] = h.substr(colon + 2);
      line = end + 1;
    }
    a.body = blank == std::string::npos ? "" : text.substr(blank + 2);
    articles.push_back(a);
  }
  return articles;
}

class IftossInterop : public ::testing::Test, public PostFolder {
 protected:
  IftossInterop() {
    const std::string gate = dir.file("GATE");
    std::filesystem::create_directory(gate);
    std::ofstream(gate + "/config") << "logfile " << gate << "/iflog\n"
                                    << "debugfile " << gate << "/ifdebug\n"
                                    << "verbose 0\n"
                                    << "address 8:8101/999\n"  // the packet's destination: iftoss tosses only its own
                                    << "myfqdn keeper.example\n"
                                    << "areas " << gate << "/Areas\n"
                                    << "database " << gate << "/ifdbm\n"
                                    << "sequencer " << gate << "/seq\n"
                                    << "msgidbm " << gate << "/ifmsgids\n"
                                    << "sendmail " << gate << "/sendmail.sh\n"
                                    << "rnews " << gate << "/rnews.sh\n"
                                    << "maptabdir /usr/lib/ifmail/maptabs\n"
                                    << "defaultftnchar cp437\n"
                                    << "defaultrfcchar iso-8859-1\n"
                                    << "inbound " << gate << "\noutbound " << gate << "\n";
    std::ofstream(gate + "/Areas") << "KEEPER.NEWS fido.keeper.news local\nTEST.ECHO fido.test.echo local\n";
    std::ofstream(gate + "/rnews.sh") << "#!/bin/sh\ncat >>" << shell_quote(gate + "/news.batch") << "\n";
    std::ofstream(gate + "/sendmail.sh") << "#!/bin/sh\ncat >>" << shell_quote(gate + "/mail.txt") << "\n";
    std::filesystem::permissions(gate + "/rnews.sh", std::filesystem::perms::owner_all);
    std::filesystem::permissions(gate + "/sendmail.sh", std::filesystem::perms::owner_all);
  }
  int iftoss() {
    const std::string command = "TZ=UTC0 " + std::string(kIftoss) + " -I" + shell_quote(dir.file("GATE/config")) +
                                " <" + shell_quote(dir.file("SECURE/1fa503e7.PKT")) + " >" +
                                shell_quote(dir.file("GATE/out")) + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// "22 Dec 26  10:30:08" as an RFC date: "22 Dec 2026 10:30:08".
std::string rfc_date_of(const std::string& date_text) {
  return date_text.substr(0, 7) + "20" + date_text.substr(7, 2) + " " + date_text.substr(11, 8);
}

TEST_F(IftossInterop, PostedMessagesAreGatedIntoTheirAreasWithTheirTexts) {
  require_iftoss();
  require_faketime();
  write("news.txt", "First line of the news, 100% true\r\n--- not a tear line\r\nLast line\r\n");
  // Posted an hour ago: iftoss restamps a message whose date lies ahead of its own clock, and
  // the date text's seconds, always 08, lie ahead during a minute's first seconds.
  const ProgramRun file = vellomar({"POST", "FILE", "news.txt"}, "-1h");
  ASSERT_EQ(file.exit_code, 0) << file.out << file.err;
  const ProgramRun query = vellomar({"POST", "QUERY", "TEST.ECHO"}, "-1h");  // appended to the same packet
  ASSERT_EQ(query.exit_code, 0) << query.out << query.err;
  const std::string packet_bytes = packet();
  ASSERT_GT(packet_bytes.size(), 58u + 14u + 20u);
  const std::string date_text = packet_bytes.substr(58 + 14, 19);  // the first message's date field

  ASSERT_EQ(iftoss(), 0) << read("GATE/out") << read("GATE/iflog");
  const std::string log = read("GATE/iflog");
  EXPECT_THAT(log, ::testing::HasSubstr("end 2 echomail, 0 netmail messages processed, rc=0")) << log;
  EXPECT_EQ(read("GATE/mail.txt"), "") << "no netmail in a packet of postings";

  const std::vector<Article> articles = read_batch(read("GATE/news.batch"));
  ASSERT_EQ(articles.size(), 2u) << read("GATE/news.batch");
  const Article& news = articles[0];
  const Article& entry = articles[1];

  EXPECT_EQ(news.headers.at("Newsgroups"), "fido.keeper.news");
  EXPECT_EQ(news.headers.at("X-FTN-AREA"), "KEEPER.NEWS");
  EXPECT_EQ(news.headers.at("Subject"), "news.txt");
  EXPECT_EQ(news.headers.at("From").find("Echo Keeper <"), 0u) << news.headers.at("From");
  EXPECT_THAT(news.headers.at("From"), ::testing::HasSubstr("f999.n8101.z8.")) << news.headers.at("From");
  EXPECT_THAT(news.headers.at("Date"), ::testing::HasSubstr(rfc_date_of(date_text) + " +0000"))
      << news.headers.at("Date") << " for " << date_text;
  EXPECT_EQ(news.headers.at("X-FTN-PID"), "Vellomar 3.48");
  EXPECT_EQ(news.headers.at("X-FTN-Tearline"), "Vellomar 3.48");
  EXPECT_EQ(news.headers.at("X-FTN-Origin"), "The Keeper's Desk, 100% local (8:8101/999.0)");
  EXPECT_EQ(news.headers.at("X-FTN-SEEN-BY"), "8101/999");
  EXPECT_EQ(news.headers.at("X-FTN-PATH"), "8101/999");
  EXPECT_EQ(news.headers.at("X-FTN-MSGID").find("8:8101/999 "), 0u);
  // iftoss ends a line at each CR and drops the LF behind it, so the CR that opens the tear
  // line after the body's last CR LF gives one empty line.
  EXPECT_EQ(news.body, "First line of the news, 100% true\n-!- not a tear line\nLast line\n\n");

  EXPECT_EQ(entry.headers.at("Newsgroups"), "fido.test.echo");
  EXPECT_EQ(entry.headers.at("X-FTN-AREA"), "TEST.ECHO");
  EXPECT_EQ(entry.headers.at("Subject"), "TEST.ECHO echolist entry");
  EXPECT_EQ(entry.headers.at("X-Comment-To"), "Mo Derator or Current Moderator");
  EXPECT_NE(entry.headers.at("X-FTN-MSGID"), news.headers.at("X-FTN-MSGID"))
      << "consecutive postings never share a serial";
  EXPECT_THAT(entry.body, ::testing::HasSubstr("\nTEST.ECHO           \n     Testing things")) << entry.body;
  EXPECT_THAT(entry.body, ::testing::HasSubstr("\n     Last changed: 7-Mar-2003 by Mo Derator, 2:250/100"))
      << entry.body;
}

}  // namespace
}  // namespace vellomar::testing
