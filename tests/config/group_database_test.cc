// The group database: the lookup and its fallbacks, the add and edit screen, the pack and
// GROUPS.LST, and damaged files.
#include "config/group_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/context.h"
#include "tests/support/echo_samples.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

using testing::group_bytes;
using testing::group_records;
// Sets version 3 because check_group_version ends the run on another one. Everything else stays as
// GROUP's own defaults, so a test names just the fields it is about.
GROUP group(const char* abbr) {
  GROUP g;
  g.version = 3;
  g.abbr.assign(abbr);
  return g;
}

class Groups : public ::testing::Test {
 protected:
  // t has to be declared before tools, because tools is built from its context. Derived fixtures
  // pass their key script through here, so the keys are in place before the test body starts.
  explicit Groups(std::string_view keys = {}) : t(keys), tools(group_tools(*t.ctx)) {
    t.ctx->cfg.logfile.assign("VELLOMAR.LOG");
    t.ctx->cfg.ListKeeper.zone = 2;
    EXPECT_EQ(open_activity_log(*t.ctx), 0);
  }
  // Returns a reference, so a test can clear the output between two steps.
  std::string& console() { return t.terminal.output; }
  TestContext t;
  GroupTools tools;
};

TEST_F(Groups, ALowerCaseGroupFindsItsUpperCaseAbbreviation) {
  GROUP fn = group("FN");
  fn.network.assign("FidoNet");
  // FN is the second record, so the search has to get past AB first.
  t.write(kGroupFile, group_bytes({group("AB"), fn}));
  EXPECT_EQ(find_group(tools, "fn"), 0);
  EXPECT_EQ(t.ctx->group.network.str(), "FidoNet");
  // 0 means found and 1 not found. A miss in an existing file clears the context's group, whereas
  // a missing file leaves it alone, as the next test shows.
  EXPECT_EQ(find_group(tools, "ZZ"), 1);
  EXPECT_EQ(t.ctx->group, GROUP{});  // a file without the group clears the record
}

TEST_F(Groups, AMissingFileSaysSoAndLeavesTheRecordAsItWas) {
  t.ctx->group.abbr.assign("KEEP");
  EXPECT_EQ(find_group(tools, "FN"), 1);
  EXPECT_EQ(console(), "\nGroup database not found");
  EXPECT_EQ(t.ctx->group.abbr.str(), "KEEP");
}

TEST_F(Groups, AnEmptyAbbreviationIsNeverLookedUp) {
  // A deleted record is one with an empty abbreviation, so a search for "" would match it if it
  // were let through. An echo without a group would then be announced in STALE instead of the area
  // from the configuration.
  GROUP deleted = group("");
  deleted.ann_areatag.assign("STALE");
  t.write(kGroupFile, group_bytes({deleted}));
  EXPECT_EQ(find_group(tools, ""), 1);
  CFG cfg;
  cfg.ann_areatag.assign("CFG.AREA");
  ECHO e;
  e.areatag.assign("LONE");
  EXPECT_EQ(announcement_area(tools, cfg, e).value(), "CFG.AREA");
}

TEST_F(Groups, TheFallbacksOfTheAreaAndTheForwardingTarget) {
  GROUP with_all = group("FN");
  with_all.ann_areatag.assign("FN.NEWS");
  // This keeper has a net but no name, so it is used and the name becomes "ECHOLIST". The one of
  // XN has a name but net 0, which counts as no keeper, so the target falls back to
  // OtherListKeeper.
  with_all.ListKeeper = node_of("", 2, 5, 6, 0, "", "");
  GROUP bare = group("XN");
  bare.ListKeeper = node_of("Netless", 2, 0, 6, 0, "", "");
  t.write(kGroupFile, group_bytes({with_all, bare}));
  CFG cfg;
  cfg.ann_areatag.assign("CFG.NEWS");
  cfg.OtherListKeeper = node_of("Outside", 1, 100, 200, 0, "", "");
  ECHO e;
  e.areatag.assign("OWN.TAG");
  e.group.assign("fn");
  EXPECT_EQ(announcement_area(tools, cfg, e).value(), "FN.NEWS");
  const NODE keeper = forwarding_target(tools, cfg, e).value();
  EXPECT_EQ(keeper.name.str(), "ECHOLIST");
  EXPECT_EQ(keeper.net, 5);
  e.group.assign("XN");
  EXPECT_EQ(announcement_area(tools, cfg, e).value(), "CFG.NEWS");
  EXPECT_EQ(forwarding_target(tools, cfg, e).value().name.str(), "Outside");
  // With the group's and the configuration's areas both empty, the last choice is the echo's own
  // tag.
  cfg.ann_areatag.clear();
  EXPECT_EQ(announcement_area(tools, cfg, e).value(), "OWN.TAG");
  e.group.assign("\x01\xff\x7f#?");  // five bytes of garbage: no group
  EXPECT_EQ(announcement_area(tools, cfg, e).value(), "OWN.TAG");
  EXPECT_EQ(forwarding_target(tools, cfg, e).value().name.str(), "Outside");
}

TEST_F(Groups, AWrongVersionEndsTheRunWithCodeOneAndAPartialRecordIsIgnored) {
  GROUP old = group("FN");
  old.version = 2;
  t.write(kGroupFile, group_bytes({old}));
  OrEnd<int> r = check_group_version(tools);
  ASSERT_TRUE(r.ended());
  EXPECT_EQ(r.ending().code(), 1);
  EXPECT_EQ(console(), "\nNeed to update group database files with kestrel");

  console().clear();
  // The second record has only 100 bytes. It is not found, yet the whole record before it still
  // is.
  t.write(kGroupFile, group_bytes({group("FN")}) + group_bytes({group("XN")}).substr(0, 100));
  EXPECT_EQ(find_group(tools, "XN"), 1);
  EXPECT_EQ(find_group(tools, "FN"), 0);
  t.write(kGroupFile, group_bytes({group("FN")}).substr(0, 2098));  // not even one whole record
  // With no complete record there is no version to judge, so the result is 1 and the run goes on.
  // The output was cleared above, so the next check also proves that none of these partial files
  // causes a message.
  EXPECT_EQ(check_group_version(tools), 1);
  EXPECT_EQ(console(), "");
}

TEST_F(Groups, TheListShowsEveryRecordDeletedOnesIncluded) {
  GROUP fn = group("FN");
  fn.network.assign("FidoNet");
  fn.zone = 2;
  // The last number is the point, 5, which the list leaves out: the address column shows 2:2/0.
  fn.Contact[0] = node_of("Zone Coordinator", 2, 2, 0, 5, "fidonet", "");
  fn.Infofile.assign("FIDONET.TXT");
  fn.ShortDesc.assign("The big one");
  GROUP deleted = group("");
  deleted.network.assign("GoneNet");
  deleted.zone = 99;
  t.write(kGroupFile, group_bytes({fn, deleted}));
  EXPECT_EQ(write_group_list(tools), 0);
  const std::string rule(70, '-');
  // The columns are 19, 4, 18, 11 and 12 characters wide, with the zone set to the right and the
  // others to the left.
  const std::string heading = "Network Name" + sp(7) + " " + "Zone" + "  " + "Contact Name" + sp(6) + " " + "Address" +
                              sp(4) + " " + "Info File" + sp(3);
  const std::string first = "FidoNet" + sp(12) + " " + "   2" + "  " + "Zone Coordinator" + sp(2) + " " + "2:2/0" +
                            sp(6) + " " + "FIDONET.TXT" + sp(1);
  // An empty contact is printed as blanks and the address 0:0/0. With no short description there
  // is no line starting with ^ below it.
  const std::string second = "GoneNet" + sp(12) + " " + "  99" + "  " + sp(18) + " " + "0:0/0" + sp(6) + " " + sp(12);
  EXPECT_EQ(t.read(kGroupListFile), "\r\n" + heading + "\r\n" + rule + "\r\n" + first + "\r\n^The big one" + sp(60) +
                                        "\r\n" + second + "\r\n" + rule + "\r\n");
}

TEST_F(Groups, PackDropsTheDeletedRecordLogsItAndLeavesNoWorkFile) {
  t.write(kGroupFile, group_bytes({group("FN"), group(""), group("XN")}));
  EXPECT_EQ(pack_groups(tools), 0);
  const std::vector<GROUP> left = group_records(t.read(kGroupFile));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].abbr.str(), "FN");
  EXPECT_EQ(left[1].abbr.str(), "XN");
  const std::string log = t.read("VELLOMAR.LOG");
  EXPECT_THAT(log, ::testing::HasSubstr("Packing group database\r\n"));
  std::size_t deleted_lines = 0;
  // Starting again one character behind each hit counts every occurrence. One is expected, because
  // the two groups that stay must not be logged as deleted.
  for (std::size_t at = log.find("Deleted group "); at != std::string::npos; at = log.find("Deleted group ", at + 1)) {
    ++deleted_lines;
  }
  EXPECT_EQ(deleted_lines, 1u);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
    files.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so the names are sorted before comparing. Any work
  // file left by the pack would show up as an extra name.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"VELLOMAR.GRP", "VELLOMAR.LOG"}));
}

class GroupKeys : public Groups {
 protected:
  // The blank is skipped, and f, n, x, 1 and 2 fill the five places as FNX12. 3 and 4 are then
  // refused, the backspace removes the 2 and 5 makes it FNX15. Esc comes only after Enter has
  // taken the abbreviation.
  GroupKeys() : Groups("fn x1234\b5\r" "\x1b") {}
};

TEST_F(GroupKeys, AddTakesFiveUpperCaseLettersWithoutBlanksAndAppendsTheRecord) {
  t.write(kGroupFile, group_bytes({group("AB")}));
  EXPECT_EQ(add_group(tools), 0);
  const std::vector<GROUP> all = group_records(t.read(kGroupFile));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].abbr.str(), "FNX15");
  EXPECT_EQ(all[1].version, 3);
  EXPECT_THAT(console(), ::testing::HasSubstr("\nAdding group FNX15"));
  EXPECT_THAT(console(), ::testing::HasSubstr("\a"));  // the sixth character was refused
}

class GroupCancel : public Groups {
 protected:
  // The abbreviation is typed in lower case and still meets the existing AB; c then answers the
  // question about updating. Cancelling counts as success, so add_group returns 0.
  GroupCancel() : Groups("ab\rc") {}
};

TEST_F(GroupCancel, AddingAnExistingGroupAsksAndCLeavesTheFileAlone) {
  const std::string before = group_bytes({group("AB")});
  t.write(kGroupFile, before);
  EXPECT_EQ(add_group(tools), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("\nGroup \"AB\" already exists\nUpdate/cancel (U/c)? C"));
  EXPECT_EQ(t.read(kGroupFile), before);
}

// Field 2 (Enter from field 1), the network name typed and taken with Enter, Esc on field 3
// (Esc inside a field drops that field's typing), then Y to save.
class GroupEdit : public Groups {
 protected:
  GroupEdit() : Groups("\rNewNet\r\x1bY") {}
};

TEST_F(GroupEdit, EscAsksToSaveAChangeAndYWritesItInPlace) {
  t.write(kGroupFile, group_bytes({group("FN"), group("XN")}));
  std::unique_ptr<File> file;
  ASSERT_TRUE(t.fs->open(kGroupFile, OpenMode::kReadWrite, file).ok());
  // Puts the file behind the first record, where reading it would have left it, while the context
  // holds that record. The edit has to be written to record 0 and not at the current position, or
  // XN would be overwritten.
  ASSERT_TRUE(file->seek(kGroupSize).ok());
  t.ctx->group = group("FN");
  OrEnd<int> r = edit_group(tools, *file);
  ASSERT_FALSE(r.ended());
  EXPECT_EQ(r.value(), 0);
  EXPECT_THAT(console(), ::testing::HasSubstr("Editing group FN"));
  EXPECT_THAT(console(), ::testing::HasSubstr("Save changes (Y/n)? Y"));
  const std::vector<GROUP> all = group_records(t.read(kGroupFile));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].network.str(), "NewNet");
  EXPECT_EQ(all[1].abbr.str(), "XN");
}

class GroupPaging : public Groups {
 protected:
  // The length is given because the script starts with a NUL, where a plain C string would already
  // end.
  GroupPaging() : Groups(std::string("\0Q\0I", 4)) {}  // PgDn, then PgUp twice would leave
};

TEST_F(GroupPaging, PageDownShowsTheNextRecordAndPageUpOnTheFirstLeavesWithOne) {
  t.write(kGroupFile, group_bytes({group("FN"), group("XN")}));
  std::unique_ptr<File> file;
  ASSERT_TRUE(t.fs->open(kGroupFile, OpenMode::kReadWrite, file).ok());
  ASSERT_TRUE(file->seek(kGroupSize).ok());
  t.ctx->group = group("FN");
  // The second PgUp: the first goes from XN back to FN, and this one, pressed on the first record,
  // leaves the editor with 1. It must be queued before edit_group starts reading.
  t.terminal.add_keys(std::string("\0I", 2));
  OrEnd<int> r = edit_group(tools, *file);
  ASSERT_FALSE(r.ended());
  EXPECT_EQ(r.value(), 1);
  EXPECT_THAT(console(), ::testing::HasSubstr("Editing group XN"));
}

}  // namespace
}  // namespace vellomar::testing
