// PUBLISH, DELETE, PACK, SORT and the options -p -b -g -w, run as the keeper runs them: the
// program started in a folder of its own, at a fixed time, and the files it leaves looked at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/records.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {
namespace {

// Tuesday; every age below counts from here (365 days a year, 30 a month).
constexpr const char* kNow = "2026-12-22 10:30:00";

date day(int year, int month, int d) {
  date t;
  t.da_year = static_cast<std::int16_t>(year);
  t.da_mon = static_cast<std::int8_t>(month);
  t.da_day = static_cast<std::int8_t>(d);
  return t;
}

ECHO echo(const char* tag, const char* title, std::int8_t status, date update, const char* group = "",
          const char* rules = "") {
  ECHO e;
  e.version = 3;
  e.areatag.assign(tag);
  e.ShortDesc.assign(title);
  e.ActiveStatus = status;
  e.creation = day(2019, 4, 12);
  e.update = update;
  if (status != kStatusActive) e.deletion = update;
  e.group.assign(group);
  e.RuleFile.assign(rules);
  e.Mod[0].name.assign("Mara Quill");
  e.Mod[0].zone = 8;
  e.Mod[0].net = 999;
  e.Mod[0].node = 10;
  return e;
}

// Active, unlisted and deleted echoes, two groups, a tag starting with a digit, a lower-case
// tag, one exactly at the purge period, one a day past it and one stored with a two-digit year.
std::vector<ECHO> sample_echoes() {
  return {
      echo("KEEPER_CHAT", "Talk among keepers", kStatusActive, day(2026, 12, 1), "ADMIN", "KEEPER.RUL"),
      echo("cooking", "Recipes and kitchen talk", kStatusActive, day(2026, 11, 2)),
      echo("1ST_STEPS", "Help for beginners", kStatusActive, day(2026, 10, 1)),
      echo("NEW_IDEAS", "Waiting for a moderator", kStatusUnlisted, day(2026, 12, 1)),
      echo("OLD_MODEMS", "Collectors of old modems", kStatusDeleted, day(2025, 8, 9), "HOBBY", "MODEMS.RUL"),
      echo("STALE", "Nobody updates this", kStatusActive, day(2026, 6, 21), "HOBBY"),
      echo("BOUNDARY", "Updated exactly 180 days ago", kStatusActive, day(2026, 6, 22)),
      echo("ANCIENT", "From the last century", kStatusActive, day(99, 3, 1)),
  };
}


// faketime preloads its library ahead of the sanitizer runtime of a sanitizer build; the
// runtime's check of that order is all that stands in the way, so it is switched off.
std::string sanitizer_options() {
  const char* old = std::getenv("ASAN_OPTIONS");
  return std::string(old != nullptr && *old != '\0' ? std::string(old) + ":" : "") + "verify_asan_link_order=0";
}

class Keeper : public ::testing::Test {
 protected:
  Keeper() {
    cfg = default_config();
    cfg.ListKeeper.name.assign("Sample Keeper");
    cfg.ListKeeper.zone = 8;
    cfg.ListKeeper.net = 999;
    cfg.ListKeeper.node = 999;
    write_config();
    std::filesystem::create_directory(dir.file("RULES"));
    write("RULES/KEEPER.RUL", "Be kind.\r\n");
    write("RULES/MODEMS.RUL", "Old rules.\r\n");
    write("VELLOMAR.DAT", testing::database_bytes(sample_echoes()));
  }

  void write_config() {
    const std::vector<std::uint8_t> bytes = write_config_record(cfg);
    write("VELLOMAR.CFG", std::string(bytes.begin(), bytes.end()));
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

  ProgramRun run(const std::vector<std::string>& args) { return run_program(dir.path(), "vellomar", args, "", kNow); }

  // The records of a database file, whole ones only.
  std::vector<ECHO> records(const std::string& name = "VELLOMAR.DAT") const {
    const std::string bytes = read(name);
    std::vector<ECHO> out;
    for (std::size_t at = 0; at + kEchoSize <= bytes.size(); at += kEchoSize) {
      ECHO e;
      const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
      EXPECT_TRUE(read_echo_record(std::span<const std::uint8_t>(p, kEchoSize), e));
      out.push_back(e);
    }
    return out;
  }
  // "TAG" for an active or unlisted echo, "TAG-" for a deleted one, in file order.
  std::vector<std::string> tags(const std::string& name = "VELLOMAR.DAT") const {
    std::vector<std::string> out;
    for (const ECHO& e : records(name)) out.push_back(e.areatag.str() + (e.ActiveStatus == kStatusDeleted ? "-" : ""));
    return out;
  }

  const std::string asan_options = sanitizer_options();
  ScopedEnv sanitizer{"ASAN_OPTIONS", asan_options.c_str()};
  TempDir dir;
  CFG cfg;
};

using Tags = std::vector<std::string>;
const Tags kAsWritten = {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "OLD_MODEMS-", "STALE", "BOUNDARY",
                         "ANCIENT"};

TEST_F(Keeper, PublishShortSplitsTheUplinkAndDeleteLists) {
  const ProgramRun r = run({"PUBLISH", "SHORT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nProducing areafix uplink file NETWORK.NA ...\n")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nHatching areafix uplink file NETWORK.NA ...\n()"));
  const std::string uplink = read("NETWORK.NA"), gone = read("NETWORK.NO");
  // The clock starts at 10:30:00 and runs on, so a slow start (a sanitizer build on a busy
  // machine) may stamp a later second of the same minute.
  EXPECT_TRUE(std::regex_search(uplink, std::regex("^!An echomail uplink file for Tue Dec 22 10:30:[0-5][0-9] 2026\r\n")))
      << uplink;
  for (const char* tag : {"KEEPER_CHAT", "cooking", "1ST_STEPS", "STALE", "BOUNDARY", "ANCIENT"}) {
    EXPECT_THAT(uplink, ::testing::HasSubstr(std::string("\r\n") + tag + " ")) << tag;
    EXPECT_THAT(gone, ::testing::Not(::testing::HasSubstr(tag))) << tag;
  }
  for (const char* tag : {"NEW_IDEAS", "OLD_MODEMS"}) {
    EXPECT_THAT(gone, ::testing::HasSubstr(std::string("\r\n") + tag + " ")) << tag;
    EXPECT_THAT(uplink, ::testing::Not(::testing::HasSubstr(tag))) << tag;
  }
  EXPECT_THAT(gone, ::testing::HasSubstr("(Not listed since 12-1-2026)"));
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("Publishing uplink list report NETWORK.NA"));
}

TEST_F(Keeper, PublishLongFramesTheListAndWarnsOfOldEntries) {
  write("LONG.HDR", "Our echolist");
  write("LONG.FTR", "End of our echolist");
  const ProgramRun r = run({"publish", "long"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nProducing echolist ECHOMAIL.LST ...\n")) << r.out;
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nArchiving echolist ECHOMAIL.LST ...\n()\nHatching echolist ECHOMAIL.LST ...\n()"));
  const std::string list = read("ECHOMAIL.LST");
  EXPECT_EQ(list.rfind("Our echolist", 0), 0u);
  ASSERT_GE(list.size(), 19u);
  EXPECT_EQ(list.substr(list.size() - 19), "End of our echolist");
  EXPECT_THAT(list, ::testing::Not(::testing::HasSubstr("OLD_MODEMS")));  // deleted
  EXPECT_THAT(list, ::testing::HasSubstr("NEW_IDEAS"));    // unlisted is still listed here
  // STALE is 181 days old, past the purge period less 30 days: one warning; KEEPER_CHAT is fresh.
  const std::string warning = "\r\n    WARNING! This listing is subject to being removed within the next 30 ";
  const std::size_t stale = list.find("STALE"), boundary = list.find("BOUNDARY");
  ASSERT_NE(stale, std::string::npos);
  ASSERT_NE(boundary, std::string::npos);
  EXPECT_NE(list.find(warning, stale), std::string::npos);
  EXPECT_LT(list.find(warning, stale), boundary);
  EXPECT_GT(list.find(warning), stale);  // none for the younger entries before it
  EXPECT_THAT(list, ::testing::Not(::testing::HasSubstr("NOTE!")));  // with the warning period of 150 every old entry is warned
  EXPECT_FALSE(exists("ECHOMAIL.LST.new"));

  cfg.WarnPeriod = 60;
  write_config();
  ASSERT_EQ(run({"PUBLISH", "LONG"}).exit_code, 0);
  const std::string noted = read("ECHOMAIL.LST");
  // 1ST_STEPS is 81 days old: two whole months; cooking, 50 days old, gets no line.
  EXPECT_THAT(noted, ::testing::HasSubstr("\r\n    NOTE! This entry for 1ST_STEPS is 2 months old and may not be accurate. \r\n"));
  EXPECT_THAT(noted, ::testing::Not(::testing::HasSubstr("entry for cooking")));
}

TEST_F(Keeper, PublishHtmlWritesOneFileOrTheLetterPages) {
  const ProgramRun single = run({"PUBLISH", "HTML"});
  EXPECT_EQ(single.exit_code, 0);
  EXPECT_THAT(single.out, ::testing::HasSubstr("\nProducing HTML echolist ECHOLIST.HTM ...\n"));
  std::string html = read("ECHOLIST.HTM");
  EXPECT_THAT(html, ::testing::HasSubstr("<a href=\"#d1ST_STEPS\">1ST_STEPS</A>")) << html;
  EXPECT_THAT(html, ::testing::HasSubstr("<a href=\"#KEEPER_CHAT\">KEEPER_CHAT</A>"));
  EXPECT_THAT(html, ::testing::Not(::testing::HasSubstr("OLD_MODEMS")));
  EXPECT_FALSE(exists("k.htm"));

  const ProgramRun pages = run({"PUBLISH", "HTML", "a-z"});
  EXPECT_EQ(pages.exit_code, 0);
  html = read("ECHOLIST.HTM");
  EXPECT_THAT(html, ::testing::HasSubstr("<a href=\"etal.htm#d1ST_STEPS\">1ST_STEPS</A>")) << html;
  EXPECT_THAT(html, ::testing::HasSubstr("<a href=\"c.htm#cooking\">cooking</A>"));
  EXPECT_THAT(html, ::testing::HasSubstr("<a href=\"k.htm#KEEPER_CHAT\">KEEPER_CHAT</A>"));
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(exists(std::string(1, c) + ".htm")) << c;
  EXPECT_THAT(read("k.htm"), ::testing::HasSubstr("KEEPER_CHAT"));
  EXPECT_THAT(read("c.htm"), ::testing::HasSubstr("cooking"));
  EXPECT_THAT(read("etal.htm"), ::testing::HasSubstr("1ST_STEPS"));
  EXPECT_THAT(read("q.htm"), ::testing::Not(::testing::HasSubstr("<a name=\"K")));  // no q-tags: head and foot only
  EXPECT_THAT(read("o.htm"), ::testing::Not(::testing::HasSubstr("OLD_MODEMS")));

  cfg.otherbit = static_cast<std::uint8_t>(cfg.otherbit | 0x02);  // "Use html in hrefs"
  write_config();
  ASSERT_EQ(run({"PUBLISH", "HTML", "A-Z"}).exit_code, 0);
  EXPECT_THAT(read("ECHOLIST.HTM"), ::testing::HasSubstr("<a href=\"k.html#KEEPER_CHAT\">"));
  EXPECT_TRUE(exists("k.html"));
  EXPECT_TRUE(exists("etal.html"));
}

TEST_F(Keeper, PublishSpecialListsAndFormatFiles) {
  write("AREAS.BBS", "Keeper's areas\r\nMAIL\\KEEPER KEEPER_CHAT 8:999/10\r\nMAIL\\MODEMS OLD_MODEMS 8:999/10\r\n"
                     "MAIL\\COOK COOKING 8:999/20\r\n");
  write("TAGS.FMT", "%TAG.20 %TITL.40\n");

  struct Case {
    std::vector<std::string> words;
    const char* file;
    std::vector<const char*> in, out;
  };
  const Case cases[] = {
      {{"PUBLISH", "OUTDATED"}, "OUTDATED.LST", {"STALE"}, {"BOUNDARY", "KEEPER_CHAT", "OLD_MODEMS"}},
      {{"PUBLISH", "@hobby"}, "hobby.LST", {"STALE"}, {"OLD_MODEMS", "KEEPER_CHAT"}},
      {{"PUBLISH", "@ADMIN", "LONG"}, "ADMIN.LST", {"KEEPER_CHAT"}, {"STALE"}},
      // The long layout of a node's areas includes the deleted ones that node still carries.
      {{"PUBLISH", "#8:999/10", "LONG"}, "ECHOLIST.###", {"KEEPER_CHAT", "OLD_MODEMS"}, {"cooking", "STALE"}},
      {{"PUBLISH", "#8:999/10"}, "ECHOLIST.##", {"KEEPER_CHAT"}, {"OLD_MODEMS", "cooking"}},
      {{"PUBLISH", "#8:999/20", "LIKE", "TAGS"}, "LIKE.###", {"cooking"}, {"KEEPER_CHAT"}},
      {{"PUBLISH", "!"}, "NETWORK.NA", {"KEEPER_CHAT", "cooking"}, {"OLD_MODEMS", "STALE"}},
      {{"PUBLISH", "!AREAS.BBS", "LONG"}, "ECHOMAIL.LST", {"OLD_MODEMS", "cooking"}, {"STALE"}},
      {{"PUBLISH", "LIKE", "TAGS"}, "LIKE.LST", {"KEEPER_CHAT", "NEW_IDEAS", "ANCIENT"}, {"OLD_MODEMS"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file(c.file));
    const ProgramRun r = run(c.words);
    EXPECT_EQ(r.exit_code, 0) << c.words[1];
    ASSERT_TRUE(exists(c.file)) << c.words[1] << "\n" << r.out;
    const std::string list = read(c.file);
    for (const char* tag : c.in) EXPECT_THAT(list, ::testing::HasSubstr(tag)) << c.words[1] << ": " << tag << "\n" << list;
    for (const char* tag : c.out) EXPECT_THAT(list, ::testing::Not(::testing::HasSubstr(tag))) << c.words[1] << ": " << tag << "\n" << list;
  }
  // No TAGS.HDR or TAGS.FTR: the list is every entry not deleted, in database order, through
  // the format, then one line end; a text file's lines end in CR LF.
  const auto line = [](std::string tag, std::string title) {
    tag.resize(20, ' ');
    title.resize(40, ' ');
    return tag + " " + title + "\r\n";
  };
  EXPECT_EQ(read("LIKE.LST"), line("KEEPER_CHAT", "Talk among keepers") + line("cooking", "Recipes and kitchen talk") +
                                  line("1ST_STEPS", "Help for beginners") +
                                  line("NEW_IDEAS", "Waiting for a moderator") + line("STALE", "Nobody updates this") +
                                  line("BOUNDARY", "Updated exactly 180 days ago") +
                                  line("ANCIENT", "From the last century") + "\r\n");
}

TEST_F(Keeper, PublishAloneWritesNothing) {
  const ProgramRun alone = run({"PUBLISH"});
  EXPECT_EQ(alone.exit_code, 0);
  for (const char* file : {"NETWORK.NA", "NETWORK.NO", "ECHOMAIL.LST", "ECHOLIST.HTM", "LIKE.LST"}) {
    EXPECT_FALSE(exists(file)) << file;
  }
}

TEST_F(Keeper, AGroupListTakesTheFileNamesOfItsGroupRecord) {
  GROUP hobby;
  hobby.version = 3;
  hobby.abbr.assign("HOBBY");
  hobby.ShortDesc.assign("Hobbies");
  hobby.uplinkfile.assign("HOBBY.NA");
  hobby.listfile.assign("HOBBY.LNG");
  GROUP admin = hobby;
  admin.abbr.assign("ADMIN");
  admin.uplinkfile.assign("");
  admin.listfile.assign("");
  write("VELLOMAR.GRP", testing::group_bytes({admin, hobby}));
  write("TAGS.FMT", "%TAG.20 %TITL.40\n");

  ASSERT_EQ(run({"PUBLISH", "@hobby"}).exit_code, 0);
  EXPECT_THAT(read("HOBBY.NA"), ::testing::HasSubstr("STALE"));
  ASSERT_EQ(run({"PUBLISH", "@HOBBY", "LONG"}).exit_code, 0);
  EXPECT_THAT(read("HOBBY.LNG"), ::testing::HasSubstr("Nobody updates this"));  // STALE's long entry
  EXPECT_THAT(read("HOBBY.LNG"), ::testing::Not(::testing::HasSubstr("OLD_MODEMS")));           // deleted
  ASSERT_EQ(run({"PUBLISH", "@HOBBY", "LIKE", "TAGS"}).exit_code, 0);
  EXPECT_THAT(read("HOBBY.LST"), ::testing::HasSubstr("STALE"));  // a format file always writes <group>.LST
  ASSERT_EQ(run({"PUBLISH", "@ADMIN"}).exit_code, 0);  // a group without names of its own
  EXPECT_THAT(read("ADMIN.LST"), ::testing::HasSubstr("KEEPER_CHAT"));
}

TEST_F(Keeper, OptionPWritesTheUplinkListThenTheEcholist) {
  const ProgramRun r = run({"-p"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(exists("NETWORK.NA"));
  EXPECT_TRUE(exists("NETWORK.NO"));
  EXPECT_TRUE(exists("ECHOMAIL.LST"));
  const std::size_t uplink = r.out.find("Producing areafix uplink file"), list = r.out.find("Producing echolist");
  ASSERT_NE(uplink, std::string::npos) << r.out;
  ASSERT_NE(list, std::string::npos) << r.out;
  EXPECT_LT(uplink, list);
}

TEST_F(Keeper, DeleteWeedsOldEchoesAndDeleteOutdatedDoesTheSame) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"DELETE"}, std::vector<std::string>{"delete", "outdated"}}) {
    write("VELLOMAR.DAT", testing::database_bytes(sample_echoes()));
    const ProgramRun r = run(words);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.out, ::testing::HasSubstr("\nWeeding out old echoes")) << r.out;
    EXPECT_EQ(tags(), (Tags{"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "OLD_MODEMS-", "STALE-", "BOUNDARY",
                            "ANCIENT-"}))
        << words.size();
  }
  const std::vector<ECHO> after = records();
  EXPECT_EQ(after[7].update.da_year, 1999);  // the widened year goes back with the weeded record
  EXPECT_EQ(after[7].deletion.da_year, 2026);
  EXPECT_EQ(after[7].deletion.da_mon, 12);
  EXPECT_EQ(after[7].deletion.da_day, 22);
  EXPECT_EQ(after[4].deletion.da_year, 2025);  // deleted before: left alone
  const std::string log = read("VELLOMAR.LOG");
  EXPECT_THAT(log, ::testing::HasSubstr("Weeded echo STALE"));
  EXPECT_THAT(log, ::testing::HasSubstr("Weeded echo ANCIENT"));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Weeded echo BOUNDARY")));
  EXPECT_THAT(read("VELLOMAR.HIS"), ::testing::HasSubstr("ANCIENT"));
}

TEST_F(Keeper, DeleteWithATagDropsThatEcho) {
  const ProgramRun r = run({"DELETE", "cooking"});
  EXPECT_EQ(r.exit_code, 0);
  Tags expected = kAsWritten;
  expected[1] = "cooking-";
  EXPECT_EQ(tags(), expected);
}

TEST_F(Keeper, PackBurnsDeletedEchoesAndTheirRuleFiles) {
  const ProgramRun r = run({"PACK"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nBurning deleted echoes")) << r.out;
  EXPECT_EQ(tags(), (Tags{"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "STALE", "BOUNDARY", "ANCIENT"}));
  EXPECT_FALSE(exists("RULES/MODEMS.RUL"));
  EXPECT_TRUE(exists("RULES/KEEPER.RUL"));
  EXPECT_FALSE(exists("echolist.upd"));
  EXPECT_FALSE(exists("echolist.bak"));
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("Burned echo OLD_MODEMS"));
  EXPECT_THAT(read("VELLOMAR.HIS"), ::testing::HasSubstr("burned"));
}

TEST_F(Keeper, PackAndSortOfAnotherDatabaseLeaveTheConfiguredOneAlone) {
  write("OTHER.DAT", testing::database_bytes({echo("ZED", "Last", kStatusActive, day(2026, 12, 1)),
                               echo("GONE", "Deleted", kStatusDeleted, day(2026, 1, 1)),
                               echo("ALPHA", "First", kStatusActive, day(2026, 12, 1))}));
  const std::string own = read("VELLOMAR.DAT");
  EXPECT_EQ(run({"PACK", "OTHER.DAT"}).exit_code, 0);
  EXPECT_EQ(tags("OTHER.DAT"), (Tags{"ZED", "ALPHA"}));
  EXPECT_EQ(run({"SORT", "OTHER.DAT"}).exit_code, 0);
  EXPECT_EQ(tags("OTHER.DAT"), (Tags{"ALPHA", "ZED"}));
  EXPECT_EQ(read("VELLOMAR.DAT"), own);

  const ProgramRun missing = run({"SORT", "NOSUCH.DAT"});
  EXPECT_THAT(missing.out, ::testing::HasSubstr("Error encountered while opening NOSUCH.DAT")) << missing.out;
  EXPECT_FALSE(exists("NOSUCH.DAT"));
  EXPECT_EQ(read("VELLOMAR.DAT"), own);
}

TEST_F(Keeper, PackGroupsLeavesTheEchoDatabaseAlone) {
  const std::string before = read("VELLOMAR.DAT");
  const ProgramRun r = run({"PACK", "groups"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Burning deleted echoes"))) << r.out;
  EXPECT_EQ(read("VELLOMAR.DAT"), before);
  EXPECT_TRUE(exists("RULES/MODEMS.RUL"));
  EXPECT_FALSE(exists("echolist.upd"));
}

TEST_F(Keeper, SortOrdersTagsByTheirBytes) {
  const ProgramRun r = run({"SORT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nSorting echoes in database")) << r.out;
  // Digits before capitals, capitals before small letters.
  EXPECT_EQ(tags(), (Tags{"1ST_STEPS", "ANCIENT", "BOUNDARY", "KEEPER_CHAT", "NEW_IDEAS", "OLD_MODEMS-", "STALE",
                          "cooking"}));
  EXPECT_FALSE(exists("echolist.srt"));
  EXPECT_FALSE(exists("echolist.bak"));
  // The tag index is built anew: the echoes are found at their new places.
  const ProgramRun found = run({"-fcooking"});
  EXPECT_THAT(found.out, ::testing::HasSubstr("\ncooking             Recipes and kitchen talk")) << found.out;
}

TEST_F(Keeper, OptionsBurnSortAndWeedRunInTheirOrder) {
  struct Case {
    std::vector<std::string> words;
    Tags expected;
  };
  const Case cases[] = {
      {{"-b"}, {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "STALE", "BOUNDARY", "ANCIENT"}},
      {{"-G"}, {"1ST_STEPS", "ANCIENT", "BOUNDARY", "KEEPER_CHAT", "NEW_IDEAS", "OLD_MODEMS-", "STALE", "cooking"}},
      {{"-w"}, {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "OLD_MODEMS-", "STALE-", "BOUNDARY", "ANCIENT-"}},
      {{"-gw"},
       {"1ST_STEPS", "ANCIENT-", "BOUNDARY", "KEEPER_CHAT", "NEW_IDEAS", "OLD_MODEMS-", "STALE-", "cooking"}},
      // Weeded first, so the burn takes the newly deleted echoes too.
      {{"-wb"}, {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "BOUNDARY"}},
      {{"-bw"}, {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "STALE-", "BOUNDARY", "ANCIENT-"}},
      {{"-w", "-b", "-g"}, {"1ST_STEPS", "BOUNDARY", "KEEPER_CHAT", "NEW_IDEAS", "cooking"}},
  };
  for (const Case& c : cases) {
    write("VELLOMAR.DAT", testing::database_bytes(sample_echoes()));
    const ProgramRun r = run(c.words);
    EXPECT_EQ(r.exit_code, 0) << c.words[0];
    EXPECT_EQ(tags(), c.expected) << c.words[0] << (c.words.size() > 1 ? " ..." : "");
    EXPECT_FALSE(exists("echolist.upd"));
    EXPECT_FALSE(exists("echolist.srt"));
  }
}

// A folder where VELLOMAR.HIS belongs takes no entry, not even from root: the weed and the
// burn still do their work, say once that the history is missing and end with code 1.
TEST_F(Keeper, AWeedOrPackWhoseHistoryCannotBeWrittenDoesItsWorkAndEndsWithCodeOne) {
  struct Case {
    std::vector<std::string> words;
    Tags expected;
  };
  const Tags weeded = {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "OLD_MODEMS-", "STALE-", "BOUNDARY",
                       "ANCIENT-"};
  const Tags burned = {"KEEPER_CHAT", "cooking", "1ST_STEPS", "NEW_IDEAS", "STALE", "BOUNDARY", "ANCIENT"};
  const Case cases[] = {{{"DELETE"}, weeded}, {{"-w"}, weeded}, {{"PACK"}, burned}, {{"-b"}, burned}};
  std::filesystem::create_directory(dir.file("VELLOMAR.HIS"));
  for (const Case& c : cases) {
    write("VELLOMAR.DAT", testing::database_bytes(sample_echoes()));
    const ProgramRun r = run(c.words);
    EXPECT_EQ(r.exit_code, 1) << c.words[0];
    EXPECT_EQ(tags(), c.expected) << c.words[0];
    const std::string said = "\nCan't write VELLOMAR.HIS";
    const std::size_t first = r.out.find(said);
    EXPECT_NE(first, std::string::npos) << c.words[0] << ": " << r.out;
    EXPECT_EQ(r.out.find(said, first + 1), std::string::npos) << c.words[0] << ": said once, " << r.out;
    EXPECT_FALSE(exists("echolist.upd")) << c.words[0];
  }
  EXPECT_FALSE(exists("RULES/MODEMS.RUL"));  // the burn went through
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("Can't write VELLOMAR.HIS: "));
}

// A record cut short at the end (a disk that filled during an append) is no echo, but its
// bytes are the keeper's: every command leaves them at the end of the file.
TEST_F(Keeper, APartialLastRecordIsNeverLost) {
  const std::string whole = testing::database_bytes(sample_echoes());
  const std::string tail = testing::database_bytes({echo("CUT_SHORT", "Half written", kStatusActive, day(2026, 12, 1))}).substr(0, 900);
  write("VELLOMAR.DAT", whole + tail);

  const ProgramRun listed = run({"PUBLISH", "LONG"});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_THAT(read("ECHOMAIL.LST"), ::testing::Not(::testing::HasSubstr("CUT_SHORT")));
  EXPECT_EQ(read("VELLOMAR.DAT"), whole + tail);

  ASSERT_EQ(run({"DELETE"}).exit_code, 0);
  EXPECT_EQ(read("VELLOMAR.DAT").substr(whole.size()), tail);

  const ProgramRun packed = run({"PACK"});
  EXPECT_THAT(packed.out, ::testing::HasSubstr("\nThe last 900 bytes of VELLOMAR.DAT are not a whole record; they stay at its end"))
      << packed.out;
  const ProgramRun sorted = run({"SORT"});
  EXPECT_THAT(sorted.out, ::testing::HasSubstr("\nThe last 900 bytes of VELLOMAR.DAT are not a whole record; they stay at its end"));
  EXPECT_EQ(tags(), (Tags{"1ST_STEPS", "BOUNDARY", "KEEPER_CHAT", "NEW_IDEAS", "cooking"}));
  const std::string after = read("VELLOMAR.DAT");
  ASSERT_EQ(after.size(), 5 * kEchoSize + tail.size());
  EXPECT_EQ(after.substr(5 * kEchoSize), tail);
}

// Runs the program with every file write refused (RLIMIT_FSIZE 0 binds root too; the signal
// it would raise is ignored, so the writes fail with EFBIG as on a full disk). Its output goes
// through pipes, which the limit does not bind, to the files the harness reads.
class NoWrites {
 public:
  NoWrites() {
    const std::string script = bin_.file("vellomar");
    {
      std::ofstream out(script);
      out << "#!/bin/bash\nset -o pipefail\ntrap '' XFSZ\n"
          << "{ { ulimit -f 0; exec " << shell_quote(std::filesystem::absolute(binary_dir() + "/vellomar"))
          << " \"$@\"; } 2>&1 1>&3 | cat >&2; } 3>&1 | cat\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  const std::string& folder() const { return bin_.path(); }

 private:
  TempDir bin_;
};

TEST_F(Keeper, AFolderThatTakesNoWritesKeepsTheDatabaseAndTheOldLists) {
  // Everything the run would make exists already, so only the commands' own writes are left to fail.
  ASSERT_EQ(run({"PUBLISH", "SHORT"}).exit_code, 0);
  write("ECHOMAIL.LST", "the list of last week");
  const std::string database = read("VELLOMAR.DAT"), uplink = read("NETWORK.NA");
  NoWrites no_writes;
  ScopedEnv programs("VELLOMAR_BINARY_DIR", no_writes.folder().c_str());

  const ProgramRun weed = run({"DELETE"});
  EXPECT_THAT(weed.err, ::testing::HasSubstr("\nCan't write echo STALE back to VELLOMAR.DAT\n")) << weed.out << weed.err;
  const ProgramRun pack = run({"PACK"});
  EXPECT_THAT(pack.err, ::testing::HasSubstr("\nCan't write echolist.upd; VELLOMAR.DAT is unchanged\n")) << pack.out << pack.err;
  const ProgramRun sort = run({"SORT"});
  EXPECT_THAT(sort.out, ::testing::HasSubstr("\nCan't write area #0")) << sort.out;
  const ProgramRun list = run({"PUBLISH", "LONG"});
  EXPECT_THAT(list.err, ::testing::HasSubstr("\nCan't write ECHOMAIL.LST: File too large\n")) << list.out << list.err;
  EXPECT_THAT(list.out, ::testing::Not(::testing::HasSubstr("Archiving echolist")));
  const ProgramRun short_list = run({"-p"});
  EXPECT_THAT(short_list.err, ::testing::HasSubstr("\nCan't write NETWORK.NA: File too large\n")) << short_list.err;
  // None of the failed passes passes for a success.
  for (const ProgramRun* failed : {&weed, &pack, &sort, &list, &short_list}) EXPECT_EQ(failed->exit_code, 1);

  EXPECT_EQ(read("VELLOMAR.DAT"), database);
  EXPECT_EQ(read("ECHOMAIL.LST"), "the list of last week");
  EXPECT_EQ(read("NETWORK.NA"), uplink);
  EXPECT_TRUE(exists("RULES/MODEMS.RUL"));  // nothing was burned
  EXPECT_FALSE(exists("ECHOMAIL.LST.new"));
}

TEST_F(Keeper, AListUnderARegularFileIsNotCreatedAndNothingElseChanges) {
  write("LISTS", "a file, not a folder");
  cfg.listfile.assign("LISTS\\ECHOMAIL.LST");
  cfg.list_archivecmd.assign("touch archived");
  write_config();
  const ProgramRun r = run({"PUBLISH", "LONG"});
  EXPECT_EQ(r.exit_code, 1) << "a list that could not be written is no success";
  EXPECT_THAT(r.err, ::testing::HasSubstr("\nCan't create LISTS\\ECHOMAIL.LST: Not a directory\n")) << r.err;
  EXPECT_FALSE(exists("archived"));  // no archive run for a list that is not there
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::Not(::testing::HasSubstr("Publishing echolist")));
  EXPECT_EQ(read("LISTS"), "a file, not a folder");
}

TEST_F(Keeper, HatchCommandsNamingMissingProgramsAreReported) {
  TempDir bin;
  {
    std::ofstream script(bin.file("hatch-uplink"));
    script << "#!/bin/sh\n[ $# -eq 0 ] && echo hatched > uplink-hatched\n";
  }
  std::filesystem::permissions(bin.file("hatch-uplink"), std::filesystem::perms::owner_all);
  const std::string path = bin.path() + ":" + std::getenv("PATH");
  ScopedEnv search(("PATH"), path.c_str());

  cfg.upl_hatchcmd.assign("hatch-uplink");
  write_config();
  const ProgramRun found = run({"PUBLISH", "SHORT"});
  EXPECT_EQ(read("uplink-hatched"), "hatched\n");  // found along PATH, started with no arguments
  EXPECT_EQ(found.err, "");

  cfg.upl_hatchcmd.assign("no-such-hatcher");
  cfg.list_archivecmd.assign("no-such-archiver ECHOMAIL.LST");
  cfg.list_hatchcmd.assign("touch list-hatched");
  write_config();
  const ProgramRun uplink = run({"PUBLISH", "SHORT"});
  EXPECT_THAT(uplink.err, ::testing::HasSubstr(" error in hatch command: No such file or directory\n")) << uplink.err;
  EXPECT_THAT(uplink.out, ::testing::HasSubstr("\nHatching areafix uplink file NETWORK.NA ...\n(no-such-hatcher)"));
  EXPECT_TRUE(exists("NETWORK.NA"));
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr(" Error: No such file or directory"));

  // Through the interpreter the missing program is the interpreter's to report; the
  // command's own status is not judged, so the hatch still runs.
  const ProgramRun list = run({"PUBLISH", "LONG"});
  EXPECT_THAT(list.err, ::testing::HasSubstr("no-such-archiver")) << list.err;
  EXPECT_TRUE(exists("ECHOMAIL.LST"));
  EXPECT_TRUE(exists("list-hatched"));

  // An interpreter that cannot be started: the archive error, and no hatch.
  std::filesystem::remove(dir.file("list-hatched"));
  ScopedEnv shell("COMSPEC", "/no/such/shell");
  const ProgramRun no_shell = run({"PUBLISH", "LONG"});
  EXPECT_THAT(no_shell.err, ::testing::HasSubstr(" error in archive command: No such file or directory\n")) << no_shell.err;
  EXPECT_THAT(no_shell.out, ::testing::Not(::testing::HasSubstr("Hatching echolist")));
  EXPECT_FALSE(exists("list-hatched"));
  EXPECT_TRUE(exists("ECHOMAIL.LST"));
}

}  // namespace
}  // namespace vellomar::testing
