/*
 * Reads blocks of records from the open database and puts a rewritten file in its place. A
 * rewriting pass fetches its records here, has the bytes behind the last whole one carried into
 * its work file, and then replaces the database. Replacing closes it, so it must be reopened
 * before the next read; both steps rely on ctx.db still giving its path after the close. Each read
 * seeks first and so does not depend on where the last one stopped.
 */
#include "housekeeping/database_files.h"

#include <cstring>
#include <span>
#include <vector>

#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"

namespace vellomar {

// The search stops at the field's width, so a tag that fills the field without a NUL comes back
// whole. The result points into `image` and lives no longer than it.
std::string_view stored_areatag(std::span<const std::uint8_t> image) {
  constexpr std::size_t kWidth = decltype(ECHO::areatag)::kWidth;
  const char* text = reinterpret_cast<const char*>(image.data() + kStoredAreatagOffset);
  const void* nul = std::memchr(text, '\0', kWidth);
  return {text, nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : kWidth};
}

bool read_records(Context& ctx, std::uint32_t first, std::uint32_t wanted, std::vector<std::uint8_t>& block,
                  std::uint32_t& got) {
  got = 0;
  block.resize(static_cast<std::size_t>(wanted) * kEchoSize);
  std::size_t bytes = 0;
  if (ctx.db.seek_record(first) && ctx.db.read_bytes(block, bytes) && bytes == block.size()) {
    got = wanted;
    return true;
  }
  // Starts over from `first`. If record 20 of 53 (counted from 0) fails, `got` is 20 and the block
  // keeps its full size, with only the first 20 records to be used.
  for (; got < wanted; ++got) {
    const std::span<std::uint8_t> image(block.data() + static_cast<std::size_t>(got) * kEchoSize, kEchoSize);
    if (!ctx.db.seek_record(first + got) || !ctx.db.read_bytes(image, bytes) || bytes != kEchoSize) return false;
  }
  return true;
}

bool view_records(Context& ctx, std::uint32_t first, std::uint32_t wanted, std::vector<std::uint8_t>& scratch,
                  std::span<const std::uint8_t>& records, std::uint32_t& got) {
  scratch.resize(static_cast<std::size_t>(wanted) * kEchoSize);
  if (ctx.db.seek_record(first) && ctx.db.read_view(scratch, records) && records.size() == scratch.size()) {
    got = wanted;
    return true;
  }
  const bool whole = read_records(ctx, first, wanted, scratch, got);
  records = std::span<const std::uint8_t>(scratch).first(static_cast<std::size_t>(got) * kEchoSize);
  return whole;
}

bool open_other_database(Context& ctx, const std::string& path) {
  // Never created here: a mistyped name must not leave an empty database behind.
  if (ctx.fs.is_directory(path) || !ctx.db.switch_to(ctx.fs, path).ok()) return false;
  ctx.cfg.database.assign(path);  // the database for the rest of the run; the configuration file stays
  return true;
}

Status carry_partial_record(Context& ctx, File& work, std::size_t& carried) {
  carried = 0;
  if (!ctx.db.seek_record(ctx.db.record_count())) return Status::io_error(ctx.db.path() + ": cannot position");
  std::vector<std::uint8_t> tail(kEchoSize);
  std::size_t got = 0;
  if (!ctx.db.read_bytes(tail, got)) return Status::io_error(ctx.db.path() + ": cannot read");
  carried = got;  // less than one record, since the position stands behind the last whole one
  if (got == 0) return Status();
  // Goes straight to the file, so records still in a caller's buffer must be flushed before, or
  // the tail would land in front of them.
  return work.write(std::span<const std::uint8_t>(tail.data(), got));
}

void report_partial_record(Context& ctx, std::size_t carried) {
  if (carried == 0) return;
  ctx.screen.print("\nThe last %d bytes of %s are not a whole record; they stay at its end", static_cast<int>(carried),
                   ctx.db.path().c_str());
}

Status replace_database(Context& ctx, const std::string& work, const std::string& backup) {
  ctx.db.close();
  FileSystem& fs = ctx.fs;
  const std::string path = ctx.db.path();
  if (fs.exists(backup)) {
    // Left by a run that stopped half-way; the real name held a complete file all along.
    Status s = fs.remove(backup);
    if (!s.ok()) return s;
  }
  // The copy is made only where the link fails. With no file under the real name there is nothing
  // to keep, and the rename follows at once.
  if (fs.exists(path) && !fs.link(path, backup).ok()) {
    std::string old_bytes;
    Status s = fs.read_file(path, old_bytes);
    if (s.ok()) s = fs.write_file(backup, old_bytes);
    if (!s.ok()) {
      (void)fs.remove(backup);
      return s;
    }
  }
  Status s = fs.rename(work, path);
  // The backup stays here beside the work file; the next call removes it before making its own.
  if (!s.ok()) return s;
  (void)fs.remove(backup);  // the new file is in place; a backup left over harms nothing
  return Status();
}

bool reopen_database(Context& ctx) {
  const std::string path = ctx.db.path();
  return open_database(ctx, path) == 0;
}

}  // namespace vellomar
