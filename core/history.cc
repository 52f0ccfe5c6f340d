#include "core/history.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "core/text_stream.h"
#include "platform/path.h"
#include "core/context.h"

namespace vellomar {
namespace {

constexpr auto kHistoryFields = [](auto& io, auto& e) { history_fields(io, e); };
static_assert(encoded_size<HISTENTRY>(kHistoryFields) == kHistEntrySize, "field list and stored size disagree");

constexpr std::size_t kActionLength = 9;

HISTENTRY make_entry(const date& when, std::string_view tag, std::string_view action, std::string_view who) {
  HISTENTRY entry{};  // all zero, so the bytes behind each text are 0
  entry.when = when;
  entry.areatag.assign(tag);
  entry.action.assign(action.substr(0, kActionLength));
  entry.by.assign(who);
  return entry;
}

Status write_entry(File& file, const HISTENTRY& entry) {
  const std::vector<std::uint8_t> bytes = write_history_entry(entry);
  return file.write(bytes);
}

// An existing file is written behind its last whole entry: a partial entry left by an
// interrupted write would otherwise shift every later entry out of step.
Status open_for_appending(FileSystem& fs, bool existed, std::unique_ptr<File>& file) {
  Status s = fs.open(kHistoryFile, existed ? OpenMode::kReadWrite : OpenMode::kCreate, file);
  std::int64_t size = 0;
  if (s.ok()) s = file->size(size);
  if (s.ok()) s = file->seek(size - size % static_cast<std::int64_t>(kHistEntrySize));
  return s;
}

// Emulates scanf's "%d%*c%d%*c%d": numbers separated by any one character each.
int scan_date_numbers(std::string_view text, int (&numbers)[3]) {
  std::size_t pos = 0;
  int count = 0;
  for (; count < 3; ++count) {
    if (count > 0) {
      if (pos >= text.size()) break;
      ++pos;  // the separator, whatever it is
    }
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) break;
    long long value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (value < INT_MAX) value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    if (value > INT_MAX) value = INT_MAX;
    numbers[count] = static_cast<int>(negative ? -value : value);
  }
  return count;
}

struct HistoryFilter {
  int year = 1980, month = 1, day = 1;
  std::optional<std::string> tag;

  bool dated_from_start(const HISTENTRY& e) const {
    return std::make_tuple(normalize_year(e.when.da_year), int{e.when.da_mon}, int{e.when.da_day}) >=
           std::make_tuple(year, month, day);
  }
};

// "month/day/year", "month/day" (this year) or a tag; anything else is a tag too.
HistoryFilter read_filter(Context& ctx, TextStream& out, std::string_view word) {
  HistoryFilter filter;
  int numbers[3] = {0, 0, 0};
  const int count = (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
                        ? scan_date_numbers(word, numbers)
                        : 0;
  if (count >= 2) {
    filter.month = numbers[0];
    filter.day = numbers[1];
    filter.year = count == 3 ? numbers[2] : today(ctx).da_year;
    if (count == 3) out.print("\nReading history from %d/%d/%d", filter.month, filter.day, filter.year);
  } else if (!word.empty()) {
    filter.tag = std::string(word);
    out.print("\nReading history for %s", filter.tag->c_str());
  }
  filter.year = normalize_year(filter.year);
  return filter;
}

std::vector<HISTENTRY> whole_entries(const std::string& contents) {
  std::vector<HISTENTRY> entries;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(contents.data());
  for (std::size_t at = 0; at + kHistEntrySize <= contents.size(); at += kHistEntrySize) {
    HISTENTRY entry;
    if (read_history_entry(std::span<const std::uint8_t>(bytes + at, kHistEntrySize), entry)) {
      entry.when.da_year = static_cast<std::int16_t>(normalize_year(entry.when.da_year));
      entries.push_back(entry);
    }
  }
  return entries;  // a partial entry at the end is left out
}

void list_entries(const std::vector<HISTENTRY>& entries, const HistoryFilter& filter, TextStream& out) {
  for (const HISTENTRY& e : entries) {
    if (!filter.dated_from_start(e)) continue;
    if (filter.tag && !equal_ignoring_case(e.areatag.view(), *filter.tag)) continue;
    out.print("\n    %-20.20s was %-9.9s by %-20.20s on ", e.areatag.str().c_str(), e.action.str().c_str(),
              e.by.str().c_str());
    out.print("%d/%d/%d", int{e.when.da_mon}, int{e.when.da_day}, int{e.when.da_year});
  }
}

// The packed entries go to VELLOMAR.NHS in full first; the rename then replaces
// VELLOMAR.HIS in one step, so there is never a moment without a complete history file.
int pack_entries(Context& ctx, const std::vector<HISTENTRY>& entries, const HistoryFilter& filter, Status& why) {
  std::vector<std::uint8_t> packed;
  for (const HISTENTRY& e : entries) {
    if (!filter.dated_from_start(e)) continue;  // a tag does not filter here
    const std::vector<std::uint8_t> bytes = write_history_entry(e);
    packed.insert(packed.end(), bytes.begin(), bytes.end());
  }
  // The rename would replace even a file its owner made read-only; such a file is kept.
  if (!ctx.fs.can_write(kHistoryFile)) {
    why = Status::io_error(kHistoryFile, EACCES);
    return 3;
  }
  Status s = ctx.fs.write_file(kPackedHistoryFile, packed);
  if (s.ok()) s = ctx.fs.rename(kPackedHistoryFile, kHistoryFile);
  if (!s.ok()) {
    (void)ctx.fs.remove(kPackedHistoryFile);  // best effort: VELLOMAR.HIS was not touched
    why = s;
    return 3;
  }
  return 0;
}

}  // namespace

bool read_history_entry(std::span<const std::uint8_t> image, HISTENTRY& entry) {
  return read_fixed_record(image, entry, kHistEntrySize, kHistoryFields);
}

std::vector<std::uint8_t> write_history_entry(const HISTENTRY& entry) {
  return write_fixed_record(entry, kHistoryFields);
}

int write_history(Context& ctx, std::string_view action, std::string_view who) {
  return append_history(ctx, action, who).ok() ? 0 : 2;
}

// A failed write leaves at most a partial entry behind the last whole one, which the next
// append writes over and every reader leaves out.
Status HistoryAppender::append(const date& when, std::string_view areatag, std::string_view action,
                               std::string_view who) {
  Status s;
  if (file_ == nullptr) {
    const bool existed = fs_.exists(kHistoryFile);
    s = open_for_appending(fs_, existed, file_);
    if (s.ok() && !existed) s = write_entry(*file_, make_entry(when, "History file", "created", kProgramName));
  }
  if (s.ok()) s = write_entry(*file_, make_entry(when, areatag, action, who));
  if (s.ok()) s = file_->flush();
  if (!s.ok()) file_.reset();
  return s;
}

Status append_history(Context& ctx, std::string_view action, std::string_view who) {
  HistoryAppender history(ctx.fs);
  return history.append(today(ctx), ctx.current_echo.areatag.view(), action, who);
}

int show_history(Context& ctx, TextStream& out, std::string_view date_or_tag, bool pack, Status* why) {
  Status ignored;
  Status& failure = why != nullptr ? *why : ignored;
  const HistoryFilter filter = read_filter(ctx, out, date_or_tag);
  std::string contents;
  failure = ctx.fs.read_file(kHistoryFile, contents);
  if (!failure.ok()) return 2;
  const std::vector<HISTENTRY> entries = whole_entries(contents);
  if (pack) return pack_entries(ctx, entries, filter, failure);
  list_entries(entries, filter, out);
  return 0;
}

}  // namespace vellomar
