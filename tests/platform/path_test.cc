/*
 * Checks the helpers that take DOS-style paths apart, convert their separators, match wildcards
 * and decide whether a name may be used as a plain file name. Both slash and backslash count as
 * separators, and names are compared without regard to case. The helpers work on text alone, so
 * the tests need no files.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace vellomar {
namespace {

// Separators at either end leave an empty part there, which keeps a rooted path apart from a
// relative one. An empty path still gives one empty part, not an empty list.
TEST(SplitPath, SplitsAtEitherSeparator) {
  const struct {
    const char* path;
    std::vector<std::string> parts;
  } cases[] = {
      {"MAIL\\1.MSG", {"MAIL", "1.MSG"}},
      {"a/b\\c", {"a", "b", "c"}},
      {"\\FIDO\\MAIL", {"", "FIDO", "MAIL"}},
      {"MAIL\\", {"MAIL", ""}},
      {"NAME", {"NAME"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_path(c.path), c.parts) << c.path;
}

// The folder keeps its final separator or drive colon, so folder and name joined give the path
// back: C: and RULES.TXT make C:RULES.TXT.
TEST(PathParts, FolderAndFileNameMakeTheWholePath) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"MAIL\\1.MSG", "MAIL\\", "1.MSG"},
      {"C:\\FIDO/OUT\\X.PKT", "C:\\FIDO/OUT\\", "X.PKT"},
      {"C:RULES.TXT", "C:", "RULES.TXT"},
      {"RULES.TXT", "", "RULES.TXT"},
      {"MAIL\\", "MAIL\\", ""},
      {"/", "/", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_part(c.path), c.folder) << c.path;
    EXPECT_EQ(file_name_part(c.path), c.name) << c.path;
  }
}

TEST(HostSeparators, OnlyBackslashesChange) {
  EXPECT_EQ(to_host_separators("MAIL\\Sub/1.MSG"), "MAIL/Sub/1.MSG");
  EXPECT_EQ(to_host_separators("C:\\X"), "C:/X");
}

// A star may match nothing, but a question mark needs exactly one character. For *AB against aaab
// the star must be retried until it covers two letters, since the first a is not followed by b.
TEST(WildcardMatch, StarsAndQuestionMarksIgnoringCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.MSG", "1.msg", true},
      {"*.MSG", "12.MSG", true},
      {"*.MSG", "1.msgx", false},
      {"*.MSG", ".msg", true},
      {"?.MSG", "1.msg", true},
      {"?.MSG", "12.msg", false},
      {"?.MSG", ".msg", false},
      {"A*B*C", "aXXbYYc", true},
      {"A*B*C", "aXXbYYcD", false},
      {"*AB", "aaab", true},
      {"**", "", true},
      {"", "", true},
      {"", "x", false},
      {"X", "", false},
      {"*.*", "README", true},  // the DOS rule for a missing extension
      {"*.*", "a.b", true},
      {"READ*.*", "readme", true},
      {"READ*.*", "rexx", false},
      {"*.", "README", false},
      {"VELLOMAR.DAT", "vellomar.dat", true},
      {"VELLOMAR.DAT", "vellomar.da", false},
  };
  // Both pattern and name are printed, because several rows share a pattern.
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// A name that is only the beginning of the other is not equal.
TEST(EqualIgnoringCase, LettersOnlyFoldTheirCase) {
  EXPECT_TRUE(equal_ignoring_case("Mail", "mAIL"));
  EXPECT_FALSE(equal_ignoring_case("mail", "mai"));
  EXPECT_FALSE(equal_ignoring_case("a_b", "a-b"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
}

// A colon is refused because it can name a drive, and two dots are refused even inside a name, as
// in x..y. Control characters, DEL included, are refused as well.
TEST(PlainFileName, RefusesEverythingThatCouldLeaveTheFolder) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"RULES.TXT", true}, {"my-echo.rul", true}, {"", false},          {".", false},
      {"..", false},       {"..\\X", false},      {"a/b", false},       {"a\\b", false},
      {"C:X", false},      {"x..y", false},       {"tab\there", false}, {"del\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace vellomar
