/*
 * Turns a file read in blocks into text lines. Bytes pass from fill() through peek() and get() to
 * next(), while at_end() reads one line ahead and keeps it for the following next(). Once ended_
 * is set, no further block is read.
 */
#include "imports/text_lines.h"

#include <span>

namespace vellomar {
namespace {
constexpr int kEnd = -1;
constexpr int kCtrlZ = 0x1A;
}  // namespace

bool TextLines::fill() {
  if (ended_) return false;
  std::size_t got = 0;
  status_ = file_.read(std::span<std::uint8_t>(buffer_.data(), buffer_.size()), got);
  pos_ = 0;
  end_ = status_.ok() ? got : 0;
  if (end_ == 0) ended_ = true;
  return end_ > 0;
}

int TextLines::peek() {
  if (pos_ == end_ && !fill()) return kEnd;
  const int c = buffer_[pos_];
  if (c == kCtrlZ) {
    ended_ = true;
    // An emptied buffer sends later calls to fill(), which refuses, so nothing behind the Ctrl-Z
    // appears.
    pos_ = end_ = 0;
    return kEnd;
  }
  return c;
}

int TextLines::get() {
  const int c = peek();
  if (c == kEnd) return kEnd;
  ++pos_;
  // peek() may load the next block, so a CR LF split between two blocks is still one line end. A
  // CR alone stays in the text.
  if (c == '\r' && peek() == '\n') {
    ++pos_;
    return '\n';
  }
  return c;
}

bool TextLines::next(std::string& line) {
  if (pushed_) {
    line = std::move(*pushed_);
    pushed_.reset();
    return true;
  }
  int c = get();
  while (c == '\n') c = get();
  if (c == kEnd) return false;
  line.clear();
  bool text_ended = false;  // by a NUL or by the buffer's size
  for (; c != kEnd && c != '\n'; c = get()) {
    if (text_ended) continue;
    if (c == '\0' || line.size() == kImportLineLimit) {
      text_ended = true;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  return true;
}

bool TextLines::at_end() {
  if (pushed_) return false;
  std::string line;
  if (!next(line)) return true;
  pushed_ = std::move(line);
  return false;
}

}  // namespace vellomar
