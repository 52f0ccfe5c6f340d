#include "core/text_stream.h"

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <span>

#include "console/screen.h"
#include "platform/format.h"

namespace vellomar {

void TextStream::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  write(text);
}

void ScreenStream::write(std::string_view text) { screen_.put(text); }

void TextFileStream::write(std::string_view text) {
  // Copied a byte at a time into a buffer with room for every byte doubled: layouts write
  // short pieces, where a search for the line end per piece costs more than the copy.
  while (!text.empty()) {
    if (pending_ == nullptr) pending_ = std::make_unique<char[]>(kBufferSize);
    std::size_t room = (kBufferSize - used_) / 2;
    if (room == 0) {
      (void)flush();
      room = kBufferSize / 2;
    }
    const std::size_t n = std::min(room, text.size());
    char* out = pending_.get() + used_;
    for (const char c : text.substr(0, n)) {
      if (c == '\n') *out++ = '\r';
      *out++ = c;
    }
    used_ = static_cast<std::size_t>(out - pending_.get());
    text.remove_prefix(n);
  }
  if (used_ >= kFlushSize) (void)flush();
}

Status TextFileStream::flush() {
  if (used_ > 0 && status_.ok()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.get());
    status_ = file_->write(std::span<const std::uint8_t>(bytes, used_));
    if (status_.ok()) status_ = file_->flush();
  }
  used_ = 0;
  return status_;
}

TextFileStream::~TextFileStream() { (void)flush(); }

}  // namespace vellomar
