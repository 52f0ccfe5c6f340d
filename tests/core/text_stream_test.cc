#include "core/text_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fault_file_system.h"
#include "tests/support/test_context.h"
#include "tests/support/text_files.h"

namespace vellomar {
namespace {

using testing::TestContext;
using testing::crlf;

constexpr const char* kList = "LIST.TXT";
constexpr std::size_t kKiB = 1024;

// Lines of varied lengths, `total` bytes in all, so line ends fall anywhere in a block.
std::string lines_of(std::size_t total) {
  std::string text;
  for (std::size_t i = 0; text.size() < total; ++i) {
    text.append(i % 97, static_cast<char>('a' + i % 26));
    text += '\n';
  }
  text.resize(total);
  return text;
}

std::unique_ptr<TextFileStream> open_list(FileSystem& fs,
                                          TextFileStream::Buffer buffer = TextFileStream::Buffer::kUsual) {
  std::unique_ptr<File> file;
  EXPECT_TRUE(fs.open(kList, OpenMode::kCreate, file).ok());
  return std::make_unique<TextFileStream>(std::move(file), buffer);
}

// Each case writes its pieces in order; the file must hold them all, line ends translated,
// whatever the pieces' sizes are against the stream's buffer (the usual or the large one), and
// however the streams share the buffer their translation goes through.
TEST(TextFileStream, HoldsEveryPieceWithItsLineEndsAsCrLf) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  };
  const std::string block = lines_of(TextFileStream::kBufferSize);
  constexpr std::size_t kLarge = TextFileStream::kLargeBufferSize;
  std::string ladder;  // lines of every length up to 70: line ends at every place of 32 bytes
  for (std::size_t length = 0; length <= 70; ++length) ladder += std::string(length, 'a') + "\n";
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"empty pieces", {"", "", ""}},
      {"no line end", {"abc", "def"}},
      {"line ends only", {"\n", "\n\n"}},
      {"a buffer of nothing but line ends, twice its size when written", {std::string(kLarge + 300 * kKiB, '\n')}},
      {"a line end at every place of a 16-byte block", {lines_of(40), "0123456789abcdef\n0123456789abcde\n\n"}},
      {"lines of every length, in one piece", {ladder}},
      {"line ends inside and at both ends", {"\nab\ncd\n", "e", "\n"}},
      {"CR LF already there gets another CR", {"a\r\nb"}},
      {"a piece of exactly one buffer", {block}},
      {"one byte, then a full buffer", {"x", block}},
      {"a full buffer, then a line end", {block, "\n"}},
      {"a line end as the buffer's last byte", {block.substr(0, block.size() - 1), "\n", "after"}},
      {"a piece larger than two buffers", {"start\n", lines_of(2 * TextFileStream::kBufferSize + 44 * kKiB), "end\n"}},
      {"many small pieces across several buffers", std::vector<std::string>(3 * TextFileStream::kBufferSize / 14, "piece of text\n")},
      {"a piece of exactly one large buffer", {lines_of(kLarge)}},
      {"a line end as the large buffer's last byte", {lines_of(kLarge - 1), "\n", "after"}},
      {"more than two large buffers in small pieces", std::vector<std::string>(2 * kLarge / 14 + 1000, "piece of text\n")},
  };
  for (const Case& c : cases) {
    TestContext t;
    std::string written;
    {
      std::unique_ptr<TextFileStream> out = open_list(*t.fs);
      std::unique_ptr<File> other_file;
      ASSERT_TRUE(t.fs->open("OTHER.TXT", OpenMode::kCreate, other_file).ok());
      TextFileStream large(std::move(other_file), TextFileStream::Buffer::kLarge);
      for (const std::string& piece : c.pieces) {
        out->write(piece);
        large.write(piece);
        written += piece;
      }
      ASSERT_TRUE(out->flush().ok()) << c.name;
      ASSERT_TRUE(large.flush().ok()) << c.name;
      EXPECT_FALSE(out->failed()) << c.name;
    }
    EXPECT_EQ(t.read(kList), crlf(written)) << c.name;
    EXPECT_EQ(t.read("OTHER.TXT"), crlf(written)) << c.name << ", the large buffer";
  }
}

TEST(TextFileStream, WhatIsWrittenAfterAFlushFollowsIt) {
  TestContext t;
  {
    std::unique_ptr<TextFileStream> out = open_list(*t.fs);
    out->write("first\n");
    ASSERT_TRUE(out->flush().ok());
    EXPECT_EQ(t.read(kList), "first\r\n");
    out->write("second\n");
  }  // flushed when destroyed
  EXPECT_EQ(t.read(kList), "first\r\nsecond\r\n");
}

TEST(TextFileStream, AFullDiskKeepsWhatFitAndFailsTheStream) {
  for (const std::size_t room : {std::size_t{0}, std::size_t{10}, 200 * kKiB}) {
    TestContext t;
    testing::FaultFileSystem faults(*t.fs);
    faults.full_after(kList, static_cast<std::int64_t>(room));
    const std::string text = lines_of(400 * kKiB);
    std::unique_ptr<TextFileStream> out = open_list(faults);
    for (std::size_t at = 0; at < text.size(); at += 1000) out->write(std::string_view(text).substr(at, 1000));
    EXPECT_FALSE(out->flush().ok()) << room;
    EXPECT_TRUE(out->failed()) << room;
    out.reset();
    EXPECT_EQ(t.read(kList), crlf(text).substr(0, room)) << room;
  }
}

// Full buffers are written behind by one thread for every file: files written side by side,
// with a flush in between and more buffers than may wait at once, each keep their own bytes
// in their order.
TEST(TextFileStream, FilesWrittenSideBySideEachKeepTheirOrder) {
  TestContext t;
  constexpr int kFiles = 5;
  std::vector<std::unique_ptr<TextFileStream>> files;
  std::vector<std::string> written(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    std::unique_ptr<File> file;
    ASSERT_TRUE(t.fs->open("F" + std::to_string(i) + ".TXT", OpenMode::kCreate, file).ok());
    files.push_back(std::make_unique<TextFileStream>(
        std::move(file), i % 2 == 0 ? TextFileStream::Buffer::kUsual : TextFileStream::Buffer::kLarge));
  }
  const std::string text = lines_of(3000 * kKiB);
  for (std::size_t at = 0, n = 0; at < text.size(); ++n) {
    const std::size_t length = std::min<std::size_t>(text.size() - at, 1 + n * 7919 % 3000);
    const std::string_view piece = std::string_view(text).substr(at, length);
    const auto i = static_cast<int>(n % kFiles);
    files[i]->write(piece);
    written[i] += piece;
    at += length;
    if (n == 1501) {  // past a few buffers of F1
      ASSERT_TRUE(files[1]->flush().ok());
      EXPECT_EQ(t.read("F1.TXT"), crlf(written[1])) << "a flush leaves nothing on the way";
    }
  }
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(files[i]->flush().ok()) << i;
    EXPECT_EQ(t.read("F" + std::to_string(i) + ".TXT"), crlf(written[i])) << i;
  }
}

// A write that fails behind drops the buffers after it: a later one that would have gone
// through must not land behind a gap.
TEST(TextFileStream, NoBufferIsWrittenAfterOneThatFailed) {
  TestContext t;
  testing::FaultFileSystem faults(*t.fs);
  faults.fail(testing::FileOp::kWrite, kList, 2);  // the second write only
  const std::string text = lines_of(6 * TextFileStream::kBufferSize);
  std::unique_ptr<TextFileStream> out = open_list(faults);
  for (std::size_t at = 0; at < text.size(); at += kKiB) out->write(std::string_view(text).substr(at, kKiB));
  const Status s = out->flush();
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(out->failed());
  out.reset();
  EXPECT_EQ(t.read(kList), crlf(text.substr(0, TextFileStream::kBufferSize)));
}

// The program may end with buffers on their way and the stream never flushed: what was
// handed off is written before the process is gone, as it was when each buffer went out
// at once; the last, unfinished buffer is lost, as any buffer that is never flushed.
TEST(TextFileStreamDeathTest, WhatWasHandedOffIsWrittenBeforeTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start, so it finds the parent's folder in the
  // environment instead of making its own.
  constexpr const char* kFolder = "VELLOMAR_TEST_EXIT_FOLDER";
  testing::TempDir dir;
  const bool parent = std::getenv(kFolder) == nullptr;
  if (parent) ::setenv(kFolder, dir.path().c_str(), 1);
  const std::string folder = std::getenv(kFolder);
  const std::string text = lines_of(4 * TextFileStream::kBufferSize);
  EXPECT_EXIT(
      {
        std::unique_ptr<FileSystem> fs = make_posix_file_system(folder);
        std::unique_ptr<TextFileStream> out = open_list(*fs);
        out->write(text);  // three buffers handed off, the fourth held
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  if (parent) ::unsetenv(kFolder);
  EXPECT_EQ(testing::file_bytes(dir.file(kList)), crlf(text.substr(0, 3 * TextFileStream::kBufferSize)));
}

// The field, space and number writes, on a stream without a buffer and on one whose buffer
// is nearly full, so that each of them also meets the buffer's end.
TEST(TextStreamPieces, FieldsSpacesAndNumbersAsPrintfGivesThem) {
  const auto pieces = [](TextStream& out) {
    out.write_fitted("COOKING", 10);
    out.write_fitted("A_VERY_LONG_TAG_NAME_INDEED", 20);
    out.write_fitted("", 3);
    out.write_fitted("EXACT", 5);
    out.write_fitted("A LINE", 80);
    out.write_fitted("WIDER", 81);
    out.write_spaces(0);
    out.write_spaces(200);
    out.write_number(0);
    out.write_number(-32768);
    out.write_number(std::uint16_t{65535});
    out.write_number(4294967295u);
    // Each number of digits, below and at the step to the next.
    for (const int n : {1, 9, 10, 99, 100, 305, 999, 1000, 2026, 9999, 10000, -1}) {
      out.write(" ");
      out.write_number(n);
    }
  };
  const std::string expected = "COOKING   A_VERY_LONG_TAG_NAME   EXACT" + ("A LINE" + std::string(74, ' ')) +
                               ("WIDER" + std::string(76, ' ')) + std::string(200, ' ') + "0-327686553542949" +
                               "67295 1 9 10 99 100 305 999 1000 2026 9999 10000 -1";
  StringStream plain;
  pieces(plain);
  EXPECT_EQ(plain.str(), expected);
  for (std::size_t gap = 0; gap < 200; ++gap) {  // bytes left in the buffer before the pieces
    TestContext t;
    const std::string filler(TextFileStream::kBufferSize - gap, 'f');
    {
      std::unique_ptr<TextFileStream> out = open_list(*t.fs);
      out->write(filler);
      pieces(*out);
    }
    EXPECT_EQ(t.read(kList), filler + expected) << "gap " << gap;
  }
}

TEST(StringStream, KeepsEveryPiece) {
  StringStream out;
  out.write("a\n");
  out.write("");
  out.print("%d-%s", 7, "x");
  out.write(lines_of(200 * kKiB));
  EXPECT_EQ(out.str(), "a\n7-x" + lines_of(200 * kKiB));
}

}  // namespace
}  // namespace vellomar
