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
  // Copied a line at a time: list files are large and almost nothing but line text.
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos) {
      pending_.append(text);
      break;
    }
    pending_.append(text.substr(0, line_end));
    pending_.append("\r\n");
    text.remove_prefix(line_end + 1);
  }
  if (pending_.size() >= kFlushSize) (void)flush();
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
