#pragma once
// Files and folders as the program sees them. Paths are DOS style ("MAIL\1.MSG"); both
// "\" and "/" separate components. The implementation maps a path at the operating-system
// boundary: separators become "/", and each component of an existing path that does not
// exist as spelled is looked up without regard to letter case. New names are created as
// spelled.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace vellomar {

// An open file with a position. All calls report failures; none throws.
class File {
 public:
  virtual ~File() = default;
  // Reads up to buffer.size() bytes at the position; `got` is what was read (0 at the end).
  virtual Status read(std::span<std::uint8_t> buffer, std::size_t& got) = 0;
  // Writes all bytes at the position (at the end for a file opened to append).
  virtual Status write(std::span<const std::uint8_t> bytes) = 0;
  virtual Status seek(std::int64_t offset) = 0;  // absolute, from the start
  virtual std::int64_t tell() const = 0;
  virtual Status size(std::int64_t& bytes) const = 0;
  // Pushes written bytes to the operating system (and to disk when `sync`).
  virtual Status flush(bool sync = false) = 0;
  // Reads from now on go through a buffer of `bytes` (0: none), filled a block at a time
  // while reads follow each other; what this file writes goes into the block as well, so
  // the file reads the same as without it. A file that cannot buffer keeps reading
  // directly, which is just as correct, hence the default. Fails when the memory cannot be
  // had.
  virtual Status set_read_buffer(std::size_t bytes) {
    (void)bytes;
    return Status();
  }
  // From now on, every `bytes` written (0: never) start on their way to the disk, and a
  // sync of the file runs beside the writes, so that a flush(true) at the end of a large
  // file finds little left to wait for instead of all of it. Only when the bytes reach the
  // disk changes, not what is written: a file that cannot do it writes the same, hence the
  // default. A failure of the disk shows at the flush(true).
  virtual void set_write_behind(std::size_t bytes) { (void)bytes; }
  // Reads scratch.size() bytes at the position (fewer only at the end of the file), as
  // read() repeated until then, and gives where they are: in the read buffer when it holds
  // them all, which saves copying them out, else in `scratch`. The view is valid until the
  // next call on the file. A failed read leaves the position where the bytes read so far end.
  virtual Status read_view(std::span<std::uint8_t> scratch, std::span<const std::uint8_t>& bytes);
};

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write, not truncated
  kCreate,     // created or truncated, read and write ("wb")
  kAppend,     // created when missing, writes go to the end
};

struct FileTime {  // local civil time of a file's modification
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct DirEntry {
  std::string name;  // name on disk, no folder
  bool is_directory = false;
  std::int64_t size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // On failure `file` is left empty and the status names the path.
  virtual Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) = 0;
  virtual bool exists(const std::string& path) const = 0;  // a file or a folder
  virtual bool is_directory(const std::string& path) const = 0;
  virtual bool can_read(const std::string& path) const = 0;
  virtual bool can_write(const std::string& path) const = 0;
  virtual Status remove(const std::string& path) = 0;  // a file
  virtual Status rename(const std::string& from, const std::string& to) = 0;  // replaces `to`
  virtual Status link(const std::string& existing, const std::string& new_name) = 0;  // hard link
  virtual Status make_directory(const std::string& path) = 0;
  // Every entry of the pattern's folder whose name matches the pattern's last component
  // ("*" and "?", letter case ignored), sorted by name. Ordinary files only unless
  // `include_directories`. A folder that does not exist gives an empty list.
  virtual Status find(const std::string& pattern, std::vector<DirEntry>& matches,
                      bool include_directories = false) const = 0;
  virtual Status get_file_time(const std::string& path, FileTime& time) const = 0;
  virtual Status set_file_time(const std::string& path, const FileTime& time) = 0;
  // The host path that `path` maps to (for messages and child processes).
  virtual std::string host_path(const std::string& path) const = 0;

  // Whole-file helpers built on open().
  Status read_file(const std::string& path, std::string& contents);
  Status write_file(const std::string& path, std::span<const std::uint8_t> bytes);  // flushed and synced
  Status write_file(const std::string& path, const std::string& bytes);
};

// Passes every call on to another file system; a test double overrides the one call it breaks.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    return target_.open(path, mode, file);
  }
  bool exists(const std::string& path) const override { return target_.exists(path); }
  bool is_directory(const std::string& path) const override { return target_.is_directory(path); }
  bool can_read(const std::string& path) const override { return target_.can_read(path); }
  bool can_write(const std::string& path) const override { return target_.can_write(path); }
  Status remove(const std::string& path) override { return target_.remove(path); }
  Status rename(const std::string& from, const std::string& to) override { return target_.rename(from, to); }
  Status link(const std::string& existing, const std::string& new_name) override {
    return target_.link(existing, new_name);
  }
  Status make_directory(const std::string& path) override { return target_.make_directory(path); }
  Status find(const std::string& pattern, std::vector<DirEntry>& matches,
              bool include_directories = false) const override {
    return target_.find(pattern, matches, include_directories);
  }
  Status get_file_time(const std::string& path, FileTime& time) const override {
    return target_.get_file_time(path, time);
  }
  Status set_file_time(const std::string& path, const FileTime& time) override {
    return target_.set_file_time(path, time);
  }
  std::string host_path(const std::string& path) const override { return target_.host_path(path); }

 private:
  FileSystem& target_;
};

// The real file system. Relative paths are resolved under `root` ("" = the current folder),
// so tests can each work in a folder of their own without changing directory.
std::unique_ptr<FileSystem> make_posix_file_system(const std::string& root = "");

// Replaces `path` so that the real name always holds a complete file: the bytes go to a
// temporary file first (written, flushed, synced), then a rename puts it in place.
// When `backup` is not empty, the old file is kept under that name (a hard link, or a copy
// where links are not possible) before the rename.
Status replace_file(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> bytes,
                    const std::string& backup = "");

}  // namespace vellomar
