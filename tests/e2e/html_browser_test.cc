// The HTML lists as a browser sees them: headless Chromium renders each page, and the links
// of the rendered DOM are followed to their anchors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "publish/echolist_publishing.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::shell_quote;
using testing::TempDir;
using testing::TestContext;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Installs chromium through the project's script when it is missing; false when that fails.
bool have_chromium() {
  if (std::system("command -v chromium >/dev/null 2>&1") == 0) return true;
  const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
  (void)std::system(("bash " + shell_quote(script) + " >/dev/null 2>&1").c_str());
  return std::system("command -v chromium >/dev/null 2>&1") == 0;
}

class Browser {
 public:
  // Chromium's flags for a quiet, offline run with a profile of its own.
  std::string command(const std::string& what) const {
    return "timeout 90 chromium --headless --disable-gpu --disable-quic --no-first-run "
           "--disable-background-networking --disable-component-update --disable-sync "
           "$( [ \"$(id -u)\" -eq 0 ] && echo --no-sandbox ) --user-data-dir=" +
           shell_quote(profile_.path()) + " " + what + " 2>/dev/null";
  }
  // The rendered DOM of a file, serialized by the browser.
  std::string dom(const std::string& file) const {
    const std::string out = profile_.file("dom.html");
    const std::string cmd = command("--dump-dom " + shell_quote("file://" + file)) + " >" + shell_quote(out);
    if (std::system(cmd.c_str()) != 0) return {};
    return slurp(out);
  }
  bool screenshot(const std::string& file, const std::string& png) const {
    const std::string cmd =
        command("--window-size=1000,1200 --screenshot=" + shell_quote(png) + " " + shell_quote("file://" + file));
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(png);
  }

 private:
  TempDir profile_;
};

std::set<std::string> anchors_of(const std::string& dom) {
  std::set<std::string> names;
  static const std::regex name_re("<a name=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), name_re); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

std::vector<std::string> links_of(const std::string& dom) {
  std::vector<std::string> links;
  static const std::regex href_re("<a href=\"([^\"]*)\"", std::regex::icase);
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), href_re); it != std::sregex_iterator(); ++it) {
    links.push_back((*it)[1]);
  }
  return links;
}

ECHO extra_echo(const char* tag, const char* title) {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign(title);
  e.update = {2026, 1, 12};
  return e;
}

class HtmlInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(have_chromium()) << "chromium could not be installed; the HTML lists cannot be checked";
    // The sample keeper's database, with a tag starting with a digit and a title full of markup.
    std::string bytes = slurp(std::string(VELLOMAR_SOURCE_DIR) + "/examples/keeper/VELLOMAR.DAT");
    ASSERT_FALSE(bytes.empty());
    bytes += testing::database_bytes({extra_echo("1ST_TESTS", "<b>&"), extra_echo("ZULU", "Last \"one\"")});
    tc.write("VELLOMAR.DAT", bytes);
    ASSERT_EQ(open_database(*tc.ctx, "VELLOMAR.DAT"), 0);
  }

  // Every link of every rendered page reaches an anchor of its page; returns the pages seen.
  int check_links(const std::string& start) {
    std::map<std::string, std::string> doms;
    const auto dom_of = [&](const std::string& page) -> const std::string& {
      auto it = doms.find(page);
      if (it == doms.end()) it = doms.emplace(page, browser.dom(tc.dir.file(page))).first;
      return it->second;
    };
    std::vector<std::string> todo = {start};
    std::set<std::string> done;
    int links = 0;
    while (!todo.empty()) {
      const std::string page = todo.back();
      todo.pop_back();
      if (!done.insert(page).second) continue;
      const std::string& dom = dom_of(page);
      EXPECT_THAT(dom, ::testing::HasSubstr("<body")) << page << " did not render";
      for (const std::string& link : links_of(dom)) {
        const std::size_t hash = link.find('#');
        const std::string target_page = hash == 0 ? page : link.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? "" : link.substr(hash + 1);
        EXPECT_TRUE(tc.exists(target_page)) << page << ": " << link;
        if (!tc.exists(target_page)) continue;
        if (!fragment.empty()) {
          EXPECT_TRUE(anchors_of(dom_of(target_page)).count(fragment)) << page << ": " << link << " has no anchor";
        }
        todo.push_back(target_page);
        ++links;
      }
    }
    return links;
  }

  TestContext tc;
  NetmailState frames;
  Browser browser;
};

TEST_F(HtmlInBrowser, SingleFileLinksAndEscapedText) {
  ASSERT_EQ(publish_html(*tc.ctx, frames, false), 0);
  EXPECT_GT(check_links("ECHOLIST.HTM"), 6);
  const std::string dom = browser.dom(tc.dir.file("ECHOLIST.HTM"));
  // The title shows as its text: serialized back as entities, and no <b> element was made.
  EXPECT_THAT(dom, ::testing::HasSubstr("<td>&lt;b&gt;&amp;</td>"));
  EXPECT_THAT(dom, ::testing::Not(::testing::HasSubstr("<b>")));
  EXPECT_THAT(dom, ::testing::HasSubstr("#d1ST_TESTS"));
  const std::string png = testing::binary_dir() + "/html-list-screenshot.png";
  ASSERT_TRUE(browser.screenshot(tc.dir.file("ECHOLIST.HTM"), png));
  std::cout << "Screenshot of the sample's HTML list: " << png << "\n";
}

TEST_F(HtmlInBrowser, AToZPagesLinksReachTheirAnchors) {
  tc.ctx->cfg.otherbit = 0x02;  // "html" in the links and page names
  ASSERT_EQ(publish_html(*tc.ctx, frames, true), 0);
  EXPECT_GT(check_links("ECHOLIST.HTM"), 6);
  const std::string etal = browser.dom(tc.dir.file("etal.html"));
  EXPECT_TRUE(anchors_of(etal).count("d1ST_TESTS"));
  EXPECT_TRUE(anchors_of(etal).count("top"));
  EXPECT_THAT(etal, ::testing::Not(::testing::HasSubstr("<b>")));
}

}  // namespace
}  // namespace vellomar
