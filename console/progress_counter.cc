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

// A pass of unknown length may run long; it is counted from its first entry and shown once
// it is as long as a pass that gets a counter on a known total.
ProgressCounter::ProgressCounter(Terminal& terminal, const Clock& clock, OpenEnded total, int column)
    : terminal_(terminal),
      clock_(clock),
      total_(0),
      unit_(total.unit),
      column_(column),
      active_(terminal.output_is_terminal()),
      next_draw_(clock.since_start() + kProgressInterval) {}

void ProgressCounter::redraw_if_due(std::uint32_t done) {
  const std::chrono::milliseconds now = clock_.since_start();
  if (now < next_draw_) return;
  if (unit_ != nullptr && done < kProgressMinimumRecords) return;
  next_draw_ = now + kProgressInterval;
  const std::string counter = unit_ != nullptr
                                  ? format_text(" %u %s", static_cast<unsigned>(done), unit_)
                                  : format_text(" %u of %u", static_cast<unsigned>(done), static_cast<unsigned>(total_));
  std::string text = counter;
  const std::size_t padding = shown_ > counter.size() ? shown_ - counter.size() : 0;
  text.append(padding, ' ');
  show(text, padding);
  shown_ = counter.size();
  last_ = counter;
  hidden_ = false;
}

void ProgressCounter::show(const std::string& text, std::size_t back, bool flush) {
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
  if (flush) terminal_.flush();
}

// The rubbing out is not flushed: the pass's own text follows at once and goes out with it.
// Putting back is: the terminal then gets each piece of the pass's text with the counter
// behind it, never a piece without it, or the counter would be seen only now and then.
void ProgressCounter::hide() {
  if (!active_ || shown_ == 0) return;
  show(std::string(shown_, ' '), shown_, false);
  shown_ = 0;
  hidden_ = true;
}

void ProgressCounter::put_back() {
  if (!active_ || !hidden_) return;
  hidden_ = false;
  show(last_, 0);
  shown_ = last_.size();
}

void ProgressCounter::finish() {
  if (!active_) return;
  active_ = false;
  if (shown_ == 0) return;
  show(std::string(shown_, ' '), shown_);
  shown_ = 0;
}

}  // namespace vellomar
