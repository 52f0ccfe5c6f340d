#include "core/echo_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using ::testing::ElementsAre;
using testing::TestContext;

struct Sample {
  const char* tag;
  const char* group;
  const char* short_desc;
  const char* long_desc;
  std::vector<const char*> mods;  // Mod[0], Mod[1], ...
  const char* messenger = "";
  std::uint8_t status = 0;
};

// A mixed database: moderators in every slot, groups that share a beginning, a tag with a
// blank and one with an underscore, a deleted echo, a description with wildcards of its own.
const std::vector<Sample> kSamples = {
    {"FIDONEWS", "FN", "The FidoNet newsletter", "Weekly articles from the nodes", {"First Last"}},
    {"COOKING", "ABC", "Recipes and food", "Talk about the kitchen", {"Ann Other", "Johnson Brown"}},
    {"NET DEV", "ABCD", "Network development", "", {"Bob Builder", "Xavier", "First Last"}, "", kStatusDeleted},
    {"NET_DEV", "fn", "*news*", "", {"Carl", "", "", "First Last", "First Last"}, "First Last"},
    {"FN_CHAT", "FN", "Chat", "Idle talk and news of the day", {"FIRST LAST"}},
};

ECHO make_echo(const Sample& s) {
  ECHO e;
  e.version = 3;
  e.areatag.assign(s.tag);
  e.group.assign(s.group);
  e.ShortDesc.assign(s.short_desc);
  e.LongDesc.assign(s.long_desc);
  for (std::size_t i = 0; i < s.mods.size(); ++i) e.Mod[i].name.assign(s.mods[i]);
  e.Msgr.name.assign(s.messenger);
  e.ActiveStatus = s.status;
  return e;
}

class EchoSearchTest : public ::testing::Test {
 protected:
  explicit EchoSearchTest(std::string_view keys = {}) : tc_(keys) {
    std::vector<ECHO> records;
    for (const Sample& s : kSamples) records.push_back(make_echo(s));
    std::string bytes = testing::database_bytes(records);
    tc_.write("VELLOMAR.DAT", bytes);
    EXPECT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
    EXPECT_EQ(build_tag_index(ctx()), 0);
  }
  Context& ctx() { return *tc_.ctx; }

  // Every match in order, as a caller lists them: flag 0, then the count so far. Each match
  // must leave the position just behind its own record.
  std::vector<std::string> walk(const std::function<int(int)>& find) {
    std::vector<std::string> tags;
    for (int n = 0; find(n) == 0; ++n) {
      const std::string tag = ctx().current_echo.areatag.str();
      std::size_t record = 0;
      while (record < kSamples.size() && tag != kSamples[record].tag) ++record;
      EXPECT_EQ(ctx().db.position(), static_cast<std::int64_t>((record + 1) * kEchoSize)) << tag;
      tags.push_back(tag);
      if (tags.size() > kSamples.size()) break;  // a search that never ends is a failure, not a hang
    }
    return tags;
  }

  TestContext tc_;
};

TEST_F(EchoSearchTest, EachSearchWalksTheMatchesInFileOrder) {
  struct Case {
    const char* what;
    std::function<int(Context&, int)> find;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // '_' stands for a blank: the tag with a blank matches, the one with an underscore not.
      {"tagspec NET_*", [](Context& c, int n) { return find_by_tagspec(c, "NET_*", n); }, {"NET DEV"}},
      {"tagspec *", [](Context& c, int n) { return find_by_tagspec(c, "*", n); },
       {"FIDONEWS", "COOKING", "NET DEV", "NET_DEV", "FN_CHAT"}},
      {"tagspec fido*", [](Context& c, int n) { return find_by_tagspec(c, "fido*", n); }, {"FIDONEWS"}},
      // Mod[0] to Mod[2] only: NET_DEV has the name in Mod[3], Mod[4] and the messenger.
      {"moderator FIRST_LAST", [](Context& c, int n) { return find_by_moderator(c, "FIRST_LAST", n); },
       {"FIDONEWS", "NET DEV", "FN_CHAT"}},
      {"moderator JOHN*", [](Context& c, int n) { return find_by_moderator(c, "JOHN*", n); }, {"COOKING"}},
      {"moderator nobody", [](Context& c, int n) { return find_by_moderator(c, "NOBODY", n); }, {}},
      {"group fn", [](Context& c, int n) { return find_by_group(c, "fn", n); }, {"FIDONEWS", "NET_DEV", "FN_CHAT"}},
      {"group abc", [](Context& c, int n) { return find_by_group(c, "abc", n); }, {"COOKING"}},
      {"group cut to five", [](Context& c, int n) { return find_by_group(c, "ABCDEF", n); }, {}},
      // In the LongDesc only.
      {"keyword KITCHEN", [](Context& c, int n) {
         std::string k = "KITCHEN";
         return find_by_keyword(c, &k, n);
       }, {"COOKING"}},
      // A pattern in the ShortDesc, "*news*" taken as a tag pattern, and the LongDesc.
      {"keyword NEWS", [](Context& c, int n) {
         std::string k = "NEWS";
         return find_by_keyword(c, &k, n);
       }, {"FIDONEWS", "NET_DEV", "FN_CHAT"}},
      {"keyword phrase", [](Context& c, int n) {
         std::string k = "IDLE_TALK";
         return find_by_keyword(c, &k, n);
       }, {"FN_CHAT"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(walk([&](int n) { return c.find(ctx(), n); }), c.expected) << c.what;
  }
}

TEST_F(EchoSearchTest, TheContinueFlagDecidesWhereTheSearchStarts) {
  ASSERT_EQ(find_by_group(ctx(), "FN", 0), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FIDONEWS");
  // Flag 0 again: from record 0, the same first match.
  ASSERT_EQ(find_by_group(ctx(), "FN", 0), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FIDONEWS");
  ASSERT_EQ(find_by_group(ctx(), "FN", 1), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "NET_DEV");
  ASSERT_EQ(find_by_group(ctx(), "FN", 2), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FN_CHAT");
  // Past the last match: 1, with the last record read as the current echo.
  EXPECT_EQ(find_by_group(ctx(), "FN", 3), 1);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FN_CHAT");
  EXPECT_EQ(find_by_group(ctx(), "FN", 3), 1);
  // A new search starts over.
  ASSERT_EQ(find_by_group(ctx(), "FN", 0), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FIDONEWS");
  // A continued search goes on behind a record another search loaded.
  ASSERT_EQ(find_by_tagspec(ctx(), "COOK*", 0), 0);
  ASSERT_EQ(find_by_moderator(ctx(), "FIRST_LAST", 1), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "NET DEV");
}

TEST_F(EchoSearchTest, DeletedEchoesAreFoundLikeOthers) {
  ASSERT_EQ(find_by_tagspec(ctx(), "NET?DEV", 0), 0);
  EXPECT_EQ(ctx().current_echo.ActiveStatus, kStatusDeleted);
}

TEST_F(EchoSearchTest, TheKeywordKeepsTheMatchersChangeOfALeadingStar) {
  std::string keyword = "*EWS";
  // ".EWS": one character before "EWS", so "newsletter" and "news of the day" match.
  EXPECT_THAT(walk([&](int n) { return find_by_keyword(ctx(), &keyword, n); }),
              ElementsAre("FIDONEWS", "NET_DEV", "FN_CHAT"));
  EXPECT_EQ(keyword, ".EWS");
  std::string plain = "KITCHEN";
  ASSERT_EQ(find_by_keyword(ctx(), &plain, 0), 0);
  EXPECT_EQ(plain, "KITCHEN");
}

TEST_F(EchoSearchTest, WithoutTextAndOutsideMenuModeNothingIsSearched) {
  ASSERT_EQ(find_by_tagspec(ctx(), "COOK*", 0), 0);
  const std::int64_t position = ctx().db.position();
  EXPECT_EQ(find_by_tagspec(ctx(), std::nullopt, 0), 1);
  EXPECT_EQ(find_by_moderator(ctx(), std::nullopt, 0), 1);
  EXPECT_EQ(find_by_group(ctx(), std::nullopt, 0), 1);
  EXPECT_EQ(find_by_keyword(ctx(), nullptr, 0), 1);
  EXPECT_EQ(ctx().db.position(), position);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "COOKING");
  EXPECT_THAT(tc_.terminal.output, ::testing::Not(::testing::HasSubstr("Enter")));
}

class EchoSearchPromptTest : public EchoSearchTest {
 protected:
  EchoSearchPromptTest() : EchoSearchTest("fido*\rfirst_last\rfnx\rkitchen\r") { ctx().switches.menu_mode = true; }
};

TEST_F(EchoSearchPromptTest, InMenuModeEachSearchAsksForItsText) {
  tc_.terminal.output.clear();
  ASSERT_EQ(find_by_tagspec(ctx(), std::nullopt, 0), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "FIDONEWS");
  ASSERT_EQ(find_by_moderator(ctx(), std::nullopt, 1), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "NET DEV");
  // The group prompt takes five characters at most: "fnx" is a group of its own.
  EXPECT_EQ(find_by_group(ctx(), std::nullopt, 0), 1);
  ASSERT_EQ(find_by_keyword(ctx(), nullptr, 0), 0);
  EXPECT_EQ(ctx().current_echo.areatag.str(), "COOKING");
  const std::string& out = tc_.terminal.output;
  const std::size_t a = out.find("\nEnter tagspec to search for : ");
  const std::size_t b = out.find("\nEnter moderator to find : ");
  const std::size_t c = out.find("\nEnter group to find : ");
  const std::size_t d = out.find("\nEnter keyword to search for : ");
  ASSERT_NE(d, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
}

}  // namespace
}  // namespace vellomar
