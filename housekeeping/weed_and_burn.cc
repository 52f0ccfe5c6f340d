#include "housekeeping/weed_and_burn.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/progress_counter.h"
#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/history.h"
#include "core/record_file_writer.h"
#include "core/updates.h"
#include "housekeeping/database_files.h"
#include "platform/path.h"

namespace vellomar {
namespace {

// The database under its real name is untouched; only the work file is incomplete.
int report_unwritten_work(Context& ctx) {
  ctx.screen.print_error("\nCan't write %s; %s is unchanged\n", kPackWorkFile, ctx.db.path().c_str());
  return 1;
}

// The history entries of a pass over the database through one open file. An entry that
// cannot be written is said once for the pass: the appender tries the file again at the next
// entry, so a full disk or a file the keeper may only read would be said at every echo. The
// pass goes on, since its records are right, and ends as a failure, since its history is not.
// The counter stops at the failure: behind its line it would read as a count of failures.
class PassHistory {
 public:
  PassHistory(Context& ctx, ProgressCounter& progress) : ctx_(ctx), progress_(progress), appender_(ctx.fs) {}

  void append(const date& when, std::string_view areatag, std::string_view action, std::string_view who) {
    const Status written = appender_.append(when, areatag, action, who);
    if (written.ok() || lost_) return;
    lost_ = true;
    progress_.finish();
    report_history_failure(ctx_, written);
  }
  // An entry of the pass is missing from the history.
  bool lost() const { return lost_; }

 private:
  Context& ctx_;
  ProgressCounter& progress_;
  HistoryAppender appender_;
  bool lost_ = false;
};

// Whether the weed marks the stored record: not deleted yet, and its last update (the year
// normalized) longer ago than the purge period, the age taken in 16 bits as it always was.
bool is_outdated(std::span<const std::uint8_t> image, const date& now, std::uint16_t purge_period) {
  if (static_cast<std::int8_t>(image[kStoredActiveStatusOffset]) == kStatusDeleted) return false;
  date update;
  (void)read_date(image.subspan(kStoredUpdateOffset, kDateSize), update);
  update.da_year = static_cast<std::int16_t>(normalize_year(update.da_year));
  return static_cast<std::uint16_t>(age_in_days(now, update)) > purge_period;
}

// The current echo as a pass reading one record at a time leaves it behind a record it did
// not write: decoded, with its year normalized unless the record is deleted.
void load_unwritten(Context& ctx, std::span<const std::uint8_t> image) {
  ECHO& e = ctx.current_echo;
  (void)read_echo_record(image, e);
  if (e.ActiveStatus != kStatusDeleted) e.update.da_year = static_cast<std::int16_t>(normalize_year(e.update.da_year));
}

}  // namespace

int weed_outdated(Context& ctx) {
  log_activity(ctx, "Weeding out old echoes");
  ctx.screen.print("\nWeeding out old echoes");
  const date now = today(ctx);
  const std::uint32_t count = record_count(ctx);
  ProgressCounter progress(ctx.terminal, ctx.clock, count);
  PassHistory history(ctx, progress);  // opened once for the pass, not once per weeded echo
  // The records are read a block at a time and only the weeded ones decoded; each of those
  // is still written back on its own, as soon as it is weeded.
  std::vector<std::uint8_t> block;
  for (std::uint32_t first = 0; first < count;) {
    std::uint32_t got = 0;
    const bool whole = read_records(ctx, first, std::min(count - first, kRecordsPerBlock), block, got);
    bool last_written = false;
    for (std::uint32_t r = 0; r < got; ++r) {
      progress.update(first + r);
      const std::span<const std::uint8_t> image =
          std::span<const std::uint8_t>(block).subspan(static_cast<std::size_t>(r) * kEchoSize, kEchoSize);
      last_written = is_outdated(image, now, ctx.cfg.PurgePeriod);
      if (!last_written) continue;  // not written: the normalized year stays unwritten too
      load_unwritten(ctx, image);
      ECHO& e = ctx.current_echo;
      e.ActiveStatus = kStatusDeleted;
      e.deletion = now;
      if (!ctx.db.seek_record(first + r + 1) || rewrite_current(ctx) != 0) {
        // Told, not silent: the record stays as it was and the keeper should know the weed stopped.
        ctx.screen.print_error("\nCan't write echo %s back to %s\n", e.areatag.str().c_str(), ctx.db.path().c_str());
        return 1;
      }
      log_activity(ctx, "Weeded echo %s", e.areatag.str().c_str());
      history.append(today(ctx), e.areatag.view(), "deleted", "Vellomar");
    }
    if (got > 0 && !last_written) {
      load_unwritten(ctx, std::span<const std::uint8_t>(block).subspan(static_cast<std::size_t>(got - 1) * kEchoSize, kEchoSize));
    }
    if (!whole) {
      progress.update(first + got);
      return 1;
    }
    first += got;
  }
  return history.lost() ? 1 : 0;
}

namespace {

// PACK's pass over the records: the kept ones into `packed`, the deleted ones burned. A kept
// record's bytes go over unchanged (decoding and encoding it again would give the same
// bytes), a run of them in one piece; only a deleted record is decoded, into the current echo.
// The current echo is left holding the last record read, as a pass reading one at a time
// leaves it. 0, or 1 on a failure (told when it is the work file's). `history_lost` tells
// whether a history entry of the pass could not be written (said once, when it happened).
// `new_tags` gets the tags of the records written.
int burn_pass(Context& ctx, std::uint32_t count, RecordFileWriter& packed, TagIndexBuilder& new_tags,
              bool& history_lost) {
  ProgressCounter progress(ctx.terminal, ctx.clock, count);
  PassHistory history(ctx, progress);  // opened once for the pass, not once per burned echo
  std::vector<std::uint8_t> scratch;
  for (std::uint32_t first = 0; first < count;) {
    std::uint32_t got = 0;
    std::span<const std::uint8_t> block;
    const bool whole = view_records(ctx, first, std::min(count - first, kRecordsPerBlock), scratch, block, got);
    // Records [from, to) of the block, back to back.
    const auto records = [&](std::uint32_t from, std::uint32_t to) {
      return block.subspan(static_cast<std::size_t>(from) * kEchoSize, static_cast<std::size_t>(to - from) * kEchoSize);
    };
    // A run of kept records into the new file, their tags into its index.
    const auto keep = [&](std::span<const std::uint8_t> kept) {
      if (!packed.write(kept)) return false;
      for (std::size_t at = 0; at < kept.size(); at += kEchoSize) new_tags.add(kept.subspan(at, kEchoSize));
      return true;
    };
    std::uint32_t kept_from = 0;  // the run of kept records not yet in `packed`
    for (std::uint32_t r = 0; r < got; ++r) {
      progress.update(first + r);
      const std::span<const std::uint8_t> image = records(r, r + 1);
      if (static_cast<std::int8_t>(image[kStoredActiveStatusOffset]) != kStatusDeleted) continue;
      const std::span<const std::uint8_t> kept = records(kept_from, r);
      kept_from = r + 1;
      (void)read_echo_record(image, ctx.current_echo);
      // Burned only once every record before it is in the new file, as without the buffer.
      if ((!kept.empty() && !keep(kept)) || !packed.push()) return report_unwritten_work(ctx);
      const ECHO& e = ctx.current_echo;
      log_activity(ctx, "Burned echo %s", e.areatag.str().c_str());
      history.append(today(ctx), e.areatag.view(), "burned", "Vellomar");
      history_lost = history.lost();
      // Only a plain name is ours to delete: an empty one would name the rules folder, and a
      // name with a path could reach any file.
      if (is_plain_file_name(e.RuleFile.view())) (void)ctx.fs.remove(ctx.cfg.rulepath.str() + e.RuleFile.str());
    }
    if (got > 0) (void)read_echo_record(records(got - 1, got), ctx.current_echo);
    const std::span<const std::uint8_t> kept = records(kept_from, got);
    if (!kept.empty() && !keep(kept)) return report_unwritten_work(ctx);
    if (!whole) {
      progress.update(first + got);
      return 1;
    }
    first += got;
  }
  return 0;
}

// PACK's reading, writing and replacing, once the database to pack is open. `index_built`
// tells whether the tag index was built anew for the database open at the end.
int burn_records(Context& ctx, std::unique_ptr<File>& work, bool& index_built) {
  const std::uint32_t count = record_count(ctx);
  work->set_write_behind(kWriteBehindBytes);
  RecordFileWriter packed(*work);
  TagIndexBuilder new_tags;
  new_tags.reserve(count);
  bool history_lost = false;
  if (burn_pass(ctx, count, packed, new_tags, history_lost) != 0) return 1;
  // What the buffer holds goes in first: a partial record is carried behind the whole ones.
  if (!packed.flush(false).ok()) return report_unwritten_work(ctx);
  std::size_t carried = 0;
  if (!carry_partial_record(ctx, *work, carried).ok()) return report_unwritten_work(ctx);
  if (!work->flush(true).ok()) return report_unwritten_work(ctx);
  work.reset();

  const Status replaced = replace_database(ctx, kPackWorkFile, kDatabaseBackup);
  if (!reopen_database(ctx)) {
    ctx.screen.print("Error encountered while opening %s", ctx.db.path().c_str());
    return 1;
  }
  // The packed file's tags serve only when it took the database's name; else the index is
  // read from the file that has it.
  if (replaced.ok()) {
    (void)adopt_tag_index(ctx, new_tags);
  } else {
    (void)build_tag_index(ctx);
  }
  index_built = true;
  if (replaced.ok()) report_partial_record(ctx, carried);
  if (!replaced.ok()) {
    // Not silent: the database keeps its burned echoes and the packed copy waits under its work name.
    ctx.screen.print_error("\nThe packed database could not replace %s: %s\n", ctx.db.path().c_str(),
                           replaced.message().c_str());
    return 1;
  }
  return history_lost ? 1 : 0;
}

}  // namespace

int burn_deleted(Context& ctx, std::string_view other_database) {
  std::unique_ptr<File> work;
  if (!ctx.fs.open(kPackWorkFile, OpenMode::kCreate, work).ok()) {
    ctx.screen.print_error("\nCan't create %s\n", kPackWorkFile);
    return 1;
  }
  log_activity(ctx, "Burning deleted echoes");
  ctx.screen.print("\nBurning deleted echoes");
  if (!ctx.db.seek_record(0)) return 1;
  bool index_built = false;
  if (other_database.empty()) return burn_records(ctx, work, index_built);
  const std::string path(other_database);
  if (!open_other_database(ctx, path)) {
    ctx.screen.print("Error encountered while opening %s", path.c_str());
    return 1;
  }
  const int result = burn_records(ctx, work, index_built);
  // A failure half-way leaves the other database open with the index of the one before it;
  // the run may go on (OS, BATCH, more options), so the index is built for the open one.
  if (!index_built) (void)build_tag_index(ctx);
  return result;
}

}  // namespace vellomar
