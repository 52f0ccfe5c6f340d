#include "console/progress_counter.h"

#include <string>

#include "platform/format.h"

namespace vellomar {

ProgressCounter::ProgressCounter(Terminal& terminal, const Clock& clock, std::uint32_t total, int column)
    : terminal_(terminal),
      clock_(clock),
      total_(total),
      column_(column),
      active_(terminal.output_is_terminal() && total >= kProgressMinimumRecords),
      next_draw_(clock.since_start() + kProgressInterval) {}

void ProgressCounter::redraw_if_due(std::uint32_t done) {
  const std::chrono::milliseconds now = clock_.since_start();
  if (now < next_draw_) return;
  next_draw_ = now + kProgressInterval;
  const std::string counter = format_text(" %u of %u", static_cast<unsigned>(done), static_cast<unsigned>(total_));
  std::string text = counter;
  const std::size_t padding = shown_ > counter.size() ? shown_ - counter.size() : 0;
  text.append(padding, ' ');
  show(text, padding);
  shown_ = counter.size();
}

void ProgressCounter::show(const std::string& text, std::size_t back) {
  // The counter's bytes are ours and move the cursor on purpose: they go out as terminal
  // commands, not as text whose control bytes would be shown.
  std::string bytes;
  if (column_ > 0) {
    bytes = format_text("\x1b" "7\x1b[%dG", column_);  // keep the cursor, go to the column
    bytes += text;
    bytes += "\x1b" "8";
  } else {
    // Backspaces instead of a carriage return keep what the line held before the counter;
    // the cursor stays behind the counter until the next redraw backs over it.
    bytes.assign(shown_, '\b');
    bytes += text;
    bytes.append(back, '\b');
  }
  terminal_.write_control(bytes);
  terminal_.flush();
}

void ProgressCounter::finish() {
  if (!active_) return;
  active_ = false;
  if (shown_ == 0) return;
  show(std::string(shown_, ' '), shown_);
  shown_ = 0;
}

}  // namespace vellomar
