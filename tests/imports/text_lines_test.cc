// How list files are split into lines.
#include "imports/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_context.h"

namespace vellomar {
namespace {

// Writes the given bytes to a list file, reads them back through TextLines until next returns
// false, and hands the collected lines to a table of inputs and expected results. A second test
// steps one reader by hand to check unread and at_end. The reader works on a file the test owns,
// so the file is opened first and outlives it.
std::vector<std::string> lines_of(std::string_view bytes) {
  testing::TestContext t;
  t.write("LIST.TXT", bytes);
  std::unique_ptr<File> file;
  EXPECT_TRUE(t.fs->open("LIST.TXT", OpenMode::kRead, file).ok());
  TextLines lines(*file);
  std::vector<std::string> out;
  std::string line;
  while (lines.next(line)) out.push_back(line);
  EXPECT_TRUE(lines.status().ok());
  return out;
}

TEST(TextLines, SplitsAsADosTextReadWould) {
  using Lines = std::vector<std::string>;
  // The explicit length 9 in the NUL row keeps the embedded zero and what follows, which a plain
  // literal would cut off. 40000 x's come back as 1279: the rest is dropped up to the line end.
  const struct {
    const char* name;
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"CR LF and LF", "one\r\ntwo\nthree", {"one", "two", "three"}},
      {"empty lines never come", "\r\n\none\r\n\r\n\n\ntwo\r\n\r\n", {"one", "two"}},
      {"a lone CR stays in the line", "a\rb\r\n", {"a\rb"}},
      {"Ctrl-Z ends the input", "one\r\ntwo\x1Athree\r\n", {"one", "two"}},
      {"a NUL ends the line's text", std::string("ab\0cd\r\nef", 9), {"ab", "ef"}},
      {"only line ends", "\r\n\r\n", {}},
      {"1279 characters whole, the rest dropped",
       std::string(1279, 'a') + "\n" + std::string(1279, 'b') + "cdef\nnext",
       {std::string(1279, 'a'), std::string(1279, 'b'), "next"}},
      {"a line longer than the read buffer", std::string(40000, 'x') + "\r\nafter", {std::string(1279, 'x'), "after"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes), c.expected) << c.name;
}

TEST(TextLines, ALineHandedBackComesAgainAndAtEndLooksAhead) {
  testing::TestContext t;
  t.write("LIST.TXT", "one\r\ntwo\r\n\r\n");
  std::unique_ptr<File> file;
  ASSERT_TRUE(t.fs->open("LIST.TXT", OpenMode::kRead, file).ok());
  TextLines lines(*file);
  std::string line;
  ASSERT_TRUE(lines.next(line));
  lines.unread(line);
  EXPECT_FALSE(lines.at_end());
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "one");
  EXPECT_FALSE(lines.at_end());
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "two");
  // What is left is one empty line, and since those are passed over, at_end says true before next
  // has failed.
  EXPECT_TRUE(lines.at_end());
  EXPECT_FALSE(lines.next(line));
}

}  // namespace
}  // namespace vellomar
