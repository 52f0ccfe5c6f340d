/*
 * Checks replace_file on the test context's files: success must leave the new bytes under the
 * target name, failure the old ones. A test writes the old state, replaces it through the
 * context's file system or through a FaultFileSystem that makes one operation fail, and then reads
 * the real files. No NAME.new may stay behind, and a backup, where one is named, must hold the old
 * bytes.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

// The span only points at the text, so the string must outlive the call; the literals used here
// do.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using testing::FaultFileSystem;
using testing::FileOp;

class ReplaceFileTest : public ::testing::Test {
 protected:
  testing::TestContext t_;
};

TEST_F(ReplaceFileTest, PutsTheNewBytesUnderTheRealName) {
  t_.write("vellomar.dat", "old");
  ASSERT_TRUE(replace_file(*t_.fs, "VELLOMAR.DAT", bytes("new bytes")).ok());
  EXPECT_EQ(t_.read("vellomar.dat"), "new bytes");
  EXPECT_FALSE(t_.exists("VELLOMAR.DAT.new"));
  EXPECT_FALSE(t_.exists("VELLOMAR.DAT"));  // the existing spelling is kept
}

// A backup name is given, but with no old file there is nothing to back up.
TEST_F(ReplaceFileTest, CreatesAFileThatDidNotExist) {
  ASSERT_TRUE(replace_file(*t_.fs, "NEW.DAT", bytes("n"), "NEW.BAK").ok());
  EXPECT_EQ(t_.read("NEW.DAT"), "n");
  EXPECT_FALSE(t_.exists("NEW.BAK"));
}

TEST_F(ReplaceFileTest, FailedRenameKeepsTheOldFile) {
  t_.write("VELLOMAR.DAT", "old");
  FaultFileSystem broken(*t_.fs);
  broken.fail(FileOp::kRename, "*", 0, ENOSPC);
  const Status s = replace_file(broken, "VELLOMAR.DAT", bytes("new"));
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(t_.read("VELLOMAR.DAT"), "old");
  EXPECT_FALSE(t_.exists("VELLOMAR.DAT.new"));
}

// A hard link cannot be made over an existing name, so a backup left from an earlier run is a case
// of its own.
TEST_F(ReplaceFileTest, KeepsTheOldFileAsBackup) {
  t_.write("VELLOMAR.DAT", "old");
  t_.write("VELLOMAR.BAK", "older");
  ASSERT_TRUE(replace_file(*t_.fs, "VELLOMAR.DAT", bytes("new"), "VELLOMAR.BAK").ok());
  EXPECT_EQ(t_.read("VELLOMAR.DAT"), "new");
  EXPECT_EQ(t_.read("VELLOMAR.BAK"), "old");
}

TEST_F(ReplaceFileTest, CopiesTheBackupWhereLinksAreRefused) {
  t_.write("VELLOMAR.DAT", "old");
  FaultFileSystem no_links(*t_.fs);
  no_links.fail(FileOp::kLink, "*", 0, EPERM);
  ASSERT_TRUE(replace_file(no_links, "VELLOMAR.DAT", bytes("new"), "VELLOMAR.BAK").ok());
  EXPECT_EQ(t_.read("VELLOMAR.DAT"), "new");
  EXPECT_EQ(t_.read("VELLOMAR.BAK"), "old");
}

// The backup is made before the rename, so a failed rename leaves the old bytes under both names.
TEST_F(ReplaceFileTest, BackupSurvivesAFailedRename) {
  t_.write("VELLOMAR.DAT", "old");
  FaultFileSystem broken(*t_.fs);
  broken.fail(FileOp::kRename, "*", 0, ENOSPC);
  EXPECT_FALSE(replace_file(broken, "VELLOMAR.DAT", bytes("new"), "VELLOMAR.BAK").ok());
  EXPECT_EQ(t_.read("VELLOMAR.DAT"), "old");
  EXPECT_EQ(t_.read("VELLOMAR.BAK"), "old");
  EXPECT_FALSE(t_.exists("VELLOMAR.DAT.new"));
}

}  // namespace
}  // namespace vellomar
