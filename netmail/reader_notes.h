#pragma once
// Where the message readers' activity-log lines and console texts go. The caller ties them
// to the run's log and screen; tests and fuzz targets collect them.
#include <string>
#include <string_view>
#include <vector>

namespace vellomar {

class ReaderNotes {
 public:
  virtual ~ReaderNotes() = default;
  virtual void log(std::string_view message) = 0;   // one activity-log line, without its stamp
  virtual void console(std::string_view text) = 0;  // console text exactly as given
};

class CollectedNotes final : public ReaderNotes {
 public:
  void log(std::string_view message) override { log_lines.emplace_back(message); }
  void console(std::string_view text) override { console_text.append(text); }

  std::vector<std::string> log_lines;
  std::string console_text;
};

}  // namespace vellomar
