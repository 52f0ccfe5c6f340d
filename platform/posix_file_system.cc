// The real file system behind DOS-style paths.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <system_error>
#include <thread>

#include "platform/file_system.h"
#include "platform/path.h"

namespace vellomar {

namespace {

// The descriptor's own offset is moved only when a read or write needs it there, so a
// program that asks where it stands, or seeks to where it already is, costs no system call.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path, bool append) : fd_(fd), path_(std::move(path)), append_(append) {}
  ~PosixFile() override {
    finish_background_sync();
    ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status read(std::span<std::uint8_t> buffer, std::size_t& got) override {
    got = 0;
    while (got < buffer.size()) {
      const std::span<std::uint8_t> rest = buffer.subspan(got);
      if (position_ >= block_start_ && position_ < block_start_ + static_cast<std::int64_t>(block_length_)) {
        const auto at = static_cast<std::size_t>(position_ - block_start_);
        const std::size_t n = std::min(rest.size(), block_length_ - at);
        std::memcpy(rest.data(), block_.get() + at, n);
        got += n;
        position_ += static_cast<std::int64_t>(n);
        continue;
      }
      std::size_t n = 0;
      if (!sequential_ || rest.size() >= block_size_) {
        // The first read after a jump elsewhere takes only what is asked (a lookup wants one
        // record, not a block of its neighbours), as does a read as large as the block.
        const Status s = read_at_position(rest.data(), rest.size(), n);
        if (!s.ok()) return s;
        position_ += static_cast<std::int64_t>(n);
        got += n;
      } else {
        const Status s = fill_block(rest.size());
        if (!s.ok()) return s;
        n = block_length_;
      }
      sequential_ = true;
      if (n == 0) break;  // the end of the file
    }
    return Status();
  }

  // A sequential pass over records reads each one where the block holds it. A record the
  // block holds only in part starts the next block, so a block that is a whole number of
  // records long, filled from a record's start, holds every later record whole.
  Status read_view(std::span<std::uint8_t> scratch, std::span<const std::uint8_t>& bytes) override {
    const std::size_t n = scratch.size();
    if (!block_holds(n)) {
      if (!sequential_ || n > block_size_) return File::read_view(scratch, bytes);
      const Status s = fill_block(n);
      if (!s.ok()) return s;
    }
    const auto at = static_cast<std::size_t>(position_ - block_start_);
    const std::size_t got = std::min(n, block_length_ - at);  // fewer only at the end of the file
    bytes = {block_.get() + at, got};
    position_ += static_cast<std::int64_t>(got);
    return Status();
  }

  // A write that succeeds is copied into the block where the two overlap, so a pass that
  // rewrites records as it goes reads on from its block; a failed one drops the block, as
  // nobody knows how much of it reached the file.
  Status write(std::span<const std::uint8_t> bytes) override {
    if (append_) {
      block_length_ = 0;  // the bytes land wherever the end is
    } else if (const Status s = move_descriptor_to(position_); !s.ok()) {
      block_length_ = 0;
      return s;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        descriptor_known_ = false;
        block_length_ = 0;
        return Status::io_error(path_, errno);
      }
      done += static_cast<std::size_t>(n);
    }
    if (append_) {
      descriptor_known_ = false;
    } else {
      copy_into_block(position_, bytes);
      position_ += static_cast<std::int64_t>(done);
      descriptor_at_ = position_;
    }
    written_behind_ += done;
    if (write_behind_ > 0 && written_behind_ >= write_behind_) {
      written_behind_ = 0;
      write_behind();
    }
    return Status();
  }

  // A jump elsewhere ends a sequential pass; a move inside the block (a record read again
  // before it is rewritten) does not.
  Status seek(std::int64_t offset) override {
    if (offset < 0) return Status::io_error(path_, EINVAL);
    if (offset != position_ && !block_covers(offset)) {
      sequential_ = false;
      next_fill_ = first_fill();
    }
    position_ = offset;
    return Status();
  }

  // A file opened to append writes at its end, wherever the position was set.
  std::int64_t tell() const override { return append_ ? ::lseek(fd_, 0, SEEK_CUR) : position_; }

  Status size(std::int64_t& bytes) const override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::io_error(path_, errno);
    bytes = st.st_size;
    return Status();
  }

  // Writes go straight to the descriptor, so there is nothing of ours to push; only the
  // disk sync remains. A sync that failed in the background fails every sync after it: the
  // system tells a lost write once, and it was told to that one.
  Status flush(bool sync) override {
    if (!sync) return Status();
    finish_background_sync();
    if (background_error_ != 0) return Status::io_error(path_, background_error_);
    if (::fsync(fd_) != 0) return Status::io_error(path_, errno);
    return Status();
  }

  void set_write_behind(std::size_t bytes) override {
    write_behind_ = bytes;
    written_behind_ = 0;
  }

  Status set_read_buffer(std::size_t bytes) override {
    block_length_ = 0;
    if (bytes == 0) {
      block_.reset();
      block_size_ = 0;
      return Status();
    }
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[bytes]);
    if (block == nullptr) return Status::io_error(path_, ENOMEM);
    block_ = std::move(block);
    block_size_ = bytes;
    next_fill_ = first_fill();
    return Status();
  }

 private:
  // Starts what has been written on its way to the disk: every dirty page of the file,
  // wherever the writes went (pages already on their way are passed over), and, unless the
  // last one is still at it, a sync of the file beside the writes that follow, which also
  // empties the disk's own cache. A sync at the end then has little left to wait for. A
  // failure here is no failure of the write; the background sync's is kept for flush(true).
  void write_behind() {
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (background_sync_.joinable() && !background_done_) return;
    finish_background_sync();
    background_done_ = false;
    try {
      background_sync_ = std::thread([this] {
        if (::fdatasync(fd_) != 0 && background_error_ == 0) background_error_ = errno;
        background_done_ = true;
      });
    } catch (const std::system_error&) {
      background_done_ = true;  // no thread to be had: the sync at the end does it all
    }
  }

  void finish_background_sync() {
    if (background_sync_.joinable()) background_sync_.join();
  }

  Status move_descriptor_to(std::int64_t offset) {
    if (descriptor_known_ && descriptor_at_ == offset) return Status();
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      descriptor_known_ = false;
      return Status::io_error(path_, errno);
    }
    descriptor_known_ = true;
    descriptor_at_ = offset;
    return Status();
  }

  // After a jump the block is filled an eighth at first and twice as much at each fill that
  // follows, so a few neighbours read after a jump cost a small read and a long pass reads
  // whole blocks.
  std::size_t first_fill() const { return std::max<std::size_t>(block_size_ / 8, 1); }

  // Fills the block from the position with at least `at_least` bytes (fewer at the end).
  Status fill_block(std::size_t at_least) {
    const std::size_t size = std::min(block_size_, std::max(at_least, next_fill_));
    block_length_ = 0;
    std::size_t got = 0;
    const Status s = read_at_position(block_.get(), size, got);
    if (!s.ok()) return s;
    block_start_ = position_;
    block_length_ = got;
    next_fill_ = std::min(block_size_, 2 * size);
    return Status();
  }

  void copy_into_block(std::int64_t at, std::span<const std::uint8_t> bytes) {
    const std::int64_t block_end = block_start_ + static_cast<std::int64_t>(block_length_);
    const std::int64_t from = std::max(at, block_start_);
    const std::int64_t to = std::min(at + static_cast<std::int64_t>(bytes.size()), block_end);
    if (from >= to) return;
    std::memcpy(block_.get() + (from - block_start_), bytes.data() + (from - at), static_cast<std::size_t>(to - from));
  }

  // Whether `offset` lies in the block or at its end.
  bool block_covers(std::int64_t offset) const {
    return block_length_ > 0 && offset >= block_start_ && offset <= block_start_ + static_cast<std::int64_t>(block_length_);
  }

  // Whether the block holds the `n` bytes at the position.
  bool block_holds(std::size_t n) const {
    return position_ >= block_start_ &&
           position_ + static_cast<std::int64_t>(n) <= block_start_ + static_cast<std::int64_t>(block_length_);
  }

  // Reads at the position until `size` bytes or the end of the file (`got` 0 at the end).
  Status read_at_position(std::uint8_t* into, std::size_t size, std::size_t& got) {
    got = 0;
    // Reading at an offset leaves the descriptor where it is: a lookup between writes then
    // costs one system call, not a seek and a read.
    while (got < size) {
      const ssize_t n = ::pread(fd_, into + got, size - got, static_cast<off_t>(position_) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::io_error(path_, errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return Status();
  }

  int fd_;
  std::string path_;
  bool append_;
  std::int64_t position_ = 0;       // where the next read or write happens
  std::int64_t descriptor_at_ = 0;  // the descriptor's offset, when descriptor_known_
  bool descriptor_known_ = true;
  bool sequential_ = true;  // no seek elsewhere since the last read
  std::unique_ptr<std::uint8_t[]> block_;  // the read buffer, block_size_ bytes
  std::size_t block_size_ = 0;
  std::size_t next_fill_ = 0;     // bytes the next fill of the block asks for
  std::int64_t block_start_ = 0;  // file offset of block_[0]
  std::size_t block_length_ = 0;  // bytes of the block that hold file data
  std::size_t write_behind_ = 0;    // 0: written pages wait for the system or a sync
  std::size_t written_behind_ = 0;  // bytes written since the last start of a write-back
  std::thread background_sync_;     // joined before the next one, a flush(true) or the close
  std::atomic<bool> background_done_{true};
  int background_error_ = 0;  // errno of the first background sync that failed; read after a join
};

bool name_exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` without regard to case; the smallest in byte order
// when several differ only by case, so that the choice never depends on directory order.
bool find_ignoring_case(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (equal_ignoring_case(candidate, name) && (!any || candidate < found)) {
      found = candidate;
      any = true;
    }
  }
  ::closedir(dir);
  return any;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string strip_trailing_slashes(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// What stands where an ordinary file is expected, for the refusal; "" for an ordinary file.
const char* not_a_file(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not an ordinary file";
}

Status refuse(const std::string& path, const char* what) {
  if (std::strcmp(what, "a folder") == 0) return Status::io_error(path, EISDIR);
  return Status::invalid(path + ": " + what + " stands where a file is expected");
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return O_RDONLY;
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kCreate: return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::kAppend: return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root) : root_(strip_trailing_slashes(std::move(root))) {}

  // Only ordinary files are opened: a FIFO would block the run until a writer came, and a
  // device or folder is never one of our files. The check before the open keeps the
  // common case from blocking; O_NONBLOCK and the check of what was opened close the race
  // with a FIFO put in place between the two.
  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    const std::string host = host_path(path);
    struct stat st;
    if (::stat(host.c_str(), &st) == 0 && *not_a_file(st) != '\0') return refuse(path, not_a_file(st));
    int fd;
    do {
      fd = ::open(host.c_str(), open_flags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::io_error(path, errno);
    if (::fstat(fd, &st) != 0 || *not_a_file(st) != '\0') {
      const char* what = *not_a_file(st) != '\0' ? not_a_file(st) : "not an ordinary file";
      ::close(fd);
      return refuse(path, what);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file = std::make_unique<PosixFile>(fd, path, mode == OpenMode::kAppend);
    return Status();
  }

  bool exists(const std::string& path) const override {
    struct stat st;
    return ::stat(host_path(path).c_str(), &st) == 0;
  }

  bool is_directory(const std::string& path) const override {
    struct stat st;
    return ::stat(host_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool can_read(const std::string& path) const override {
    return ::access(host_path(path).c_str(), R_OK) == 0;
  }

  bool can_write(const std::string& path) const override {
    return ::access(host_path(path).c_str(), W_OK) == 0;
  }

  Status remove(const std::string& path) override {
    if (::unlink(host_path(path).c_str()) != 0) return Status::io_error(path, errno);
    return Status();
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(host_path(from).c_str(), host_path(to).c_str()) != 0) {
      return Status::io_error(from + " to " + to, errno);
    }
    return Status();
  }

  Status link(const std::string& existing, const std::string& new_name) override {
    if (::link(host_path(existing).c_str(), host_path(new_name).c_str()) != 0) {
      return Status::io_error(existing + " to " + new_name, errno);
    }
    return Status();
  }

  Status make_directory(const std::string& path) override {
    if (::mkdir(host_path(path).c_str(), 0777) != 0) return Status::io_error(path, errno);
    return Status();
  }

  Status find(const std::string& pattern, std::vector<DirEntry>& matches,
              bool include_directories) const override {
    matches.clear();
    const std::string folder = host_path(std::string(folder_part(pattern)));
    const std::string_view name_pattern = file_name_part(pattern);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      if (errno == ENOENT || errno == ENOTDIR) return Status();
      return Status::io_error(pattern, errno);
    }
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || !wildcard_match(name_pattern, name)) continue;
      struct stat st;
      if (::stat(join(folder, name).c_str(), &st) != 0) continue;
      const bool is_dir = S_ISDIR(st.st_mode);
      if (!(S_ISREG(st.st_mode) || (is_dir && include_directories))) continue;
      matches.push_back(DirEntry{name, is_dir, static_cast<std::int64_t>(st.st_size)});
    }
    ::closedir(dir);
    std::sort(matches.begin(), matches.end(), by_name_ignoring_case);
    return Status();
  }

  Status get_file_time(const std::string& path, FileTime& time) const override {
    struct stat st;
    if (::stat(host_path(path).c_str(), &st) != 0) return Status::io_error(path, errno);
    struct tm local;
    if (::localtime_r(&st.st_mtime, &local) == nullptr) return Status::io_error(path, EOVERFLOW);
    time = FileTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec};
    return Status();
  }

  Status set_file_time(const std::string& path, const FileTime& time) override {
    struct tm local {};
    local.tm_year = time.year - 1900;
    local.tm_mon = time.month - 1;
    local.tm_mday = time.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    local.tm_isdst = -1;  // the zone rules decide, as for any local time
    const time_t seconds = ::mktime(&local);
    if (seconds == static_cast<time_t>(-1)) return Status::invalid(path + ": no such local time");
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, host_path(path).c_str(), times, 0) != 0) {
      return Status::io_error(path, errno);
    }
    return Status();
  }

  // A drive prefix is dropped; a leading separator makes the path absolute on the host,
  // anything else lies under the root. Components that exist as spelled are kept, others
  // are looked up without regard to case; once one does not exist, the rest is new and
  // stays as spelled.
  std::string host_path(const std::string& path) const override {
    std::string_view rest = path;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      rest.remove_prefix(2);
    }
    const bool absolute = !rest.empty() && is_path_separator(rest[0]);
    std::string host = absolute ? "/" : root_;
    bool resolving = true;
    for (const std::string& part : split_path(rest)) {
      if (part.empty() || part == ".") continue;
      std::string next = join(host, part);
      if (resolving && !name_exists(next)) {
        std::string found;
        if (find_ignoring_case(host, part, found)) {
          next = join(host, found);
        } else {
          resolving = false;
        }
      }
      host = std::move(next);
    }
    return host.empty() ? "." : host;
  }

 private:
  // The names folded to lower case in byte order, then as spelled; compared a character at
  // a time, as the sort asks this for every pair it looks at.
  static bool by_name_ignoring_case(const DirEntry& a, const DirEntry& b) {
    const auto folded = [](char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); };
    const std::size_t common = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < common; ++i) {
      const unsigned char fa = folded(a.name[i]), fb = folded(b.name[i]);
      if (fa != fb) return fa < fb;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  }

  std::string root_;
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system(const std::string& root) {
  // A write past a file-size limit then fails with EFBIG, as on a full disk, and is
  // reported by its caller instead of ending the process unannounced.
  (void)::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<PosixFileSystem>(root);
}

}  // namespace vellomar
