/*
 * Writes stamped lines to two log files kept in the context. Both are opened through
 * LogFile::open, which starts each run with a separator or a header. After that log_activity and
 * log_error hand their arguments to vlog, which formats them for write_line. Until a log has been
 * opened successfully, messages for it are dropped, so callers need no check of their own.
 */
#include "core/logs.h"

#include <cstdarg>
#include <span>

#include "core/echo_record.h"
#include "platform/format.h"
#include "core/context.h"

namespace vellomar {
namespace {

constexpr const char* kErrorLogName = "ERROR.LOG";
constexpr const char* kRunSeparator = "---------------------------------------------";  // 45
constexpr std::size_t kLogMessageLimit = 511;  // what a 512-byte buffer holds
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void vlog(Context& ctx, LogFile& log, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
void vlog(Context& ctx, LogFile& log, const char* format, va_list args) {
  // Checked ahead of the formatting, so a closed log costs neither that nor a clock reading.
  if (!log.is_open()) return;
  log.write_line(ctx.clock, format_log_message(format, args));
}

}  // namespace

std::string log_stamp(const CivilTime& now) {
  // A month outside 1 to 12 is shown as "Jan", which keeps the index inside the table.
  const int month = now.month >= 1 && now.month <= 12 ? now.month - 1 : 0;
  return format_text("%2d-%s-%02d %02d:%02d  ", now.day, kMonths[month], now.year % 100, now.hour,
                     now.minute);
}

std::string format_log_message(const char* format, va_list args) {
  std::string message = vformat_text(format, args);
  // A 600-character message keeps its first 511; the stamp and line end are added later and do not
  // count.
  if (message.size() > kLogMessageLimit) message.resize(kLogMessageLimit);
  return message;
}

int LogFile::open(FileSystem& fs, const Clock& clock, const std::string& path, std::string_view header) {
  close();
  // Asked before the open, because appending creates a missing file and every log would then seem
  // to have existed.
  const bool existed = fs.exists(path);
  if (!fs.open(path, OpenMode::kAppend, file_).ok()) {
    // is_open() looks only at the pointer, so nothing may remain in it after a failed open.
    file_.reset();
    return 2;
  }
  if (existed) {
    write_line(clock, kRunSeparator);
    return 0;
  }
  write_bytes("\r\n");
  write_line(clock, kRunSeparator);
  write_line(clock, header);
  write_line(clock, std::string(kRunSeparator) + "\r\n");  // an empty line below the header
  return 0;
}

void LogFile::write_line(const Clock& clock, std::string_view message) {
  if (!is_open()) return;
  std::string line = log_stamp(clock.local_now());
  // An empty message leaves the stamp without a line end; the next line continues behind it.
  if (!message.empty()) {
    line.append(message);
    line.append("\r\n");
  }
  write_bytes(line);
}

void LogFile::write_bytes(std::string_view bytes) {
  if (!is_open()) return;
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // A full disk costs log lines, never the run.
  if (file_->write(data).ok()) (void)file_->flush();
}

int open_activity_log(Context& ctx) {
  return ctx.logs.activity.open(ctx.fs, ctx.clock, ctx.cfg.logfile.str(),
                                format_text("%s Version %s System Log File", kProgramName, kProgramVersion));
}

int open_error_log(Context& ctx) {
  return ctx.logs.error.open(ctx.fs, ctx.clock, kErrorLogName,
                             format_text("%s Version %s System Error Log", kProgramName, kProgramVersion));
}

int log_activity(Context& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog(ctx, ctx.logs.activity, format, args);
  va_end(args);
  // The result is 1 even when the log is closed or the write failed.
  return 1;
}

int log_error(Context& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog(ctx, ctx.logs.error, format, args);
  va_end(args);
  return 1;
}

}  // namespace vellomar
