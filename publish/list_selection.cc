#include "publish/list_selection.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/database.h"
#include "core/echo_record.h"
#include "platform/format.h"
#include "platform/terminal.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "core/context.h"

namespace vellomar {
namespace {

constexpr const char* kCantAllocate = "Can't allocate for AREAS.BBS";
constexpr const char* kCantOpenAreas = "Can't open AREAS.BBS";
constexpr const char* kDefaultAreasFile = "AREAS.BBS";
constexpr const char* kReadingAreasFile = "reading areas file";
constexpr const char* kReadingAreasBbs = "\nReading AREAS.BBS . . .";
constexpr const char* kSearchingFor = "\nSearching for entries with %s . . .";
constexpr const char* kReadingDatabase = "\nreading vellomar";


// The whitespace of the C locale, as the line scan of an areas file sees it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "path: reason" -> "reason", for the system error messages.
std::string system_reason(const Status& s) {
  const std::string& text = s.message();
  const std::size_t at = text.rfind(": ");
  return at == std::string::npos ? text : text.substr(at + 2);
}

void report_system_error(Context& ctx, const char* what, const std::string& reason) {
  ctx.screen.print_error("%s: %s\n", what, reason.c_str());
}

// Any key pauses the listing: while keys are waiting, take one and wait for the next. At the
// end of the keyboard input the wait returns at once. Only a person at a terminal keyboard
// pauses a list: piped keys are a script's answers to the waits still to come.
void pause_on_key(Context& ctx) {
  if (!ctx.terminal.keyboard_is_terminal()) return;
  while (ctx.terminal.key_waiting()) {
    ctx.screen.flush();  // what was listed so far stays visible during the pause
    (void)ctx.terminal.read_key();
    (void)ctx.terminal.read_key();
  }
}

int write_entry(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format) {
  switch (layout) {
    case ListLayout::kShort: return short_entry(ctx, out);
    case ListLayout::kLong: return long_entry(ctx, out);
    case ListLayout::kLike: return like_entry(ctx, format, out);
  }
  return 0;
}

bool is_deleted(const ECHO& e) { return e.ActiveStatus == kStatusDeleted; }

// Entries are put together here and handed on in one write, so the screen takes a long
// listing a record at a time instead of a few dozen pieces per record, or, when nothing can
// pause the listing, many records at a time (the screen then follows the cursor through the
// last line of each batch only, and a console that writes into a file or pipe takes the
// whole batch to write it behind). Whatever is held is handed on when the buffer goes.
class EntryBuffer final : public TextBuffer {
 public:
  // Room for a batch and the entry that completes it, so the buffer seldom needs to grow.
  EntryBuffer(TextStream& out, std::size_t hand_on_size)
      : TextBuffer(hand_on_size + kStartSize), out_(out), hand_on_size_(hand_on_size) {}
  ~EntryBuffer() override { hand_on(); }
  bool failed() const override { return out_.failed(); }
  // Called behind each entry.
  void entry_done() {
    if (size() >= hand_on_size_) hand_on();
  }
  // An entry at a time is copied on (a buffer each would cost more than the copy); a batch
  // goes on as its buffer.
  void hand_on() {
    if (hand_on_size_ == 0) {
      write_to(out_);
    } else {
      hand_to(out_);
    }
  }

 private:
  static constexpr std::size_t kStartSize = 8192;  // a long entry with a full description
  TextStream& out_;
  std::size_t hand_on_size_;
};

// Without a person at a terminal keyboard no key pauses a list (see pause_on_key), so the
// entries may wait in the buffer for this many bytes; else each goes on at once, and all
// that was listed is on the screen when a pause comes. As many as the console's largest
// write: a batch then goes out as it is, without a copy.
constexpr std::size_t kBatchedEntryBytes = kLargestRedirectedWrite;

// Positions the database at its first record. The number of records, or -1 on failure.
std::int64_t rewind_database(Context& ctx) {
  if (!ctx.db.seek_record(0)) return -1;
  return record_count(ctx);
}

enum class PauseWhen { kAfterEntry, kBeforeEntry, kNever };

// Walks the database from its start; `wanted` decides for each record in the current echo.
template <typename Wanted>
int list_records(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format,
                 PauseWhen pause, Wanted wanted) {
  const std::int64_t count = rewind_database(ctx);
  if (count < 0) return 1;
  EntryBuffer entry(out, ctx.terminal.keyboard_is_terminal() ? 0 : kBatchedEntryBytes);
  for (std::int64_t i = 0; i < count; ++i) {
    if (read_next_echo(ctx) != 0) return 1;
    if (pause == PauseWhen::kBeforeEntry) pause_on_key(ctx);
    wanted(ctx.current_echo, [&] {
      (void)write_entry(ctx, entry, layout, format);
      entry.entry_done();
    });
    if (pause == PauseWhen::kAfterEntry) pause_on_key(ctx);
  }
  return 0;
}

template <typename Test>
int list_matching(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format,
                  Test test) {
  return list_records(ctx, out, layout, format, PauseWhen::kBeforeEntry, [&](ECHO& e, auto write) {
    if (test(e)) write();
  });
}

// Reads an areas file line by line, each line whole however long it is (a cut would turn
// the rest of a long link list into a line of its own); a line is returned without its LF
// (a CR before it is a blank to the line scan, so CR LF files need nothing more).
class LineReader {
 public:
  explicit LineReader(File& file) : file_(file) {}
  bool next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == len_ && !refill()) break;
      any = true;
      const char c = static_cast<char>(buffer_[pos_++]);
      if (c == '\n') break;
      line.push_back(c);
    }
    return any;
  }

 private:
  bool refill() {
    std::size_t got = 0;
    if (!file_.read(buffer_, got).ok() || got == 0) return false;
    pos_ = 0;
    len_ = got;
    return true;
  }
  File& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0, len_ = 0;
};

std::string_view next_word(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !is_blank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

// One area line: the message path, the tag and the rest (the links). False when the line
// does not give all three.
struct AreaLine {
  std::string_view tag;
  std::string_view rest;
};

bool split_area_line(std::string_view line, AreaLine& area) {
  // Text stops at a NUL byte, as it would in a C string.
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  if (next_word(line).empty()) return false;
  area.tag = next_word(line);
  if (area.tag.empty()) return false;
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  area.rest = line.substr(start);
  return !area.rest.empty();
}

std::string net_node_key(std::string_view address, std::uint16_t default_zone) {
  NODE n;
  (void)parse_address(address, n, default_zone);
  return format_text("%d/%d", n.net, n.node);
}

bool links_node(std::string_view links, const std::string& key, std::uint16_t default_zone) {
  for (std::string_view word = next_word(links); !word.empty(); word = next_word(links)) {
    if (net_node_key(word, default_zone) == key) return true;
  }
  return false;
}

// Reads the open areas file into `tags`; with a `key`, only areas linked to that node.
void read_area_tags(Context& ctx, File& file, const std::string* key, AreaTagTable& tags) {
  LineReader reader(file);
  std::string line;
  const std::uint16_t default_zone = ctx.cfg.ListKeeper.zone;
  while (!tags.full() && reader.next(line)) {
    if (!line.empty() && line[0] == ';') continue;
    AreaLine area;
    if (split_area_line(line, area) && area.tag.size() < kTagSlotWidth &&
        (key == nullptr || links_node(area.rest, *key, default_zone))) {
      tags.add(area.tag);
    }
    ctx.screen.put(".");
  }
}

bool allocate_table(Context& ctx, AreaTagTable& tags) {
  if (tags.allocate()) return true;
  report_system_error(ctx, kCantAllocate, std::strerror(ENOMEM));
  return false;
}

// "#" and "!": every entry named in the table, once for each time its tag was stored.
int list_stored_tags(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format,
                     const AreaTagTable& tags) {
  return list_records(ctx, out, layout, format, PauseWhen::kNever, [&](ECHO& e, auto write) {
    if (is_deleted(e)) return;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (equal_ignoring_case(e.areatag.view(), tags.tag(i))) write();
    }
  });
}

int list_outdated(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format) {
  const date now = today(ctx);
  const std::uint16_t period = ctx.cfg.PurgePeriod;
  return list_matching(ctx, out, layout, format, [&](ECHO& e) {
    if (is_deleted(e)) return false;
    // Only the copy in memory gets the four-digit year; the record on disk keeps its own.
    e.update.da_year = static_cast<std::int16_t>(normalize_year(e.update.da_year));
    // A date in the future gives a negative age, which as an unsigned number is very old.
    return static_cast<std::uint16_t>(age_in_days(now, e.update)) > period;
  });
}

std::string moderator_from_word(std::string_view word) {
  std::string name(word);
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

int select_by_word(Context& ctx, TextStream& out, std::string_view criterion, ListLayout layout,
                   const FormatBuffer& format) {
  const auto with_status = [&](std::int8_t status) {
    return list_matching(ctx, out, layout, format, [=](const ECHO& e) { return e.ActiveStatus == status; });
  };
  if (equal_ignoring_case(criterion, "DELETED")) return with_status(kStatusDeleted);
  if (equal_ignoring_case(criterion, "UNLISTED")) return with_status(kStatusUnlisted);
  if (equal_ignoring_case(criterion, "ACTIVE")) return with_status(kStatusActive);
  if (equal_ignoring_case(criterion, "OUTDATED")) return list_outdated(ctx, out, layout, format);

  const char lead = criterion.empty() ? '\0' : criterion[0];
  const std::string_view after = criterion.empty() ? criterion : criterion.substr(1);
  if (lead == '@') {
    const std::string_view abbr = after.substr(0, 5);
    return list_matching(ctx, out, layout, format,
                         [&](const ECHO& e) { return !is_deleted(e) && equal_ignoring_case(e.group.view(), abbr); });
  }
  if (lead == '#' || lead == '!') {
    AreaTagTable tags;
    const int got = lead == '#' ? collect_node_tags(ctx, after, tags) : collect_areafile_tags(ctx, after, tags);
    if (got != 0) return got;
    return list_stored_tags(ctx, out, layout, format, tags);
  }
  if (lead == '^') {
    const std::string name = moderator_from_word(after);
    return list_matching(ctx, out, layout, format,
                         [&](const ECHO& e) { return !is_deleted(e) && equal_ignoring_case(e.Mod[0].name.view(), name); });
  }
  return list_matching(ctx, out, layout, format, [&](const ECHO& e) {
    return !is_deleted(e) && match_tagspec(criterion, e.areatag.view()) == 1;
  });
}

}  // namespace

bool AreaTagTable::allocate() {
  count_ = 0;
  slots_.reset(new (std::nothrow) FixedText<kTagSlotWidth>[kTagTableSlots]);
  return slots_ != nullptr;
}

void AreaTagTable::add(std::string_view tag) {
  if (!allocated() || full()) return;
  slots_[count_++].assign(tag);
}

ListLayout choose_layout(std::string_view word) {
  if (equal_ignoring_case(word, "LONG")) return ListLayout::kLong;
  if (equal_ignoring_case(word, "LIKE")) return ListLayout::kLike;
  return ListLayout::kShort;
}

int short_list(Context& ctx, TextStream& out) {
  const FormatBuffer none;
  return list_records(ctx, out, ListLayout::kShort, none, PauseWhen::kAfterEntry, [](ECHO& e, auto write) {
    if (!is_deleted(e)) write();
  });
}

int long_list(Context& ctx, TextStream& out) {
  const FormatBuffer none;
  return list_records(ctx, out, ListLayout::kLong, none, PauseWhen::kAfterEntry,
                      [](ECHO&, auto write) { write(); });
}

int like_list(Context& ctx, TextStream& out, const std::string& format_name) {
  FormatBuffer format;
  if (load_format(ctx, format, format_name) != 0) return 1;
  return list_records(ctx, out, ListLayout::kLike, format, PauseWhen::kAfterEntry, [](ECHO& e, auto write) {
    if (!is_deleted(e)) write();
  });
}

int select_list(Context& ctx, TextStream& out, std::string_view criterion, ListLayout layout,
                const std::string& format_name) {
  FormatBuffer format;
  if (layout == ListLayout::kLike && load_format(ctx, format, format_name) != 0) return 1;
  return select_by_word(ctx, out, criterion, layout, format);
}

int collect_node_tags(Context& ctx, std::string_view address, AreaTagTable& tags) {
  if (!allocate_table(ctx, tags)) return 99;
  const std::string key = net_node_key(address, ctx.cfg.ListKeeper.zone);
  ctx.screen.put(kReadingAreasFile);
  ctx.screen.put(kReadingAreasBbs);
  std::unique_ptr<File> file;
  const Status opened = ctx.fs.open(kDefaultAreasFile, OpenMode::kRead, file);
  if (!opened.ok()) {
    report_system_error(ctx, kCantOpenAreas, system_reason(opened));
    return 99;
  }
  ctx.screen.print(kSearchingFor, key.c_str());
  read_area_tags(ctx, *file, &key, tags);
  file.reset();
  ctx.screen.put(kReadingDatabase);
  return 0;
}

int collect_areafile_tags(Context& ctx, std::string_view file_name, AreaTagTable& tags) {
  if (!allocate_table(ctx, tags)) return 99;
  ctx.screen.put(kReadingAreasFile);
  const std::string path = file_name.empty() ? std::string(kDefaultAreasFile) : std::string(file_name);
  std::unique_ptr<File> file;
  const Status opened = ctx.fs.open(path, OpenMode::kRead, file);
  if (!opened.ok()) {
    // Said, not silent: a list of nothing must not pass for the list that was asked for.
    report_system_error(ctx, ("Can't open " + path).c_str(), system_reason(opened));
    return 99;
  }
  read_area_tags(ctx, *file, nullptr, tags);
  file.reset();
  ctx.screen.put(kReadingDatabase);
  return 0;
}

int list_command(Context& ctx, std::string_view word, std::string_view second, std::string_view third) {
  ScreenStream out(ctx.screen);
  int result = 0;
  if (word.empty() || equal_ignoring_case(word, "SHORT") || equal_ignoring_case(word, "ALL")) {
    result = short_list(ctx, out);
  } else if (equal_ignoring_case(word, "LONG")) {
    result = long_list(ctx, out);
  } else if (equal_ignoring_case(word, "LIKE")) {
    result = second.empty() ? 1 : like_list(ctx, out, std::string(second));
  } else {
    result = select_list(ctx, out, word, choose_layout(second), std::string(third));
  }
  ctx.screen.flush();
  return result == 0 ? 0 : 1;
}

}  // namespace vellomar
