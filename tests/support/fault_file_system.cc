#include "tests/support/fault_file_system.h"

#include <cctype>
#include <cerrno>

namespace vellomar::testing {
namespace {

class FullDiskFile final : public File {
 public:
  FullDiskFile(std::unique_ptr<File> target, std::string path, std::int64_t& room)
      : target_(std::move(target)), path_(std::move(path)), room_(room) {}
  Status read(std::span<std::uint8_t> buffer, std::size_t& got) override { return target_->read(buffer, got); }
  // As a real full disk: what fits is written, then the write fails.
  Status write(std::span<const std::uint8_t> bytes) override {
    const auto fits = static_cast<std::size_t>(std::max<std::int64_t>(room_, 0));
    if (bytes.size() <= fits) {
      room_ -= static_cast<std::int64_t>(bytes.size());
      return target_->write(bytes);
    }
    if (fits > 0) (void)target_->write(bytes.first(fits));
    room_ = 0;
    return Status::io_error(path_, ENOSPC);
  }
  Status seek(std::int64_t offset) override { return target_->seek(offset); }
  std::int64_t tell() const override { return target_->tell(); }
  Status size(std::int64_t& bytes) const override { return target_->size(bytes); }
  Status flush(bool sync) override { return target_->flush(sync); }

 private:
  std::unique_ptr<File> target_;
  std::string path_;
  std::int64_t& room_;
};

}  // namespace

std::string FaultFileSystem::key(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

Status FaultFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  if (mode != OpenMode::kRead && is_read_only(path)) {
    file.reset();
    return Status::io_error(path, EACCES);
  }
  Status s = ForwardingFileSystem::open(path, mode, file);
  const auto room = room_.find(key(path));
  if (s.ok() && room != room_.end()) file = std::make_unique<FullDiskFile>(std::move(file), path, room->second);
  return s;
}

Status FaultFileSystem::remove(const std::string& path) {
  if (is_read_only(path)) return Status::io_error(path, EACCES);
  return ForwardingFileSystem::remove(path);
}

Status FaultFileSystem::rename(const std::string& from, const std::string& to) {
  if (is_read_only(to) || is_read_only(from)) return Status::io_error(from + " to " + to, EACCES);
  return ForwardingFileSystem::rename(from, to);
}

bool FaultFileSystem::can_write(const std::string& path) const {
  return !is_read_only(path) && ForwardingFileSystem::can_write(path);
}

}  // namespace vellomar::testing
