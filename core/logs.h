#pragma once
// The activity log and ERROR.LOG: stamped lines, CR LF, flushed one at a time.
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace vellomar {

struct Context;

class LogFile {
 public:
  // Opens for appending; a new file gets its header lines, an existing one a separator.
  // Result 0, or 2 when the file can be neither opened nor created (the log stays closed).
  int open(FileSystem& fs, const Clock& clock, const std::string& path, std::string_view header);
  // One stamped line; an empty message leaves the stamp without a line end.
  void write_line(const Clock& clock, std::string_view message);
  bool is_open() const { return file_ != nullptr; }
  void close() { file_.reset(); }

 private:
  void write_bytes(std::string_view bytes);
  std::unique_ptr<File> file_;
};

struct Logs {
  LogFile activity;
  LogFile error;
};

// " 5-Jan-04 14:07  ": the stamp in front of every line.
std::string log_stamp(const CivilTime& now);

int open_activity_log(Context& ctx);  // the configured logfile
int open_error_log(Context& ctx);     // "ERROR.LOG"
int log_activity(Context& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
int log_error(Context& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The message formatted into the 512-byte buffer: at most 511 characters.
std::string format_log_message(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace vellomar
