#pragma once
// Where listings and reports go: the console, a text file or (in tests) a string. Layouts
// write "\n" for a line end; a text file turns it into CR LF, as list files are read on DOS.
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vellomar {

class Screen;

class TextStream {
 public:
  virtual ~TextStream() = default;
  virtual void write(std::string_view text) = 0;
  // The format is one of our literals; record texts go in as arguments.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual bool failed() const { return false; }
};

class ScreenStream final : public TextStream {
 public:
  explicit ScreenStream(Screen& screen) : screen_(screen) {}
  void write(std::string_view text) override;

 private:
  Screen& screen_;
};

class StringStream final : public TextStream {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Text mode: each "\n" is written as CR LF. Flushed by flush() and when destroyed.
class TextFileStream final : public TextStream {
 public:
  explicit TextFileStream(std::unique_ptr<File> file) : file_(std::move(file)) {}
  ~TextFileStream() override;
  void write(std::string_view text) override;
  Status flush();
  bool failed() const override { return !status_.ok(); }

 private:
  static constexpr std::size_t kFlushSize = 128 * 1024;  // file systems take large writes much faster
  std::unique_ptr<File> file_;
  std::string pending_;
  Status status_;
};

}  // namespace vellomar
