// Whole-file reading and writing on top of open(), for any FileSystem.
#include <array>

#include "platform/file_system.h"

namespace vellomar {

Status FileSystem::read_file(const std::string& path, std::string& contents) {
  // Cleared before opening, so a failed open leaves it empty; a read failing later leaves the
  // bytes gathered so far.
  contents.clear();
  std::unique_ptr<File> file;
  Status s = open(path, OpenMode::kRead, file);
  std::array<std::uint8_t, 65536> buffer;
  while (s.ok()) {
    std::size_t got = 0;
    s = file->read(buffer, got);
    // A zero count ends the loop at end of file or on error; `s` tells which.
    if (got == 0) break;
    contents.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  return s;
}

// The first failing step skips the rest and is returned. The file is not removed then;
// replace_file does that for its temporary one.
Status FileSystem::write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::unique_ptr<File> file;
  Status s = open(path, OpenMode::kCreate, file);
  if (s.ok()) s = file->write(bytes);
  if (s.ok()) s = file->flush(true);
  return s;
}

Status FileSystem::write_file(const std::string& path, const std::string& bytes) {
  return write_file(path, std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace vellomar
