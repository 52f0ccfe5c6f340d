#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file_system.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

namespace fs = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void put(const std::string& relative, std::string_view bytes) {
    const fs::path p = dir_.file(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string get(const std::string& relative) const {
    std::ifstream in(dir_.file(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool on_disk(const std::string& relative) const { return fs::exists(dir_.file(relative)); }
  std::vector<std::string> names(const std::string& pattern, bool include_directories = false) {
    std::vector<DirEntry> found;
    EXPECT_TRUE(files_->find(pattern, found, include_directories).ok()) << pattern;
    std::vector<std::string> out;
    for (const DirEntry& e : found) out.push_back(e.name);
    return out;
  }
  static std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }

  testing::TempDir dir_;
  std::unique_ptr<FileSystem> files_ = make_posix_file_system(dir_.path());
};

TEST_F(PosixFileSystemTest, ExistingNamesResolveWithoutRegardToCase) {
  put("mail/1.msg", "one");
  std::string contents;
  ASSERT_TRUE(files_->read_file("MAIL\\1.MSG", contents).ok());
  EXPECT_EQ(contents, "one");
  EXPECT_EQ(files_->host_path("MAIL\\1.MSG"), dir_.file("mail/1.msg"));
  EXPECT_EQ(files_->host_path("Mail/1.Msg"), dir_.file("mail/1.msg"));
  EXPECT_TRUE(files_->exists("mail\\1.MSG"));
  EXPECT_TRUE(files_->is_directory("MAIL\\"));
  EXPECT_FALSE(files_->is_directory("MAIL\\1.MSG"));
  EXPECT_FALSE(files_->exists("MAIL\\2.MSG"));
}

TEST_F(PosixFileSystemTest, ExactSpellingWinsOverAnotherCase) {
  put("Rules.txt", "mixed");
  put("RULES.TXT", "upper");
  std::string contents;
  ASSERT_TRUE(files_->read_file("RULES.TXT", contents).ok());
  EXPECT_EQ(contents, "upper");
  ASSERT_TRUE(files_->read_file("Rules.txt", contents).ok());
  EXPECT_EQ(contents, "mixed");
}

TEST_F(PosixFileSystemTest, NewNamesAreCreatedAsSpelled) {
  put("mail/1.msg", "");
  ASSERT_TRUE(files_->write_file("MAIL\\NEW.TXT", std::string("x")).ok());
  EXPECT_EQ(get("mail/NEW.TXT"), "x");
  ASSERT_TRUE(files_->make_directory("Out").ok());
  ASSERT_TRUE(files_->write_file("OUT\\Packet.PKT", std::string("p")).ok());
  EXPECT_EQ(get("Out/Packet.PKT"), "p");
  // A folder that does not exist stays as spelled, and so does everything below it.
  EXPECT_EQ(files_->host_path("NOPE\\1.MSG"), dir_.file("NOPE/1.MSG"));
}

TEST_F(PosixFileSystemTest, AbsolutePathsAndDrivePrefixes) {
  put("abs/f.txt", "a");
  const std::string absolute = dir_.file("ABS\\F.TXT");
  EXPECT_EQ(files_->host_path(absolute), dir_.file("abs/f.txt"));
  EXPECT_EQ(files_->host_path("C:\\" + absolute.substr(1)), dir_.file("abs/f.txt"));
  EXPECT_EQ(files_->host_path("C:ABS\\F.TXT"), dir_.file("abs/f.txt"));
  EXPECT_EQ(files_->host_path(""), dir_.path());
}

// Reads, seeks and writes mixed as the database does, with and without a read buffer, and
// with blocks smaller and larger than the reads: every read sees what is in the file,
// including what this handle just wrote inside a block it had already read.
TEST_F(PosixFileSystemTest, ReadBufferReadsWhatTheFileHolds) {
  std::string content;
  for (int i = 0; i < 1000; ++i) content += static_cast<char>('A' + i % 26);
  for (const std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
    SCOPED_TRACE(block);
    put("BUF.DAT", content);
    std::string expected = content;
    std::unique_ptr<File> file;
    ASSERT_TRUE(files_->open("BUF.DAT", OpenMode::kReadWrite, file).ok());
    ASSERT_TRUE(file->set_read_buffer(block).ok());
    const auto read_text = [&](std::size_t n) {
      std::string out(n, '\0');
      std::size_t got = 0;
      EXPECT_TRUE(file->read({reinterpret_cast<std::uint8_t*>(out.data()), n}, got).ok());
      out.resize(got);
      return out;
    };
    EXPECT_EQ(read_text(10), expected.substr(0, 10));
    EXPECT_EQ(file->tell(), 10);
    EXPECT_EQ(read_text(100), expected.substr(10, 100));
    ASSERT_TRUE(file->seek(5).ok());  // back into what was read
    EXPECT_EQ(read_text(3), expected.substr(5, 3));
    ASSERT_TRUE(file->write(bytes("xyz")).ok());  // behind the record just read, as rewrites are
    expected.replace(8, 3, "xyz");
    EXPECT_EQ(file->tell(), 11);
    ASSERT_TRUE(file->seek(0).ok());
    EXPECT_EQ(read_text(20), expected.substr(0, 20));
    ASSERT_TRUE(file->seek(990).ok());
    EXPECT_EQ(read_text(50), expected.substr(990));  // short at the end
    EXPECT_EQ(read_text(50), "");
    EXPECT_EQ(file->tell(), 1000);
    ASSERT_TRUE(file->write(bytes("END")).ok());  // appended at the position
    expected += "END";
    ASSERT_TRUE(file->seek(2000).ok());  // beyond the end: nothing to read
    EXPECT_EQ(read_text(5), "");
    EXPECT_FALSE(file->seek(-1).ok());
    ASSERT_TRUE(file->seek(0).ok());  // the whole file again, in pieces smaller than any block
    std::string pieces;
    for (std::string piece = read_text(3); !piece.empty(); piece = read_text(3)) pieces += piece;
    EXPECT_EQ(pieces, expected);
    file.reset();
    EXPECT_EQ(get("BUF.DAT"), expected);
  }
}

// A read after a jump takes only the bytes asked for; reading on from there fills a block.
// Seen from outside: bytes changed by another handle behind the first read are read as they
// are now, and bytes changed inside a block already read are not.
TEST_F(PosixFileSystemTest, ReadBufferFillsBlocksOnlyForSequentialReads) {
  put("SEQ.DAT", std::string(1000, 'a'));
  std::unique_ptr<File> file;
  ASSERT_TRUE(files_->open("SEQ.DAT", OpenMode::kRead, file).ok());
  ASSERT_TRUE(file->set_read_buffer(256).ok());
  std::uint8_t ten[10];
  std::size_t got = 0;
  ASSERT_TRUE(file->seek(500).ok());
  ASSERT_TRUE(file->read(ten, got).ok());
  put("SEQ.DAT", std::string(1000, 'b'));  // rewritten in place: same inode, new bytes
  ASSERT_TRUE(file->read(ten, got).ok());  // on from 510: a block is filled now
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ten), got), std::string(10, 'b'));
  put("SEQ.DAT", std::string(1000, 'c'));
  ASSERT_TRUE(file->read(ten, got).ok());  // still inside that block
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ten), got), std::string(10, 'b'));
}

// Writing behind changes when bytes reach the disk, never which: writes that go back over
// earlier ones, syncs in between and a close while a background sync may still run all
// leave the file as plain writes would.
TEST_F(PosixFileSystemTest, WriteBehindWritesTheSameBytes) {
  struct Case {
    OpenMode mode;
    std::size_t every;
    bool sync_at_the_end;
  };
  const Case cases[] = {{OpenMode::kCreate, 1, true},     {OpenMode::kCreate, 4096, false},
                        {OpenMode::kCreate, 1 << 20, true}, {OpenMode::kAppend, 1, false},
                        {OpenMode::kAppend, 3000, true},   {OpenMode::kCreate, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << ", every " << c.every);
    put("BEHIND.DAT", "old");
    std::string expected = c.mode == OpenMode::kAppend ? "old" : "";
    std::unique_ptr<File> file;
    ASSERT_TRUE(files_->open("BEHIND.DAT", c.mode, file).ok());
    file->set_write_behind(c.every);
    for (int i = 0; i < 300; ++i) {
      const std::string chunk(static_cast<std::size_t>(1 + i * 37 % 700), static_cast<char>('a' + i % 26));
      if (c.mode == OpenMode::kCreate && i % 50 == 49) {
        // Back over bytes written before, maybe already on their way to the disk.
        ASSERT_TRUE(file->seek(static_cast<std::int64_t>(expected.size() / 3)).ok());
        ASSERT_TRUE(file->write(bytes(chunk)).ok());
        expected.replace(expected.size() / 3, std::min(chunk.size(), expected.size() - expected.size() / 3), chunk);
        ASSERT_TRUE(file->seek(static_cast<std::int64_t>(expected.size())).ok());
        continue;
      }
      ASSERT_TRUE(file->write(bytes(chunk)).ok());
      expected += chunk;
      if (i == 150) {
        ASSERT_TRUE(file->flush(true).ok());
      }
    }
    if (c.sync_at_the_end) {
      ASSERT_TRUE(file->flush(true).ok());
    }
    file.reset();
    EXPECT_EQ(get("BEHIND.DAT"), expected);
  }
}


// Records of 10 bytes read in turn as views, ending in a partial record of 4: with no block,
// blocks smaller than a record, blocks that end inside a record and blocks of whole records.
// Each view holds exactly the record's bytes, the partial one gives what there is and then
// the end gives nothing. A block of at least a record serves every view of the scan from
// itself (the scratch stays unused); without one, every view is read into the scratch.
TEST_F(PosixFileSystemTest, ReadViewsGiveEachRecordAcrossBlockEdges) {
  constexpr std::size_t kRecord = 10;
  std::string content;
  for (int i = 0; i < 94; ++i) content += static_cast<char>('A' + i % 26);
  put("REC.DAT", content);
  for (const std::size_t block : {std::size_t{0}, std::size_t{7}, std::size_t{10}, std::size_t{25}, std::size_t{30},
                                  std::size_t{4096}}) {
    SCOPED_TRACE(block);
    std::unique_ptr<File> file;
    ASSERT_TRUE(files_->open("REC.DAT", OpenMode::kRead, file).ok());
    ASSERT_TRUE(file->set_read_buffer(block).ok());
    std::array<std::uint8_t, kRecord> scratch{};
    std::span<const std::uint8_t> view;
    for (std::size_t at = 0; at <= content.size(); at += kRecord) {
      ASSERT_TRUE(file->read_view(scratch, view).ok()) << at;
      const std::string want = content.substr(at, kRecord);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), want) << at;
      EXPECT_EQ(file->tell(), static_cast<std::int64_t>(at + want.size()));
      if (!view.empty()) {
        EXPECT_EQ(view.data() == scratch.data(), block < kRecord) << at;
      }
    }
    ASSERT_TRUE(file->read_view(scratch, view).ok());
    EXPECT_TRUE(view.empty()) << "nothing behind the end";
  }
}

// A view after a jump reads only its own bytes, into the scratch, as a lookup of one record
// should. Reading on from there fills the block, an eighth of it at first and twice as much
// each time after, which shows in which bytes rewritten by another handle are read as they
// are now. A write of our own goes into the block as well as the file; a failed write drops
// the block.
TEST_F(PosixFileSystemTest, ReadViewsAfterJumpsAndWrites) {
  put("JMP.DAT", std::string(200, 'a'));
  std::unique_ptr<File> file;
  ASSERT_TRUE(files_->open("JMP.DAT", OpenMode::kReadWrite, file).ok());
  ASSERT_TRUE(file->set_read_buffer(80).ok());
  std::array<std::uint8_t, 10> scratch{};
  std::span<const std::uint8_t> view;
  const auto next = [&] {
    EXPECT_TRUE(file->read_view(scratch, view).ok());
    return std::string(reinterpret_cast<const char*>(view.data()), view.size());
  };
  ASSERT_TRUE(file->seek(50).ok());
  EXPECT_EQ(next(), std::string(10, 'a'));
  EXPECT_EQ(view.data(), scratch.data()) << "a lookup does not read a block";
  put("JMP.DAT", std::string(200, 'b'));  // rewritten in place: same inode, new bytes
  EXPECT_EQ(next(), std::string(10, 'b'));  // 60..69 filled: an eighth of 80
  EXPECT_NE(view.data(), scratch.data());
  put("JMP.DAT", std::string(200, 'c'));
  EXPECT_EQ(next(), std::string(10, 'c'));  // 70..89
  put("JMP.DAT", std::string(200, 'd'));
  EXPECT_EQ(next(), std::string(10, 'c'));
  EXPECT_EQ(next(), std::string(10, 'd'));  // 90..129
  put("JMP.DAT", std::string(200, 'e'));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), std::string(10, 'd'));

  ASSERT_TRUE(file->seek(100).ok());
  ASSERT_TRUE(file->write(bytes("0123456789")).ok());
  EXPECT_EQ(file->tell(), 110);
  ASSERT_TRUE(file->seek(100).ok());
  EXPECT_EQ(next(), "0123456789");
  EXPECT_EQ(next(), std::string(10, 'd')) << "still the block";
  EXPECT_EQ(next(), std::string(10, 'd'));
  EXPECT_EQ(next(), std::string(10, 'e'));  // 130..199: the rest of the file
  file.reset();
  EXPECT_EQ(get("JMP.DAT"), std::string(100, 'e') + "0123456789" + std::string(90, 'e'));

  ASSERT_TRUE(files_->open("JMP.DAT", OpenMode::kRead, file).ok());
  ASSERT_TRUE(file->set_read_buffer(80).ok());
  EXPECT_EQ(next(), std::string(10, 'e'));  // the block holds 0..9 now
  put("JMP.DAT", std::string(200, 'f'));
  EXPECT_FALSE(file->write(bytes("x")).ok()) << "opened for reading";
  ASSERT_TRUE(file->seek(0).ok());
  EXPECT_EQ(next(), std::string(10, 'f')) << "the block was dropped";
}

TEST_F(PosixFileSystemTest, OpenModes) {
  std::unique_ptr<File> file;
  EXPECT_TRUE(files_->open("MISSING.DAT", OpenMode::kRead, file).is_not_found());
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(files_->open("MISSING.DAT", OpenMode::kReadWrite, file).ok());
  EXPECT_FALSE(on_disk("MISSING.DAT"));

  ASSERT_TRUE(files_->open("DB.DAT", OpenMode::kCreate, file).ok());
  ASSERT_TRUE(file->write(bytes("abcdef")).ok());
  ASSERT_TRUE(file->seek(2).ok());
  ASSERT_TRUE(file->write(bytes("XY")).ok());
  EXPECT_EQ(file->tell(), 4);
  std::int64_t size = 0;
  ASSERT_TRUE(file->size(size).ok());
  EXPECT_EQ(size, 6);
  ASSERT_TRUE(file->flush().ok());
  file.reset();
  EXPECT_EQ(get("DB.DAT"), "abXYef");

  ASSERT_TRUE(files_->open("db.dat", OpenMode::kReadWrite, file).ok());  // not truncated
  std::uint8_t buffer[10];
  std::size_t got = 0;
  ASSERT_TRUE(file->seek(4).ok());
  ASSERT_TRUE(file->read(buffer, got).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "ef");
  ASSERT_TRUE(file->read(buffer, got).ok());
  EXPECT_EQ(got, 0u);  // the end
  ASSERT_TRUE(file->seek(0).ok());
  ASSERT_TRUE(file->write(bytes("Q")).ok());
  file.reset();
  EXPECT_EQ(get("DB.DAT"), "QbXYef");

  ASSERT_TRUE(files_->open("DB.DAT", OpenMode::kAppend, file).ok());
  ASSERT_TRUE(file->seek(0).ok());
  ASSERT_TRUE(file->write(bytes("++")).ok());  // still at the end
  file.reset();
  EXPECT_EQ(get("DB.DAT"), "QbXYef++");

  ASSERT_TRUE(files_->open("LOG.TXT", OpenMode::kAppend, file).ok());  // created
  file.reset();
  EXPECT_TRUE(on_disk("LOG.TXT"));

  ASSERT_TRUE(files_->open("Db.Dat", OpenMode::kCreate, file).ok());  // truncates the existing file
  file.reset();
  EXPECT_EQ(get("DB.DAT"), "");
  EXPECT_FALSE(on_disk("Db.Dat"));
}

TEST_F(PosixFileSystemTest, AFolderIsNotAFile) {
  put("sub/x", "");
  std::unique_ptr<File> file;
  EXPECT_FALSE(files_->open("SUB", OpenMode::kRead, file).ok());
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(files_->remove("SUB").ok());
  EXPECT_TRUE(on_disk("sub"));
}

TEST_F(PosixFileSystemTest, FindMatchesWildcardsOverOrdinaryFilesSortedByName) {
  put("mail/2.msg", "22");
  put("mail/10.MSG", "");
  put("mail/1.msg", "");
  put("mail/notes.txt", "");
  put("mail/old.msg/inner", "");  // a folder whose name matches
  EXPECT_EQ(names("MAIL\\*.MSG"), (std::vector<std::string>{"1.msg", "10.MSG", "2.msg"}));
  EXPECT_EQ(names("mail/?.MSG"), (std::vector<std::string>{"1.msg", "2.msg"}));
  EXPECT_EQ(names("MAIL\\*.MSG", true),
            (std::vector<std::string>{"1.msg", "10.MSG", "2.msg", "old.msg"}));
  EXPECT_EQ(names("MAIL\\*.*").size(), 4u);
  EXPECT_TRUE(names("MAIL\\*.ECO").empty());
  EXPECT_TRUE(names("NOWHERE\\*.MSG").empty());

  std::vector<DirEntry> found;
  ASSERT_TRUE(files_->find("MAIL\\2.MSG", found).ok());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "2.msg");
  EXPECT_EQ(found[0].size, 2);
  EXPECT_FALSE(found[0].is_directory);
}

// Names in lower case compared byte by byte, a shorter name before a longer one it starts,
// and names that differ only in case as spelled: "_" (between the capitals and the small
// letters) comes before every letter.
TEST_F(PosixFileSystemTest, FindSortsNamesIgnoringCaseThenAsSpelled) {
  for (const char* name : {"b.txt", "ab.txt", "a.txt", "A.txt", "a", "_.txt"}) put(std::string("sort/") + name, "");
  EXPECT_EQ(names("SORT\\*"), (std::vector<std::string>{"_.txt", "a", "A.txt", "a.txt", "ab.txt", "b.txt"}));
}

TEST_F(PosixFileSystemTest, FindInTheRootFolder) {
  put("A.FMT", "");
  put("b.fmt", "");
  put("c.txt", "");
  EXPECT_EQ(names("*.FMT"), (std::vector<std::string>{"A.FMT", "b.fmt"}));
}

TEST_F(PosixFileSystemTest, FileTimeIsSetAndReadInLocalTime) {
  put("f.txt", "");
  const FileTime when{2003, 7, 14, 9, 8, 6};
  ASSERT_TRUE(files_->set_file_time("F.TXT", when).ok());
  FileTime read_back;
  ASSERT_TRUE(files_->get_file_time("f.TXT", read_back).ok());
  EXPECT_EQ(read_back.year, 2003);
  EXPECT_EQ(read_back.month, 7);
  EXPECT_EQ(read_back.day, 14);
  EXPECT_EQ(read_back.hour, 9);
  EXPECT_EQ(read_back.minute, 8);
  EXPECT_EQ(read_back.second, 6);
  EXPECT_TRUE(files_->get_file_time("MISSING", read_back).is_not_found());
  EXPECT_FALSE(files_->set_file_time("MISSING", when).ok());
}

TEST_F(PosixFileSystemTest, RenameRemoveLinkAndMakeDirectory) {
  put("old.txt", "data");
  put("target.txt", "gone");
  ASSERT_TRUE(files_->rename("OLD.TXT", "TARGET.TXT").ok());  // replaces target.txt
  EXPECT_FALSE(on_disk("old.txt"));
  EXPECT_EQ(get("target.txt"), "data");
  EXPECT_FALSE(on_disk("TARGET.TXT"));

  ASSERT_TRUE(files_->link("target.txt", "Copy.TXT").ok());
  EXPECT_EQ(get("Copy.TXT"), "data");
  EXPECT_FALSE(files_->link("target.txt", "copy.txt").ok());  // exists already, in another case

  ASSERT_TRUE(files_->remove("TARGET.TXT").ok());
  EXPECT_FALSE(on_disk("target.txt"));
  EXPECT_TRUE(files_->remove("TARGET.TXT").is_not_found());
  EXPECT_FALSE(files_->rename("TARGET.TXT", "X").ok());

  ASSERT_TRUE(files_->make_directory("Rules").ok());
  EXPECT_TRUE(fs::is_directory(dir_.file("Rules")));
  EXPECT_FALSE(files_->make_directory("RULES").ok());
}

TEST_F(PosixFileSystemTest, AccessTests) {
  put("r.txt", "");
  EXPECT_TRUE(files_->can_read("R.TXT"));
  EXPECT_TRUE(files_->can_write("R.TXT"));
  EXPECT_FALSE(files_->can_read("NONE.TXT"));
  EXPECT_FALSE(files_->can_write("NONE.TXT"));
  fs::permissions(dir_.file("r.txt"), fs::perms::owner_read);
  if (::geteuid() != 0) {  // root may write anything
    EXPECT_FALSE(files_->can_write("R.TXT"));
  }
}

TEST_F(PosixFileSystemTest, WholeFilesRoundTripAllByteValues) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all += std::string(200000, 'z');  // more than one read buffer
  ASSERT_TRUE(files_->write_file("BIN.DAT", all).ok());
  std::string back;
  ASSERT_TRUE(files_->read_file("bin.dat", back).ok());
  EXPECT_EQ(back, all);
  EXPECT_TRUE(files_->read_file("NONE", back).is_not_found());
  EXPECT_TRUE(back.empty());
}

TEST(PosixFileSystemCurrentFolder, EmptyRootMeansRelativeToTheCurrentFolder) {
  const auto files = make_posix_file_system();
  EXPECT_EQ(files->host_path("\\tmp"), "/tmp");
  EXPECT_EQ(files->host_path(""), ".");
  EXPECT_EQ(files->host_path("NO_SUCH_DIR_HERE\\X"), "NO_SUCH_DIR_HERE/X");
}

}  // namespace
}  // namespace vellomar
