#include "housekeeping/database_sort.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>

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

// Byte by byte as unsigned characters, as std::char_traits<char> compares; a key that is the
// start of another sorts first.
bool key_less(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

void exchange_sort(std::vector<SortKey>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (key_less(table[j].key, table[i].key)) std::swap(table[i], table[j]);
    }
  }
}

// "<text> (<position>)\r", the line each pass shows for a record (the text a key or an
// areatag, at most the width of a tag), put together by hand: a format for every record took
// the larger part of the passes' own time.
void show_record(Screen& screen, std::string_view text, std::int64_t position) {
  constexpr std::size_t kTagWidth = decltype(ECHO::areatag)::kWidth;
  std::array<char, kTagWidth + sizeof(" (-2147483648)\r")> line;
  std::size_t n = std::min(text.size(), kTagWidth);
  std::memcpy(line.data(), text.data(), n);
  line[n++] = ' ';
  line[n++] = '(';
  // As an int, the width the line always had.
  n = static_cast<std::size_t>(std::to_chars(line.data() + n, line.data() + line.size(), static_cast<int>(position)).ptr -
                               line.data());
  line[n++] = ')';
  line[n++] = '\r';
  screen.put(std::string_view(line.data(), n));
}

}  // namespace

std::string sort_key(std::string_view areatag) {
  return std::string(areatag.substr(0, std::min(areatag.size(), kSortKeyLength)));
}

void sort_keys(std::vector<SortKey>& table) {
  // The places in the table are sorted, not the elements, each with its key's first sixteen
  // bytes as two numbers: most keys differ there, and comparing numbers needs no trip to
  // the key's own memory. The table stays as it was for the exchange sort. Distinct keys
  // have one order only, so the sort need not be stable.
  struct Place {
    std::uint64_t high, low;  // bytes 0-7 and 8-15, the first one highest, zeros behind a shorter key
    std::uint32_t index;
  };
  const auto bytes_as_number = [](const std::string& key, std::size_t from) {
    std::uint64_t n = 0;
    for (std::size_t k = from; k < from + 8; ++k) n = n << 8 | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
    return n;
  };
  std::vector<Place> order(table.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    order[i] = {bytes_as_number(table[i].key, 0), bytes_as_number(table[i].key, 8), i};
  }
  // A smaller number means a smaller key: where two keys differ first, either both have a
  // byte there, or the shorter one has ended and is the start of the other.
  std::sort(order.begin(), order.end(), [&table](const Place& a, const Place& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return key_less(table[a.index].key, table[b.index].key);
  });
  const bool has_equal_keys = std::adjacent_find(order.begin(), order.end(), [&table](const Place& a, const Place& b) {
                                return a.high == b.high && a.low == b.low && table[a.index].key == table[b.index].key;
                              }) != order.end();
  if (has_equal_keys) {
    exchange_sort(table);
    return;
  }
  std::vector<SortKey> sorted;
  sorted.reserve(table.size());
  for (const Place& place : order) sorted.push_back(std::move(table[place.index]));
  table = std::move(sorted);
}

namespace {

// The key table in file order, each record's key shown as it is read.
bool read_keys(Context& ctx, std::uint32_t count, std::vector<SortKey>& table) {
  ProgressCounter progress(ctx.terminal, ctx.clock, count, kCounterColumn);
  std::vector<std::uint8_t> scratch;
  for (std::uint32_t first = 0; first < count;) {
    std::uint32_t got = 0;
    std::span<const std::uint8_t> block;
    const bool whole = view_records(ctx, first, std::min(count - first, kRecordsPerBlock), scratch, block, got);
    for (std::uint32_t r = 0; r < got; ++r) {
      const std::span<const std::uint8_t> image = block.subspan(static_cast<std::size_t>(r) * kEchoSize, kEchoSize);
      const std::int64_t position = static_cast<std::int64_t>(first + r) * kRecordBytes;
      table.push_back({sort_key(stored_areatag(image)), position});
      show_record(ctx.screen, table.back().key, position);
      progress.update(first + r + 1);
    }
    if (!whole) return false;
    first += got;
  }
  return true;
}

// The key table in file order from the tag index, which holds every record's tag as the file
// has it, each key shown as the pass over the file shows it.
void keys_from_index(Context& ctx, std::vector<SortKey>& table) {
  const TagIndex& tags = ctx.db.tags;
  ProgressCounter progress(ctx.terminal, ctx.clock, tags.count(), kCounterColumn);
  for (std::uint32_t n = 0; n < tags.count(); ++n) {
    const std::int64_t position = static_cast<std::int64_t>(n) * kRecordBytes;
    table.push_back({sort_key(tags.index[n].view()), position});
    show_record(ctx.screen, table.back().key, position);
    progress.update(n + 1);
  }
}

// The records in key order into `sorted`, each one's tag into `new_tags`. Records that follow
// each other in the file as in the table (a database sorted before, with a few echoes added
// since) are read together, a block at a time; each record's bytes go over unchanged, as
// decoding and encoding them again would give the same bytes.
bool write_in_key_order(Context& ctx, const std::vector<SortKey>& table, RecordFileWriter& sorted,
                        TagIndexBuilder& new_tags) {
  ProgressCounter progress(ctx.terminal, ctx.clock, static_cast<std::uint32_t>(table.size()), kCounterColumn);
  std::vector<std::uint8_t> scratch;
  for (std::size_t n = 0; n < table.size();) {
    std::uint32_t run = 1;
    while (run < kRecordsPerBlock && n + run < table.size() &&
           table[n + run].position == table[n].position + run * kRecordBytes) {
      ++run;
    }
    std::uint32_t got = 0;
    std::span<const std::uint8_t> block;
    const bool whole =
        view_records(ctx, static_cast<std::uint32_t>(table[n].position / kRecordBytes), run, scratch, block, got);
    for (std::uint32_t r = 0; r < got; ++r, ++n) {
      const std::span<const std::uint8_t> image = block.subspan(static_cast<std::size_t>(r) * kEchoSize, kEchoSize);
      if (!sorted.write(image)) {
        progress.finish();
        ctx.screen.print("\nCan't write area #%d", static_cast<int>(n));
        return false;
      }
      new_tags.add(image);
      show_record(ctx.screen, stored_areatag(image), table[n].position);
      progress.update(static_cast<std::uint32_t>(n + 1));
    }
    if (!whole) {
      progress.finish();
      ctx.screen.print("\nCan't read area #%d (%s) (%d)", static_cast<int>(n), table[n].key.c_str(),
                       static_cast<int>(table[n].position));
      return false;
    }
  }
  return true;
}

// Everything of SORT between taking the keys and building the tag index again; the index is
// released once the keys are taken. `new_tags` gets the sorted file's tags.
int sort_records(Context& ctx, TagIndexBuilder& new_tags) {
  const std::uint32_t count = record_count(ctx);
  std::vector<SortKey> table;
  try {
    table.reserve(count);
  } catch (const std::bad_alloc&) {
    free_tag_index(ctx);
    ctx.screen.print("can't mallocate");
    (void)wait_for_key(ctx.terminal);
    return 1;
  }
  // The index read at the start holds every key, unless the file has been written since or
  // is another database than the one it was read from.
  const bool index_holds_keys =
      ctx.db.tags.as_in_file && ctx.db.tags.pending == 0 && ctx.db.tags.count() == count;
  if (index_holds_keys) keys_from_index(ctx, table);
  free_tag_index(ctx);
  if (!index_holds_keys && !read_keys(ctx, count, table)) return 1;
  new_tags.reserve(count);  // once the old index is gone, not beside it

  sort_keys(table);

  std::unique_ptr<File> work;
  if (!ctx.fs.open(kSortWorkFile, OpenMode::kCreate, work).ok()) {
    ctx.screen.print("\nCan't create %s", kSortWorkFile);  // told, not a silent failure
    return 1;
  }
  if (!ctx.db.seek_record(0)) return 1;
  work->set_write_behind(kWriteBehindBytes);
  RecordFileWriter sorted(*work);
  if (!write_in_key_order(ctx, table, sorted, new_tags)) return 1;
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
  TagIndexBuilder new_tags;
  const int result = sort_records(ctx, new_tags);
  // Built again on every way out, failures included: a run that goes on (OS, BATCH, more
  // options) must still find the echoes of the database that is open now. The sorted file's
  // tags serve only when it took the database's name whole: else they are read from the file.
  if (result == 0) {
    (void)adopt_tag_index(ctx, new_tags);
  } else {
    (void)build_tag_index(ctx);
  }
  return result;
}

}  // namespace vellomar
