#include "core/text_stream.h"

#include <cstdarg>
#include <span>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

void TextStream::write_fitted(std::string_view text, std::size_t width) {
  const std::size_t length = std::min(text.size(), width);
  // A field is at most a line wide. With room for a line in the buffer, the line's worth of
  // spaces goes in as stores of a known size and the text over them: one call, not two.
  constexpr std::size_t kLine = 80;
  if (width <= kLine && kLine <= static_cast<std::size_t>(end_ - next_)) {
    std::memset(next_, ' ', kLine);
    if (length != 0) std::memcpy(next_, text.data(), length);
    next_ += width;
    return;
  }
  write(text.substr(0, length));
  write_spaces(width - length);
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

void ScreenStream::write_buffer(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) {
  screen_.put_buffer(buffer, length, size);
}

TextBuffer::TextBuffer(std::size_t start_size) : capacity_(start_size), buffer_(new char[capacity_]) {
  set_buffer(buffer_.get(), buffer_.get(), buffer_.get() + capacity_);
}

void TextBuffer::write_to(TextStream& out) {
  if (buffered().empty()) return;
  out.write(buffered());
  clear_buffer();
}

void TextBuffer::hand_to(TextStream& out) {
  if (buffered().empty()) return;
  out.write_buffer(buffer_, buffered().size(), capacity_);
  set_buffer(buffer_.get(), buffer_.get(), buffer_.get() + capacity_);
}

// A piece past the end of the buffer: it grows to hold it and what is there already.
void TextBuffer::take(std::string_view text) {
  const std::size_t length = buffered().size();
  capacity_ = 2 * (length + text.size());
  std::unique_ptr<char[]> larger(new char[capacity_]);
  if (length != 0) std::memcpy(larger.get(), buffer_.get(), length);
  buffer_ = std::move(larger);
  set_buffer(buffer_.get(), buffer_.get() + length, buffer_.get() + capacity_);
  write(text);
}

TextFileStream::TextFileStream(std::unique_ptr<File> file, Buffer buffer)
    : file_(std::move(file)),
      size_(buffer == Buffer::kLarge ? kLargeBufferSize : kBufferSize),
      text_(new char[size_]) {
  set_buffer(text_.get(), text_.get(), text_.get() + size_);
}

// The buffer is full (or the piece larger than its room): it goes to be written and an
// empty one takes its place. A piece larger than a whole buffer goes a buffer at a time.
void TextFileStream::take(std::string_view text) {
  for (;;) {
    hand_off();
    if (text.size() <= size_) {
      write(text);  // into the buffer, which is empty now
      return;
    }
    std::memcpy(text_.get(), text.data(), size_);
    set_buffer(text_.get(), text_.get() + size_, text_.get() + size_);
    text.remove_prefix(size_);
  }
}

namespace {

// Copies `text` to `out` with each "\n" as CR LF; the end of what was written. `out` has
// room for twice the text.
char* copy_with_crlf(std::string_view text, char* out) {
  const char* in = text.data();
  const char* const end = in + text.size();
#ifdef __SSE2__
  // Sixteen bytes at a time, copied whole and then looked at: a line holds a few dozen of
  // them, and only a block with a line end needs more than the copy. For each line end the
  // block's bytes from it on are copied again one place further on, behind the CR put in
  // its place; each of those copies reaches the end of the block, so one look at the block
  // serves all its line ends. A copy reaches at most 15 bytes past the block's part of
  // what is written, and reads at most 15 past the block: at least 16 more bytes follow.
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (end - in >= 32) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    auto line_ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
    while (line_ends != 0) {
      const int at = __builtin_ctz(line_ends);
      line_ends &= line_ends - 1;
      out[at] = '\r';
      ++out;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
    }
    in += 16;
    out += 16;
  }
#endif
  // The rest a line at a time.
  for (;;) {
    const auto* line_end = static_cast<const char*>(std::memchr(in, '\n', static_cast<std::size_t>(end - in)));
    if (line_end == nullptr) break;
    const auto length = static_cast<std::size_t>(line_end - in);
    std::memcpy(out, in, length);
    out += length;
    *out++ = '\r';
    *out++ = '\n';
    in = line_end + 1;
  }
  std::memcpy(out, in, static_cast<std::size_t>(end - in));
  return out + (end - in);
}

}  // namespace

Status TextFileStream::write_out(std::string_view text) {
  if (text.empty()) return Status();
  // The translation goes out at once, so every text file shares one buffer for it (one
  // for each thread that writes): with a page for each letter written side by side, one
  // buffer stays in the cache where twenty-eight would not.
  thread_local const std::unique_ptr<char[]> lines(new char[2 * kLargeBufferSize]);
  const char* const end = copy_with_crlf(text, lines.get());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(lines.get());
  Status s = file_->write(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(end - lines.get())));
  if (s.ok()) s = file_->flush();
  return s;
}

void TextFileStream::hand_off() {
  if (!buffered().empty() && status_.ok() && !BehindWrites::hand_off(text_, buffered().size(), size_)) {
    status_ = write_out(buffered());
  }
  set_buffer(text_.get(), text_.get(), text_.get() + size_);
}

Status TextFileStream::flush() {
  const Status behind = wait();
  if (status_.ok()) status_ = behind;
  if (status_.ok()) status_ = write_out(buffered());
  clear_buffer();
  return status_;
}

TextFileStream::~TextFileStream() { (void)flush(); }

}  // namespace vellomar
