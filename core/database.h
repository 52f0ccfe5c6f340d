#pragma once
// The echo database: ECHO records back to back, no header. Record n starts at n x 2481;
// a partial record at the end is ignored. The file stays open for the run, and after any
// operation that loads a record the position stands just behind it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/echo_record.h"
#include "core/fixed_text.h"
#include "platform/fatal_end.h"
#include "platform/file_system.h"

namespace vellomar {

struct Context;

// Built when the database is opened; one element per record, in file order. The count is
// 32 bits wide, so a database may hold more than 65,535 records (the file format has no count).
struct TagIndex {
  std::vector<FixedText<36>> index;  // a copy of each record's areatag
  std::string keys;                  // each tag's first character
  std::vector<std::uint8_t> picks;   // marks of the tagging browser: 0, 1 or 2
  // Whether the index is known to hold every record's tag as the file has it: set when it is
  // built, cleared by any write to the file, which may change a tag or add one.
  bool as_in_file = false;
  // Records whose tags are still to be added, in file order behind the last one held. A
  // command that reads every record in turn anyway (a list, a publication) may be left to
  // gather them as it reads, so the file is read once; complete_tag_index reads the rest
  // when a tag is wanted before that.
  std::uint32_t pending = 0;
  // A pending record could not be read: the index that start-up left to the command
  // could not be built.
  bool pending_read_failed = false;
  std::uint32_t count() const { return static_cast<std::uint32_t>(index.size()); }
  void reserve(std::uint32_t records) {
    index.reserve(records);
    keys.reserve(records);
    picks.reserve(records);
  }
  void add(const FixedText<36>& tag) {
    index.push_back(tag);
    keys.push_back(tag.first());
    picks.push_back(0);
  }
  void clear() {
    index.clear();
    keys.clear();
    picks.clear();
    as_in_file = false;
    pending = 0;
    pending_read_failed = false;
  }
};

// The tag index of a new database file, put together from its records as a pass writes them
// in file order: once the file takes the database's name, its index need not be read back.
class TagIndexBuilder {
 public:
  // Room for `records` (more may still be added).
  void reserve(std::uint32_t records);
  // The next record of the file, as stored.
  void add(std::span<const std::uint8_t> image);
  std::uint32_t count() const { return tags_.count(); }

 private:
  friend int adopt_tag_index(Context& ctx, TagIndexBuilder& built);
  TagIndex tags_;
};

// The open echo database file. Only its own operations touch the file: the position after
// each is stated, so a sequential scan (read_next) can follow a find or a read.
class Database {
 public:
  // Opens `path` read-write, creating it empty when it does not exist (an existing file that
  // does not open is never truncated). An existing file that may only be read is opened for
  // reading: every command that only reads works, and a write fails saying why.
  // On failure no database is open.
  Status open(FileSystem& fs, const std::string& path);
  // Opens `path`, which must exist, read-write (or for reading only, as open does); only then the present file is closed, so a
  // failure leaves the present database open and usable. The tag index is not rebuilt.
  Status switch_to(FileSystem& fs, const std::string& path);
  void close() { file_.reset(); }
  bool is_open() const { return file_ != nullptr; }
  bool read_only() const { return read_only_; }
  // Why the last rewrite or append failed: the file and the system's reason.
  const Status& write_error() const { return write_error_; }
  const std::string& path() const { return path_; }

  // Records in the file (length / 2481); 0 when closed or the length is unknown.
  std::uint32_t record_count() const;
  // The byte position (for checks); -1 when closed.
  std::int64_t position() const { return file_ ? file_->tell() : -1; }
  // Positions at record n (n = record_count() is behind the last whole record).
  bool seek_record(std::uint32_t n);
  // Back to a byte position taken from position().
  bool seek_position(std::int64_t byte);
  // Up to buffer.size() bytes from the position; `got` the bytes read. False on a read error.
  bool read_bytes(std::span<std::uint8_t> buffer, std::size_t& got);
  // scratch.size() bytes from the position (fewer only at the end), where the read buffer
  // holds them or else in `scratch`; valid until the next operation. False on a read error.
  bool read_view(std::span<std::uint8_t> scratch, std::span<const std::uint8_t>& bytes);
  // The record at the position into `echo`, the position then behind it. A short or failed
  // read leaves `echo` and the position as they were (a partial record is never loaded).
  // The next pending record of the tag index adds its tag.
  bool read_next(ECHO& echo);
  // Record n into `echo`, the position behind it.
  bool read(std::uint32_t n, ECHO& echo);
  // `echo` over the record just read (the one ending at the position), flushed.
  bool rewrite_last(const ECHO& echo);
  // `echo` behind the last whole record (over a partial one), flushed.
  bool append(const ECHO& echo);
  Status size(std::int64_t& bytes) const;
  // Reads ahead `bytes` at a time for sequential passes; a jump reads only what it asks for.
  Status set_read_buffer(std::size_t bytes);

  TagIndex tags;

 private:
  bool write_failed(Status why);
  Status open_existing(FileSystem& fs, const std::string& path, std::unique_ptr<File>& file, bool& read_only);

  std::unique_ptr<File> file_;
  std::string path_;
  bool read_only_ = false;
  Status write_error_;
  Status read_only_reason_;
};

// Result 0 when open (created empty when it did not exist), 1 when it can neither be opened
// nor created.
int open_database(Context& ctx, const std::string& path);
inline constexpr int kWrongDatabaseVersionCode = 13;
// Ends the run with exit code 13 when record 0 is not version 3 (unless switched off); the
// database is then closed.
MaybeEnd check_database_version(Context& ctx);
int build_tag_index(Context& ctx);  // 0 built, 1 failure
// As build_tag_index, but for a command that reads every record in turn from the first: the
// same messages, the last record loaded and the position behind it, every record's tag left
// pending, to be gathered by that pass (one read of the file instead of two).
int defer_tag_index(Context& ctx);
// Reads the tags still pending (the position and the current echo stay as they are); every
// look at the index goes through here first. 0, or 1 when a record could not be read.
int complete_tag_index(Context& ctx);
// As build_tag_index (the same messages, the last record loaded and the position behind it),
// the tags taken from `built` instead of the file. When `built` does not count the records
// the file holds, they are read from the file after all.
int adopt_tag_index(Context& ctx, TagIndexBuilder& built);
void free_tag_index(Context& ctx);
// Records in the file (length / 2481).
std::uint32_t record_count(Context& ctx);
// Without a tag: prompts only in menu mode, else not found. 0 found (current echo loaded), 1 not
// (the current echo unchanged, the position behind the last whole record).
int find_echo(Context& ctx, std::optional<std::string_view> tag);
// "\nEnter areatag to find : " and the tag typed (at most 35 characters).
std::string ask_for_tag(Context& ctx);
int read_echo(Context& ctx, std::uint32_t n);  // 0, or 1 when the position or read fails
// Reads the record at the position into the current echo (a sequential scan). 0, 1 at the end
// or on a failure.
int read_next_echo(Context& ctx);
int rewrite_current(Context& ctx);  // 0, or 1 (ctx.db.write_error() says why)
int save_work_echo(Context& ctx);   // 0, or 1
int append_echo(Context& ctx);      // writes the current echo behind the last record; 0 or 1
// 0 switched (or nothing chosen), 13 when the chosen file cannot be opened; the end of the
// run when the new file is not a version 3 database or the picker runs out of memory.
OrEnd<int> change_database(Context& ctx);
int match_tagspec(std::string_view pattern, std::string_view text);  // 1 match, 0 not

}  // namespace vellomar
