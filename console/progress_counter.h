#pragma once
// The one-line counter of a long pass over the records ("12000 of 65535"), for someone
// watching a terminal. It appears only once the pass has run for a moment, is redrawn at
// most four times a second, and is rubbed out when the pass ends, leaving the cursor where
// it was. On a pipe or file it writes nothing, so redirected output is the same with it.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace vellomar {

// Passes over fewer records than this end before a counter would help.
inline constexpr std::uint32_t kProgressMinimumRecords = 5000;
inline constexpr std::chrono::milliseconds kProgressInterval{250};

class ProgressCounter {
 public:
  ProgressCounter(Terminal& terminal, const Clock& clock, std::uint32_t total);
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

  Terminal& terminal_;
  const Clock& clock_;
  std::uint32_t total_;
  bool active_;
  std::uint32_t calls_ = 0;
  std::chrono::milliseconds next_draw_;
  std::size_t shown_ = 0;  // characters of the counter on the screen now
};

}  // namespace vellomar
