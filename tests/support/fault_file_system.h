#pragma once
// The one fault-injecting file system of the tests: it passes every call on to a real one
// and breaks only what a test asks for, by file name (the last part of the path, letter
// case ignored).
//   - read_only(name): opening the file to write or create fails with EACCES, as a file
//     the user may not write; reading it works. Renames onto it and its removal fail too.
//   - full_after(name, bytes): writes to the file fail with ENOSPC once `bytes` have been
//     written through this file system (0: the first write fails), as a full disk.
#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace vellomar::testing {

class FaultFileSystem final : public ForwardingFileSystem {
 public:
  explicit FaultFileSystem(FileSystem& target) : ForwardingFileSystem(target) {}

  void read_only(const std::string& name) { read_only_[key(name)] = true; }
  void full_after(const std::string& name, std::int64_t bytes) { room_[key(name)] = bytes; }
  void clear() {
    read_only_.clear();
    room_.clear();
  }

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  bool can_write(const std::string& path) const override;

  static std::string key(const std::string& path);

 private:
  bool is_read_only(const std::string& path) const { return read_only_.count(key(path)) != 0; }
  std::map<std::string, bool> read_only_;
  std::map<std::string, std::int64_t> room_;  // bytes that may still be written, per name
};

}  // namespace vellomar::testing
