#pragma once
// The echo database: ECHO records back to back, no header. Record n starts at n x 2481;
// a partial record at the end is ignored. The file stays open for the run, and after any
// operation that loads a record the position stands just behind it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::uint32_t count() const { return static_cast<std::uint32_t>(index.size()); }
  void clear() {
    index.clear();
    keys.clear();
    picks.clear();
  }
};

struct Database {
  std::unique_ptr<File> file;
  std::string path;
  TagIndex tags;
  bool is_open() const { return file != nullptr; }
  void close() { file.reset(); }
};

// Result 0 when open (created empty when it did not exist), 1 when it can neither be opened
// nor created.
int open_database(Context& ctx, const std::string& path);
inline constexpr int kWrongDatabaseVersionCode = 13;
// Ends the run with exit code 13 when record 0 is not version 3 (unless switched off); the
// database is then closed.
MaybeEnd check_database_version(Context& ctx);
int build_tag_index(Context& ctx);  // 0 built, 1 failure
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
int rewrite_current(Context& ctx);  // 0, or 1
int save_work_echo(Context& ctx);   // 0, or 1
int append_echo(Context& ctx);      // writes the current echo behind the last record; 0 or 1
// 0 switched (or nothing chosen), 13 when the chosen file cannot be opened; the end of the
// run when the new file is not a version 3 database or the picker runs out of memory.
OrEnd<int> change_database(Context& ctx);
int match_tagspec(std::string_view pattern, std::string_view text);  // 1 match, 0 not

}  // namespace vellomar
