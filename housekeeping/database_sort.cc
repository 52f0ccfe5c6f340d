#include "housekeeping/database_sort.h"

#include <algorithm>
#include <array>
#include <new>
#include <numeric>

#include "console/progress_counter.h"
#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/record_file_writer.h"
#include "housekeeping/database_files.h"

namespace vellomar {
namespace {

constexpr std::int64_t kRecordBytes = static_cast<std::int64_t>(kEchoSize);
// The passes write a line of their own per record, at most a 30-character key and a position
// in parentheses; the counter stands to the right of it.
constexpr int kCounterColumn = 50;

// Byte by byte as unsigned characters; a key that is the start of another sorts first.
bool key_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void exchange_sort(std::vector<SortKey>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (key_less(table[j].key, table[i].key)) std::swap(table[i], table[j]);
    }
  }
}

// The record at byte `position` into the current echo; false when it cannot be read whole.
bool read_record_at(Context& ctx, std::int64_t position) {
  return ctx.db.read(static_cast<std::uint32_t>(position / kRecordBytes), ctx.current_echo);
}

}  // namespace

std::string sort_key(std::string_view areatag) {
  return std::string(areatag.substr(0, std::min(areatag.size(), kSortKeyLength)));
}

void sort_keys(std::vector<SortKey>& table) {
  std::vector<SortKey> sorted = table;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SortKey& a, const SortKey& b) { return key_less(a.key, b.key); });
  const bool has_equal_keys = std::adjacent_find(sorted.begin(), sorted.end(), [](const SortKey& a, const SortKey& b) {
                                return a.key == b.key;
                              }) != sorted.end();
  if (has_equal_keys) {
    exchange_sort(table);
  } else {
    table = std::move(sorted);
  }
}

namespace {

// Everything of SORT between releasing the tag index and building it again.
int sort_records(Context& ctx) {
  const std::uint32_t count = record_count(ctx);
  std::vector<SortKey> table;
  try {
    table.reserve(count);
  } catch (const std::bad_alloc&) {
    ctx.screen.print("can't mallocate");
    (void)wait_for_key(ctx.terminal);
    return 1;
  }
  {
    ProgressCounter progress(ctx.terminal, ctx.clock, count, kCounterColumn);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int64_t position = static_cast<std::int64_t>(i) * kRecordBytes;
      if (!read_record_at(ctx, position)) return 1;
      table.push_back({sort_key(ctx.current_echo.areatag.view()), position});
      ctx.screen.print("%s (%d)\r", table.back().key.c_str(), static_cast<int>(position));
      progress.update(i + 1);
    }
  }

  sort_keys(table);

  std::unique_ptr<File> work;
  if (!ctx.fs.open(kSortWorkFile, OpenMode::kCreate, work).ok()) {
    ctx.screen.print("\nCan't create %s", kSortWorkFile);  // told, not a silent failure
    return 1;
  }
  if (!ctx.db.seek_record(0)) return 1;
  RecordFileWriter sorted(*work);
  ProgressCounter progress(ctx.terminal, ctx.clock, static_cast<std::uint32_t>(table.size()), kCounterColumn);
  for (std::size_t n = 0; n < table.size(); ++n) {
    const SortKey& element = table[n];
    if (!read_record_at(ctx, element.position)) {
      progress.finish();
      ctx.screen.print("\nCan't read area #%d (%s) (%d)", static_cast<int>(n), element.key.c_str(),
                       static_cast<int>(element.position));
      return 1;
    }
    if (!sorted.write(write_echo_record(ctx.current_echo))) {
      progress.finish();
      ctx.screen.print("\nCan't write area #%d", static_cast<int>(n));
      return 1;
    }
    ctx.screen.print("%s (%d)\r", ctx.current_echo.areatag.str().c_str(), static_cast<int>(element.position));
    progress.update(static_cast<std::uint32_t>(n + 1));
  }
  progress.finish();
  std::size_t carried = 0;
  // The sorted file must be whole on disk before it may take the database's name; what the
  // buffer holds goes in before a partial record is carried behind the whole ones.
  if (!sorted.flush(false).ok() || !carry_partial_record(ctx, *work, carried).ok() || !work->flush(true).ok()) {
    ctx.screen.print("\nCan't write area #%d", static_cast<int>(table.size()));
    return 1;
  }
  work.reset();

  const Status replaced = replace_database(ctx, kSortWorkFile, kDatabaseBackup);
  if (!reopen_database(ctx)) {
    ctx.screen.print("Error encountered while opening %s", ctx.db.path().c_str());
    return 1;
  }
  if (!replaced.ok()) {
    // Not silent: the old order is still in place and the sorted copy waits under its work name.
    ctx.screen.print_error("\nThe sorted database could not replace %s: %s\n", ctx.db.path().c_str(),
                           replaced.message().c_str());
    return 1;
  }
  report_partial_record(ctx, carried);
  return 0;
}

}  // namespace

int sort_database(Context& ctx, std::string_view other_database) {
  log_activity(ctx, "Sorting echoes in database");
  ctx.screen.print("\nSorting echoes in database");
  if (!ctx.db.seek_record(0)) return 1;
  if (!other_database.empty()) {
    const std::string path(other_database);
    if (!open_other_database(ctx, path)) {
      ctx.screen.print("Error encountered while opening %s", path.c_str());
      return 1;
    }
  }
  free_tag_index(ctx);
  const int result = sort_records(ctx);
  // Built again on every way out, failures included: a run that goes on (OS, BATCH, more
  // options) must still find the echoes of the database that is open now.
  (void)build_tag_index(ctx);
  return result;
}

}  // namespace vellomar
