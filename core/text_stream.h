#pragma once
// Where listings and reports go: the console, a text file or (in tests) a string. Layouts
// write "\n" for a line end; a text file turns it into CR LF, as list files are read on DOS.
#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/write_behind.h"

namespace vellomar {

class Screen;

class TextStream {
 public:
  virtual ~TextStream() = default;
  TextStream() = default;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  // A stream with a buffer takes the piece into it here: the layouts write a few dozen short
  // pieces for every record, and most of them only need copying. What does not fit, and
  // every piece for a stream without a buffer, goes to take().
  void write(std::string_view text) {
    if (text.size() <= static_cast<std::size_t>(end_ - next_)) {
      // The position moves before the copy: the next piece need not wait for this one.
      char* const at = next_;
      next_ = at + text.size();
      if (!text.empty()) std::memcpy(at, text.data(), text.size());
      return;
    }
    write_past_buffer(text);
  }
  // `count` spaces: the layouts fill their fields up with them.
  void write_spaces(std::size_t count) {
    if (count <= static_cast<std::size_t>(end_ - next_)) {
      char* const at = next_;
      next_ = at + count;
      if (count != 0) std::memset(at, ' ', count);  // a stream without a buffer has no `at`
      return;
    }
    write_spaces_past_buffer(count);
  }
  // `text` cut or filled up with spaces to exactly `width` characters ("%-N.Ns"). Out of
  // line: inlined where the widths are known, the copies became slow string instructions.
  void write_fitted(std::string_view text, std::size_t width);
  // A number as "%d" or "%u" writes it.
  template <typename Number>
  void write_number(Number value) {
    constexpr std::size_t kLongest = 24;  // any 64-bit number with its sign
    if (kLongest <= static_cast<std::size_t>(end_ - next_)) {
      if (std::cmp_greater_equal(value, 0) && std::cmp_less(value, 10000)) {
        next_ = write_below_10000(next_, static_cast<unsigned>(value));
        return;
      }
      next_ = std::to_chars(next_, next_ + kLongest, value).ptr;
      return;
    }
    char digits[kLongest];
    const char* end = std::to_chars(digits, digits + kLongest, value).ptr;
    write_past_buffer(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  // The format is one of our literals; record texts go in as arguments.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual bool failed() const { return false; }
  // The first `length` bytes of `buffer` (of `size` bytes), as write() takes them; a stream
  // that can write them behind takes the buffer instead and gives back an empty one of the
  // same size.
  virtual void write_buffer(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) {
    (void)size;
    write(std::string_view(buffer.get(), length));
  }

 protected:
  // Text the buffer has no room for (all text, without a buffer). The buffer's contents come
  // first: the stream hands them on (or makes room) before it deals with `text`.
  virtual void take(std::string_view text) = 0;

  // Writes go to [next, end) of a buffer beginning at `begin`; what was written so far is
  // [begin, next).
  void set_buffer(char* begin, char* next, char* end) {
    begin_ = begin;
    next_ = next;
    end_ = end;
  }
  std::string_view buffered() const { return std::string_view(begin_, static_cast<std::size_t>(next_ - begin_)); }
  void clear_buffer() { next_ = begin_; }

 private:
  // Dates, addresses and counts are nearly all numbers of up to four digits: they are
  // written front to back, two digits at a time, without measuring them first.
  static char* write_below_10000(char* at, unsigned value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324"
        "25262728293031323334353637383940414243444546474849"
        "50515253545556575859606162636465666768697071727374"
        "75767778798081828384858687888990919293949596979899";
    if (value < 10) {
      *at = static_cast<char>('0' + value);
      return at + 1;
    }
    if (value < 100) {
      std::memcpy(at, kPairs + 2 * value, 2);
      return at + 2;
    }
    if (value < 1000) {
      *at = static_cast<char>('0' + value / 100);
      std::memcpy(at + 1, kPairs + 2 * (value % 100), 2);
      return at + 3;
    }
    std::memcpy(at, kPairs + 2 * (value / 100), 2);
    std::memcpy(at + 2, kPairs + 2 * (value % 100), 2);
    return at + 4;
  }

  // The slow paths stay out of line, so that the writes above are small enough to inline.
  void write_past_buffer(std::string_view text);
  void write_spaces_past_buffer(std::size_t count);

  char* begin_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Unbuffered: the console shows each piece in the order it was written, among the screen's
// own writes.
class ScreenStream final : public TextStream {
 public:
  explicit ScreenStream(Screen& screen) : screen_(screen) {}
  void write_buffer(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) override;

 protected:
  void take(std::string_view text) override;

 private:
  Screen& screen_;
};

// Text put together in memory, to go on to another stream in one write: a layout writes a
// few dozen short pieces for every record, and a file or the screen takes them cheapest at
// once. The buffer grows to hold whatever is written and keeps its size for the next text.
class TextBuffer : public TextStream {
 public:
  explicit TextBuffer(std::size_t start_size);
  std::size_t size() const { return buffered().size(); }
  // What was written since the last call, to `out` in one piece.
  void write_to(TextStream& out);
  // The same, with the buffer itself handed to `out` (write_buffer): a stream that writes
  // behind keeps it and gives back an empty one of the same size.
  void hand_to(TextStream& out);

 protected:
  void take(std::string_view text) override;

 private:
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
};

class StringStream final : public TextStream {
 public:
  const std::string& str() const { return text_; }

 protected:
  void take(std::string_view text) override { text_.append(text); }

 private:
  std::string text_;
};

// Text mode: each "\n" is written as CR LF. Flushed by flush() and when destroyed.
class TextFileStream final : public TextStream, private BehindWrites {
 public:
  // The text is gathered as it was written and translated a buffer at a time, so the line
  // ends are found in long runs instead of piece by piece; file systems take large writes
  // much faster (the page cache takes them in larger pieces), so the translation of a whole
  // buffer goes out in one write. A message or a report fills little of the usual buffer;
  // a published list of tens of megabytes gets the large one. A full buffer is translated
  // and written behind (see BehindWrites) while the next one fills.
  static constexpr std::size_t kBufferSize = 256 * 1024;
  static constexpr std::size_t kLargeBufferSize = 512 * 1024;
  enum class Buffer { kUsual, kLarge };

  explicit TextFileStream(std::unique_ptr<File> file, Buffer buffer = Buffer::kUsual);
  ~TextFileStream() override;
  // Writes what the buffer holds once the buffers on their way are written: the status of
  // every write since the stream was opened.
  Status flush();
  bool failed() const override { return !status_.ok() || BehindWrites::failed(); }

 protected:
  void take(std::string_view text) override;

 private:
  // Translates `text` (at most kLargeBufferSize bytes) and writes it to the file.
  Status write_out(std::string_view text) override;
  // The buffer goes to be written; it is empty afterwards.
  void hand_off();

  std::unique_ptr<File> file_;
  std::size_t size_;              // of the buffer
  std::unique_ptr<char[]> text_;  // the text as written; translated into twice its size
  Status status_;                 // of the writes made on this thread
};

}  // namespace vellomar
