#pragma once
// The one-line counter of a long pass over the records ("12000 of 65535"), for someone
// watching a terminal. It appears only once the pass has run for a moment, is redrawn at
// most four times a second, and is rubbed out when the pass ends, leaving the cursor where
// it was. On a pipe or file it writes nothing, so redirected output is the same with it.
// A pass that writes a line of its own for each record (SORT) gives the counter a column:
// it is then drawn at that column of the cursor's line, out of the way of the pass's text.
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

class ProgressCounter {
 public:
  // `column` 0: at the cursor; otherwise at that column (1-based) of the cursor's line.
  ProgressCounter(Terminal& terminal, const Clock& clock, std::uint32_t total, int column = 0);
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

 private:
  void redraw_if_due(std::uint32_t done);
  // `text` over the counter shown, at the cursor (then `back` steps back) or at the column.
  void show(const std::string& text, std::size_t back);

  Terminal& terminal_;
  const Clock& clock_;
  std::uint32_t total_;
  int column_;
  bool active_;
  std::uint32_t calls_ = 0;
  std::chrono::milliseconds next_draw_;
  std::size_t shown_ = 0;  // characters of the counter on the screen now
};

}  // namespace vellomar
