#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "console/screen.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "platform/scripted_terminal.h"
#include "core/context.h"
#include "tests/console/virtual_screen.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using namespace std::string_literals;
using testing::FaultFileSystem;
using testing::FileOp;
using testing::TestContext;
using testing::VirtualScreen;

const std::string kDown = "\0P"s;

std::string database_of(const std::vector<std::string>& tags, std::int8_t version = 3) {
  std::vector<ECHO> echoes;
  for (const std::string& tag : tags) {
    ECHO e;
    e.version = version;
    e.areatag.assign(tag);
    echoes.push_back(e);
  }
  const std::string bytes = testing::database_bytes(echoes);
  return bytes;
}

// A keeper's folder with VELLOMAR.DAT open (OLD_ONE, OLD_TWO) and OTHER.DAT (NEW_ONE, NEW_TWO,
// NEW_THREE) beside it; the keys answer the "Files: " field and the picker.
class ChangeDatabase : public ::testing::Test {
 protected:
  void start(const std::string& keys, const std::string& refused = "") {
    tc_.write("VELLOMAR.DAT", database_of({"OLD_ONE", "OLD_TWO"}));
    tc_.write("OTHER.DAT", database_of({"NEW_ONE", "NEW_TWO", "NEW_THREE"}));
    // Opening fails for the refused name, as for a file we may not read or write.
    refusing_ = std::make_unique<FaultFileSystem>(*tc_.fs);
    if (!refused.empty()) refusing_->fail(FileOp::kOpen, refused, 0, EACCES);
    context_ = std::make_unique<Context>(*refusing_, tc_.clock, tc_.terminal, tc_.runner);
    ctx().cfg.database.assign("VELLOMAR.DAT");
    ASSERT_EQ(open_database(ctx(), "VELLOMAR.DAT"), 0);
    ASSERT_EQ(build_tag_index(ctx()), 0);
    ctx().screen.move_cursor(20, 1);
    tc_.terminal.output.clear();
    tc_.terminal.add_keys(keys);
  }
  Context& ctx() { return *context_; }
  const std::string& output() const { return tc_.terminal.output; }

  TestContext tc_{"", true};
  std::unique_ptr<FaultFileSystem> refusing_;
  std::unique_ptr<Context> context_;
};

TEST_F(ChangeDatabase, SwitchesToTheChosenFileAndItsTags) {
  start("\r\r");  // "*.dat" as offered; the first file, OTHER.DAT
  EXPECT_EQ(change_database(ctx()), 0);
  EXPECT_EQ(find_echo(ctx(), "NEW_THREE"), 0);
  EXPECT_EQ(ctx().current_echo.areatag.view(), "NEW_THREE");
  EXPECT_EQ(find_echo(ctx(), "OLD_ONE"), 1);
  EXPECT_EQ(ctx().db.path(), "OTHER.DAT");
  EXPECT_EQ(ctx().cfg.database.view(), "OTHER.DAT");
  EXPECT_THAT(output(), ::testing::HasSubstr("Allocating index space for 3 entries in selected database"));
  EXPECT_FALSE(tc_.exists("VELLOMAR.CFG"));  // the configuration file is not written
}

TEST_F(ChangeDatabase, OffersThePatternFieldInRedTwoLinesAboveTheCursor) {
  start("\r" + kDown + "\r");
  EXPECT_EQ(change_database(ctx()), 0);
  const VirtualScreen s(output());
  EXPECT_EQ(s.text(18, 35, 22), "Files: *.dat          ");
  // The colours in force for the label are those set_colours(red, black) gives.
  ScriptedTerminal reference_terminal("", true);
  Screen reference(reference_terminal);
  reference.set_colours(4, 0);
  EXPECT_EQ(s.colours(18, 35), VirtualScreen(reference_terminal.output + "X").colours(1, 1));
  // The picker at row 3 (clamped from 2), column 25, titled with the pattern; Down chose the
  // second name, and the second database's tags are there.
  EXPECT_EQ(s.text(3, 25, 1), "\xD5");
  EXPECT_THAT(s.row(3), ::testing::HasSubstr("*.dat"));
  EXPECT_EQ(s.text(4, 26, 9), "OTHER.DAT");
  EXPECT_EQ(s.text(5, 26, 12), "VELLOMAR.DAT");
  EXPECT_EQ(find_echo(ctx(), "OLD_TWO"), 0);
  EXPECT_EQ(ctx().db.path(), "VELLOMAR.DAT");
}

TEST_F(ChangeDatabase, AFileThatCannotBeOpenedKeepsThePresentDatabase) {
  start("\r\r", "OTHER.DAT");
  EXPECT_EQ(change_database(ctx()), 13);
  EXPECT_THAT(output(), ::testing::HasSubstr("Error encountered while opening OTHER.DAT"));
  // We chose to keep working on the open database: it is still open, indexed and findable.
  ASSERT_TRUE(ctx().db.is_open());
  EXPECT_EQ(ctx().db.path(), "VELLOMAR.DAT");
  EXPECT_EQ(ctx().cfg.database.view(), "VELLOMAR.DAT");
  EXPECT_EQ(find_echo(ctx(), "OLD_TWO"), 0);
  EXPECT_EQ(find_echo(ctx(), "NEW_ONE"), 1);
}

TEST_F(ChangeDatabase, NothingChosenChangesNothing) {
  for (const std::string& keys : {"\r\x1b"s, "\x1b"s, ""s, "\x19" "*.none\r"s}) {
    SCOPED_TRACE(keys);
    context_.reset();
    start(keys);
    EXPECT_EQ(change_database(ctx()), 0);
    EXPECT_EQ(ctx().db.path(), "VELLOMAR.DAT");
    EXPECT_EQ(find_echo(ctx(), "OLD_ONE"), 0);
  }
}

// Esc at the field stores nothing typed there; the picker still follows, with "*.dat".
TEST_F(ChangeDatabase, EscAtThePatternStillOffersThePickerWithThePreset) {
  start("\x19*.none\x1b\r");
  EXPECT_EQ(change_database(ctx()), 0);
  EXPECT_THAT(output(), ::testing::HasSubstr("\xD5")) << "the picker was drawn";
  EXPECT_EQ(ctx().db.path(), "OTHER.DAT");
  EXPECT_EQ(find_echo(ctx(), "NEW_TWO"), 0);
  EXPECT_EQ(find_echo(ctx(), "OLD_ONE"), 1);
}

TEST_F(ChangeDatabase, AFileInAnotherFolderIsOpenedThere) {
  tc_.write("lists/echoes.dat", database_of({"FAR_AWAY"}));
  start("\x19lists\\*.dat\r\r");
  EXPECT_EQ(change_database(ctx()), 0);
  EXPECT_EQ(ctx().db.path(), "lists\\echoes.dat");
  EXPECT_EQ(find_echo(ctx(), "FAR_AWAY"), 0);
}

TEST_F(ChangeDatabase, AMissingFileIsNotCreated) {
  // Removed between the listing and the opening: the open must not create it again.
  start("\r\r");
  FaultFileSystem vanishing(*tc_.fs);
  vanishing.vanish_on_open("OTHER.DAT");
  Context ctx2(vanishing, tc_.clock, tc_.terminal, tc_.runner);
  ASSERT_EQ(open_database(ctx2, "VELLOMAR.DAT"), 0);
  EXPECT_EQ(change_database(ctx2), 13);
  EXPECT_FALSE(tc_.exists("OTHER.DAT"));
  EXPECT_FALSE(vanishing.opens("OTHER.DAT").empty());
  for (const OpenMode mode : vanishing.opens("OTHER.DAT")) {
    EXPECT_NE(mode, OpenMode::kCreate);
    EXPECT_NE(mode, OpenMode::kAppend);
  }
}

TEST(ChangeDatabaseVersion, AnOlderVersionEndsTheRunWithCode13) {
  TestContext tc("\r\r");
  tc.write("OLD.DAT", database_of({"VERSION_TWO"}, 2));
  const OrEnd<int> changed = change_database(*tc.ctx);
  ASSERT_TRUE(changed.ended());
  EXPECT_EQ(changed.ending().code(), 13);
}

}  // namespace
}  // namespace vellomar
