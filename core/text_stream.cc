#include "core/text_stream.h"

#include <cstdarg>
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
  for (char c : text) {
    if (c == '\n') pending_ += '\r';
    pending_ += c;
  }
  if (pending_.size() >= 16384) (void)flush();
}

Status TextFileStream::flush() {
  if (!pending_.empty() && status_.ok()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.data());
    status_ = file_->write(std::span<const std::uint8_t>(bytes, pending_.size()));
    if (status_.ok()) status_ = file_->flush();
  }
  pending_.clear();
  return status_;
}

TextFileStream::~TextFileStream() { (void)flush(); }

}  // namespace vellomar
