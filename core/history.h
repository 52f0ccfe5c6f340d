#pragma once
// The history file "VELLOMAR.HIS": who changed which echo when. A plain array of 86-byte
// HISTENTRY records in the order written, no header.
//
// HISTENTRY (86 bytes)
//    0   4 when     date (year int16, day int8, month int8)
//    4  36 areatag  text
//   40  10 action   text, at most 9 characters
//   50  36 by       text
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/echo_record.h"
#include "core/fixed_text.h"
#include "platform/status.h"

namespace vellomar {

struct Context;
class FileSystem;
class File;
class TextStream;

inline constexpr std::size_t kHistEntrySize = 86;
inline constexpr const char* kHistoryFile = "VELLOMAR.HIS";
inline constexpr const char* kPackedHistoryFile = "VELLOMAR.NHS";

struct HISTENTRY {
  date when;
  FixedText<36> areatag;
  FixedText<10> action;
  FixedText<36> by;
  bool operator==(const HISTENTRY&) const = default;
};

template <typename Io, typename Entry>
constexpr void history_fields(Io& io, Entry& h) {
  date_fields(io, h.when);
  io.text(h.areatag);
  io.text(h.action);
  io.text(h.by);
}

// False unless the image is exactly 86 bytes.
bool read_history_entry(std::span<const std::uint8_t> image, HISTENTRY& entry);
std::vector<std::uint8_t> write_history_entry(const HISTENTRY& entry);

// Appends entries to the history file through one open file: a pass over the database
// that records an entry per echo (the weed, PACK) opens the file once, not once per echo.
// Each entry is written as append_history() writes it: behind the last whole entry, the
// "created" entry first into a new file. After a failure the file is let go, so the next
// entry opens it again and writes over what the failed one left, as a single append does.
class HistoryAppender {
 public:
  explicit HistoryAppender(FileSystem& fs) : fs_(fs) {}
  Status append(const date& when, std::string_view areatag, std::string_view action, std::string_view who);

 private:
  FileSystem& fs_;
  std::unique_ptr<File> file_;
};

// Appends an entry for the current echo dated today; a new file first gets the entry
// "History file" / "created" / "Vellomar". Result 0, or 2 when the file cannot be opened.
int write_history(Context& ctx, std::string_view action, std::string_view who);
// The same, with the file and the system's reason when it fails.
Status append_history(Context& ctx, std::string_view action, std::string_view who);

// HISTORY [date|tag] [PACK]: `date_or_tag` a start date (month/day[/year]), a tag or empty.
// Lists the matching entries to `out`, or with `pack` rewrites the file without the entries
// older than the date. Result 0, 2 when the history file cannot be opened, 3 when the packed
// file cannot be written or put in place (the old history file is then left as it was);
// `why`, when given, then names the file and the system's reason.
int show_history(Context& ctx, TextStream& out, std::string_view date_or_tag, bool pack, Status* why = nullptr);

}  // namespace vellomar
