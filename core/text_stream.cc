#include "core/text_stream.h"

#include <algorithm>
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

void TextStream::write_past_buffer(std::string_view text) { take(text); }

void TextStream::write_spaces_past_buffer(std::size_t count) {
  static constexpr std::string_view kSpaces = "                                                                                ";
  while (count > 0) {
    const std::size_t n = std::min(count, kSpaces.size());
    write(kSpaces.substr(0, n));
    count -= n;
  }
}

void ScreenStream::take(std::string_view text) { screen_.put(text); }

TextFileStream::TextFileStream(std::unique_ptr<File> file)
    : file_(std::move(file)), text_(new char[kBufferSize]), lines_(new char[2 * kBufferSize]) {
  set_buffer(text_.get(), text_.get(), text_.get() + kBufferSize);
}

void TextFileStream::take(std::string_view text) {
  write_lines(buffered());
  clear_buffer();
  if (text.size() <= kBufferSize) {
    write(text);  // into the buffer, which is empty now
    return;
  }
  for (; text.size() > kBufferSize; text.remove_prefix(kBufferSize)) write_lines(text.substr(0, kBufferSize));
  write(text);
}

void TextFileStream::write_lines(std::string_view text) {
  if (text.empty() || !status_.ok()) return;
  // A line at a time: list files are almost nothing but line text.
  char* out = lines_.get();
  for (;;) {
    const auto* line_end = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
    if (line_end == nullptr) break;
    const std::size_t length = static_cast<std::size_t>(line_end - text.data());
    std::memcpy(out, text.data(), length);
    out += length;
    *out++ = '\r';
    *out++ = '\n';
    text.remove_prefix(length + 1);
  }
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(lines_.get());
  status_ = file_->write(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(out - lines_.get())));
  if (status_.ok()) status_ = file_->flush();
}

Status TextFileStream::flush() {
  write_lines(buffered());
  clear_buffer();
  return status_;
}

TextFileStream::~TextFileStream() { (void)flush(); }

}  // namespace vellomar
