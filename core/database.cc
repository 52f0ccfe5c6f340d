#include "core/database.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/prompts.h"
#include "core/echo_record.h"
#include "platform/path.h"
#include "core/context.h"

namespace vellomar {
namespace {

constexpr const char* kNoEntries = "\nNo entries in selected database";
constexpr const char* kAllocating = "\nAllocating index space for %d entries in selected database";
constexpr const char* kNotThisVersion = "This is not a version %d database";
constexpr const char* kRunConverter = "You need to update files with kestrel\n";
constexpr const char* kNoReadBuffer = "\a\nFailed to set up read buffer.\n\a";
constexpr const char* kFindPrompt = "\nEnter areatag to find : ";
constexpr std::size_t kTagLength = 35;  // an areatag holds at most 35 characters

// Sequential passes read through a buffer of whole records, each record decoded where the
// buffer holds it. Fewer, larger reads cost the system less for the same bytes.
constexpr std::size_t kRecordsPerRead = 106;
constexpr std::size_t kReadBufferSize = kRecordsPerRead * kEchoSize;

constexpr std::int64_t kRecordBytes = static_cast<std::int64_t>(kEchoSize);

// Reads until `buffer` is full or the file ends; `got` is the number of bytes read.
bool read_fully(File& file, std::span<std::uint8_t> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    std::size_t n = 0;
    if (!file.read(buffer.subspan(got), n).ok()) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

// A pattern letter also matches the other case of itself; anything else must be equal.
bool same_pattern_char(char p, char t) {
  if (p == t) return true;
  if (p >= 'a' && p <= 'z') return t == p - 'a' + 'A';
  if (p >= 'A' && p <= 'Z') return t == p - 'A' + 'a';
  return false;
}

// The tag of a stored record, as the index holds it.
FixedText<36> stored_tag(std::span<const std::uint8_t> image) {
  FixedText<36> tag;
  std::memcpy(tag.raw.data(), image.data() + kStoredAreatagOffset, tag.raw.size());
  return tag;
}

}  // namespace

Status Database::open_existing(FileSystem& fs, const std::string& path, std::unique_ptr<File>& file,
                               bool& read_only) {
  read_only = false;
  Status s = fs.open(path, OpenMode::kReadWrite, file);
  if (s.ok() || !fs.exists(path) || s.code() == Status::Code::kInvalid) return s;
  // A file we may read but not write still serves every command that only reads.
  if (!fs.open(path, OpenMode::kRead, file).ok()) return s;
  read_only = true;
  read_only_reason_ = s;
  return Status();
}

Status Database::open(FileSystem& fs, const std::string& path) {
  close();
  tags.as_in_file = false;
  path_ = path;
  read_only_ = false;
  std::unique_ptr<File> file;
  bool read_only = false;
  Status s = open_existing(fs, path, file, read_only);
  if (!s.ok()) {
    // Only a missing file is created: an existing one we could not open is never truncated.
    if (fs.exists(path)) return s;
    s = fs.open(path, OpenMode::kCreate, file);
    if (!s.ok()) return s;
  }
  file_ = std::move(file);
  read_only_ = read_only;
  return Status();
}

Status Database::switch_to(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file;
  bool read_only = false;
  Status s = open_existing(fs, path, file, read_only);
  if (s.ok() && file == nullptr) s = Status::io_error(path);
  if (!s.ok()) return s;
  file_ = std::move(file);
  path_ = path;
  read_only_ = read_only;
  tags.as_in_file = false;  // the index is still the old file's
  tags.pending = 0;         // and no pass over the new one may add to it
  return Status();
}

bool Database::write_failed(Status why) {
  write_error_ = std::move(why);
  return false;
}

std::uint32_t Database::record_count() const {
  std::int64_t length = 0;
  if (!size(length).ok() || length < 0) return 0;
  return static_cast<std::uint32_t>(length / kRecordBytes);
}

Status Database::size(std::int64_t& bytes) const {
  if (!file_) return Status::invalid("no database is open");
  return file_->size(bytes);
}

Status Database::set_read_buffer(std::size_t bytes) {
  if (!file_) return Status::invalid("no database is open");
  return file_->set_read_buffer(bytes);
}

bool Database::seek_record(std::uint32_t n) {
  return file_ && file_->seek(static_cast<std::int64_t>(n) * kRecordBytes).ok();
}

bool Database::seek_position(std::int64_t byte) { return file_ && file_->seek(byte).ok(); }

bool Database::read_bytes(std::span<std::uint8_t> buffer, std::size_t& got) {
  got = 0;
  return file_ && read_fully(*file_, buffer, got);
}

bool Database::read_view(std::span<std::uint8_t> scratch, std::span<const std::uint8_t>& bytes) {
  bytes = {};
  return file_ && file_->read_view(scratch, bytes).ok();
}

bool Database::read_next(ECHO& echo) {
  if (!file_) return false;
  const std::int64_t start = file_->tell();
  std::array<std::uint8_t, kEchoSize> scratch;
  std::span<const std::uint8_t> image;
  const bool pending_one = tags.pending != 0 && start == static_cast<std::int64_t>(tags.count()) * kRecordBytes;
  if (file_->read_view(scratch, image).ok() && read_echo_record(image, echo)) {
    if (pending_one) {
      tags.add(stored_tag(image));
      --tags.pending;
    }
    return true;
  }
  // The file was there to be read in full when the index was left pending: a record of it
  // that cannot be read now is what a failed index build would have been.
  if (pending_one) tags.pending_read_failed = true;
  (void)file_->seek(start);
  return false;
}

bool Database::read(std::uint32_t n, ECHO& echo) { return seek_record(n) && read_next(echo); }

bool Database::rewrite_last(const ECHO& echo) {
  tags.as_in_file = false;
  if (!file_) return write_failed(Status::invalid("no database is open"));
  if (read_only_) {
    return write_failed(Status::io_error(read_only_reason_.message() + " (the database is open for reading only)"));
  }
  const std::int64_t behind = file_->tell();
  if (behind < kRecordBytes) return write_failed(Status::invalid(path_ + ": no record has been read"));
  const std::int64_t start = behind - kRecordBytes;
  // The stored bytes are kept, so that a write that stops part way (a full disk, a size
  // limit) can put back what it overwrote and no record is left half new.
  std::array<std::uint8_t, kEchoSize> old{};
  std::size_t got = 0;
  Status s = file_->seek(start);
  if (s.ok() && !read_fully(*file_, old, got)) s = Status::io_error(path_ + ": the record cannot be read back");
  if (s.ok()) s = file_->seek(start);
  if (s.ok()) s = file_->write(write_echo_record(echo));
  if (s.ok()) s = file_->flush();
  if (s.ok()) return true;
  if (got == kEchoSize && file_->seek(start).ok()) (void)file_->write(old);
  (void)file_->seek(behind);
  return write_failed(s);
}

bool Database::append(const ECHO& echo) {
  tags.as_in_file = false;
  if (!file_) return write_failed(Status::invalid("no database is open"));
  if (read_only_) {
    return write_failed(Status::io_error(read_only_reason_.message() + " (the database is open for reading only)"));
  }
  // Behind the last whole record: a partial record left at the end is overwritten.
  Status s = file_->seek(static_cast<std::int64_t>(record_count()) * kRecordBytes);
  if (s.ok()) s = file_->write(write_echo_record(echo));
  if (s.ok()) s = file_->flush();
  return s.ok() || write_failed(s);
}

int open_database(Context& ctx, const std::string& path) { return ctx.db.open(ctx.fs, path).ok() ? 0 : 1; }

MaybeEnd check_database_version(Context& ctx) {
  Database& db = ctx.db;
  if (ctx.switches.skip_version_check || !db.is_open()) return Done{};
  std::int64_t length = 0;
  if (!db.size(length).ok() || length == 0) return Done{};
  (void)db.seek_record(0);
  // A file too short to hold one record is judged by its first byte, the version field.
  std::array<std::uint8_t, kEchoSize> image{};
  std::size_t got = 0;
  const bool read_ok = db.read_bytes(image, got) && got > 0;
  if (got == kEchoSize) (void)read_echo_record(image, ctx.current_echo);
  if (!read_ok || static_cast<std::int8_t>(image[0]) != kRecordVersion) {
    ctx.screen.print(kNotThisVersion, kRecordVersion);
    ctx.screen.print("%s", kRunConverter);
    ctx.db.close();
    return FatalEnd(kWrongDatabaseVersionCode);
  }
  (void)db.seek_record(0);
  return Done{};
}

std::uint32_t record_count(Context& ctx) { return ctx.db.record_count(); }

void TagIndexBuilder::reserve(std::uint32_t records) { tags_.reserve(records); }

void TagIndexBuilder::add(std::span<const std::uint8_t> image) { tags_.add(stored_tag(image)); }

namespace {

enum class IndexFrom { kFile, kBuilt, kFirstPass };

// build_tag_index: the tags read from the file, taken from `built` when it counts the file's
// records, or left pending for the command's first pass.
int install_tag_index(Context& ctx, IndexFrom from, TagIndex* built) {
  free_tag_index(ctx);
  if (!ctx.db.seek_record(0)) return 1;
  const std::uint32_t count = record_count(ctx);
  if (count == 0) {
    ctx.screen.print("%s", kNoEntries);
    ctx.screen.flush();
    (void)wait_for_key(ctx.terminal);
    return 0;
  }
  ctx.screen.print(kAllocating, static_cast<int>(count));
  ctx.screen.flush();
  // The buffer stays with the file for the run, so every later pass reads in blocks too.
  if (!ctx.db.set_read_buffer(kReadBufferSize).ok()) ctx.screen.print("%s", kNoReadBuffer);
  TagIndex& tags = ctx.db.tags;
  if (from == IndexFrom::kBuilt && built->count() == count) {
    tags = std::move(*built);
  } else {
    tags.reserve(count);
    tags.pending = count;
  }
  // Left as a pass over the file leaves it: the last record loaded, the position behind it;
  // then the tags are read, unless the command's pass is to gather them.
  if (!ctx.db.read(count - 1, ctx.current_echo) ||
      (from != IndexFrom::kFirstPass && complete_tag_index(ctx) != 0)) {
    free_tag_index(ctx);  // a half-built index would name records it never read
    return 1;
  }
  tags.as_in_file = true;
  return 0;
}

}  // namespace

int build_tag_index(Context& ctx) { return install_tag_index(ctx, IndexFrom::kFile, nullptr); }

int adopt_tag_index(Context& ctx, TagIndexBuilder& built) {
  return install_tag_index(ctx, IndexFrom::kBuilt, &built.tags_);
}

int defer_tag_index(Context& ctx) { return install_tag_index(ctx, IndexFrom::kFirstPass, nullptr); }

int complete_tag_index(Context& ctx) {
  TagIndex& tags = ctx.db.tags;
  if (tags.pending == 0) return 0;
  const std::int64_t back = ctx.db.position();
  bool read = ctx.db.seek_record(tags.count());
  std::array<std::uint8_t, kEchoSize> scratch;
  while (read && tags.pending != 0) {
    std::span<const std::uint8_t> image;
    read = ctx.db.read_view(scratch, image) && image.size() == kEchoSize;
    if (read) {
      tags.add(stored_tag(image));
      --tags.pending;
    }
  }
  if (!read) tags.pending_read_failed = true;
  (void)ctx.db.seek_position(back);
  return read ? 0 : 1;
}

void free_tag_index(Context& ctx) { ctx.db.tags.clear(); }

int read_echo(Context& ctx, std::uint32_t n) { return ctx.db.read(n, ctx.current_echo) ? 0 : 1; }

int read_next_echo(Context& ctx) { return ctx.db.read_next(ctx.current_echo) ? 0 : 1; }

std::string ask_for_tag(Context& ctx) {
  ctx.screen.print("%s", kFindPrompt);
  return read_line(ctx.screen, kTagLength);
}

int find_echo(Context& ctx, std::optional<std::string_view> tag) {
  std::string typed;
  if (!tag) {
    if (!ctx.switches.menu_mode) return 1;
    typed = ask_for_tag(ctx);
    tag = typed;
  }
  if (complete_tag_index(ctx) != 0) return 1;
  const TagIndex& tags = ctx.db.tags;
  const std::size_t length = tag->size();
  for (std::uint32_t i = 0; i < tags.count(); ++i) {
    // A stored tag as long as the wanted one ends where it does: that one byte passes over
    // most of the index without measuring or comparing its tags.
    if (length < FixedText<36>::kWidth && tags.index[i].raw[length] != '\0') continue;
    if (equal_ignoring_case(*tag, tags.index[i].view())) return read_echo(ctx, i);
  }
  // A miss leaves the current echo alone and the position at the end of the records, where a
  // search through the whole file would have left it (a partial record there is ignored).
  (void)ctx.db.seek_record(ctx.db.record_count());
  return 1;
}

int rewrite_current(Context& ctx) { return ctx.db.rewrite_last(ctx.current_echo) ? 0 : 1; }

int save_work_echo(Context& ctx) {
  ctx.current_echo = ctx.work_echo;
  return rewrite_current(ctx);
}

int append_echo(Context& ctx) { return ctx.db.append(ctx.current_echo) ? 0 : 1; }

int match_tagspec(std::string_view pattern, std::string_view text) {
  // After a run of stars a mismatch starts the whole pattern again where the text stands;
  // that restart is the loop around the scan.
  for (;;) {
    std::size_t p = 0, t = 0;
    bool star_seen = false;
    bool restart = false;
    while (p < pattern.size() && !restart) {
      if (t >= text.size()) return 0;
      const char c = pattern[p];
      if (c == '?') {
        ++p;
        ++t;
      } else if (c == '*') {
        while (p < pattern.size() && pattern[p] == '*') ++p;
        if (p == pattern.size()) return 1;
        if (pattern[p] == '?') continue;
        star_seen = true;
        while (t < text.size() && text[t] != pattern[p]) ++t;  // exact case here
        if (t == text.size()) return 0;
        ++p;
        ++t;
      } else if (same_pattern_char(c, text[t])) {
        ++p;
        ++t;
      } else if (!star_seen) {
        return 0;
      } else {
        restart = true;
      }
    }
    if (!restart) {
      if (t == text.size()) return 1;
      if (!star_seen) return 0;
    }
    text = text.substr(t);
  }
}

}  // namespace vellomar
