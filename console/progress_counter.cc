#include "console/progress_counter.h"

#include <string>

#include "platform/format.h"

namespace vellomar {

ProgressCounter::ProgressCounter(Terminal& terminal, const Clock& clock, std::uint32_t total)
    : terminal_(terminal),
      clock_(clock),
      total_(total),
      active_(terminal.output_is_terminal() && total >= kProgressMinimumRecords),
      next_draw_(clock.since_start() + kProgressInterval) {}

void ProgressCounter::redraw_if_due(std::uint32_t done) {
  const std::chrono::milliseconds now = clock_.since_start();
  if (now < next_draw_) return;
  next_draw_ = now + kProgressInterval;
  // Backspaces instead of a carriage return keep what the line held before the counter.
  std::string text(shown_, '\b');
  const std::string counter = format_text(" %u of %u", static_cast<unsigned>(done), static_cast<unsigned>(total_));
  text += counter;
  if (counter.size() < shown_) {
    const std::size_t extra = shown_ - counter.size();
    text.append(extra, ' ');
    text.append(extra, '\b');
  }
  shown_ = counter.size();
  terminal_.write(text);
  terminal_.flush();
}

void ProgressCounter::finish() {
  if (!active_) return;
  active_ = false;
  if (shown_ == 0) return;
  std::string text(shown_, '\b');
  text.append(shown_, ' ');
  text.append(shown_, '\b');
  terminal_.write(text);
  terminal_.flush();
  shown_ = 0;
}

}  // namespace vellomar
