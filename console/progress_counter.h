#pragma once
// The one-line counter of a long pass over the records ("12000 of 65535"), for someone
// watching a terminal. It appears only once the pass has run for a moment, is redrawn at
// most four times a second, and is rubbed out when the pass ends, leaving the cursor where
// it was. On a pipe or file it writes nothing, so redirected output is the same with it.
// A pass that writes a line of its own for each record (SORT) gives the counter a column:
// it is then drawn at that column of the cursor's line, out of the way of the pass's text.
// A pass over a text list does not know its total up front: its counter shows the entries
// done so far ("12000 entries") and appears only past kProgressMinimumRecords of them. A
// pass that writes text of its own while the counter runs rubs it out first (hide) and
// puts it back behind the new text (put_back), so the counter never stands inside its text.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace vellomar {

// Passes over fewer records than this end before a counter would help.
inline constexpr std::uint32_t kProgressMinimumRecords = 5000;
inline constexpr std::chrono::milliseconds kProgressInterval{250};

// The total of a pass that is not known up front; `unit` names what is counted.
struct OpenEnded {
  const char* unit;
};

class ProgressCounter {
 public:
  // `column` 0: at the cursor; otherwise at that column (1-based) of the cursor's line.
  ProgressCounter(Terminal& terminal, const Clock& clock, std::uint32_t total, int column = 0);
  ProgressCounter(Terminal& terminal, const Clock& clock, OpenEnded total, int column = 0);
  ~ProgressCounter() { finish(); }
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;

  // `done` records of the total are through. Cheap enough to call for every record.
  void update(std::uint32_t done) {
    if (!active_ || (++calls_ & 0xFF) != 0) return;
    redraw_if_due(done);
  }
  // Rubs the counter out (once; later calls do nothing).
  void finish();
  // Rubs the counter out for text of the pass's own; the next put_back draws it again.
  void hide();
  // Draws again, at the cursor or the column as always, the counter hide rubbed out.
  void put_back();

 private:
  void redraw_if_due(std::uint32_t done);
  // `text` over the counter shown, at the cursor (then `back` steps back) or at the column.
  void show(const std::string& text, std::size_t back, bool flush = true);

  Terminal& terminal_;
  const Clock& clock_;
  std::uint32_t total_;
  const char* unit_ = nullptr;  // an open-ended count of these, or null for "<done> of <total>"
  int column_;
  bool active_;
  std::uint32_t calls_ = 0;
  std::chrono::milliseconds next_draw_;
  std::size_t shown_ = 0;  // characters of the counter on the screen now
  std::string last_;       // the counter as last drawn
  bool hidden_ = false;    // rubbed out by hide, to come back at put_back
};

}  // namespace vellomar
