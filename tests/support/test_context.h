#pragma once
// A whole program context for unit tests: a fresh temporary folder as the file system root,
// a fake clock, a scripted terminal and a recording process runner.
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"
#include "platform/scripted_terminal.h"
#include "core/context.h"

namespace vellomar::testing {

// A folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Host path of a file inside the folder ("a/b.txt").
  std::string file(std::string_view relative) const { return path_ + "/" + std::string(relative); }

 private:
  std::string path_;
};

// 2026-12-22 10:30:00 UTC, local time = UTC.
inline constexpr std::int64_t kTestNow = 1797935400;

struct TestContext {
  explicit TestContext(std::string_view keys = {}, bool is_terminal = false);
  TempDir dir;
  std::unique_ptr<FileSystem> fs;
  FakeClock clock{kTestNow, 0};
  ScriptedTerminal terminal;
  RecordingProcessRunner runner;
  std::unique_ptr<Context> ctx;

  // Whole-file access inside the folder, for fixtures and checks.
  void write(const std::string& name, std::string_view bytes);
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
};

}  // namespace vellomar::testing
