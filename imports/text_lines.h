#pragma once
// Lines of an outside text list (an EList, an old "**" list), read the way the imports expect
// them: each line whole up to the 1280-byte line buffer, so at most 1279 characters (the rest
// of a longer line is dropped, never taken as a line of its own); CR LF ends a line like LF;
// the line ends behind a line are consumed with it, so an empty line is never returned.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vellomar {

inline constexpr std::size_t kImportLineBuffer = 1280;
inline constexpr std::size_t kImportLineLimit = kImportLineBuffer - 1;

class TextLines {
 public:
  explicit TextLines(File& file) : file_(file) {}

  // The next line without its line end; false at the end of the input or on a read error.
  // A NUL byte ends the line's text as it would in a C string (the rest is dropped); a
  // Ctrl-Z ends the input, as a DOS text read of these files did.
  bool next(std::string& line);
  // The next call of next() gives `line` again (one line of look-back).
  void unread(std::string line) { pushed_ = std::move(line); }
  // True when no line is left (only line ends, or nothing, behind the last one).
  bool at_end();
  // Ok, or the read error that ended the input early.
  const Status& status() const { return status_; }

 private:
  int get();   // a byte, '\n' for CR LF, or -1 at the end
  int peek();  // the byte get() would see first, or -1
  bool fill();

  File& file_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(16384);
  std::size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
  Status status_;
  std::optional<std::string> pushed_;
};

}  // namespace vellomar
