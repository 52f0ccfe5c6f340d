/*
 * Puts the faults a test asked for between the program and a real file system. Opening a file
 * checks the faults for its name, opens the real file and wraps it in a FaultFile, which asks
 * again at each read, write and flush. Limits and counts live in the file system under the file's
 * name, so two handles on one name draw on the same budget. A FaultFile keeps a reference to its
 * file system and must not outlive it.
 */
#include "tests/support/fault_file_system.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace vellomar::testing {
namespace {

// Passes every call on to the real file and asks the file system, call by call, whether
// this one is to fail, so faults set after the opening still take effect.
class FaultFile final : public File {
 public:
  FaultFile(std::unique_ptr<File> target, std::string path, FaultFileSystem& fs)
      : target_(std::move(target)), path_(std::move(path)), fs_(fs) {}
  // A rule is checked first, then the read budget and the bad spot each shorten the buffer. With
  // 10 bytes left, a bad spot at 6 and a 20-byte read from 0, the buffer shrinks to 10, then to 6;
  // the next read starts at 6 and fails.
  Status read(std::span<std::uint8_t> buffer, std::size_t& got) override {
    const auto held = fs_.lock();
    got = 0;
    if (Status s = fs_.injected(FileOp::kRead, path_); !s.ok()) return s;
    std::int64_t* left = fs_.readable_for(path_);
    if (left != nullptr && *left <= 0) return Status::io_error(path_, EIO);
    if (left != nullptr) buffer = buffer.first(std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(*left)));
    if (const std::int64_t* bad = fs_.bad_spot_for(path_)) {
      const std::int64_t at = target_->tell();
      if (at == *bad) return Status::io_error(path_, EIO);
      if (at < *bad && *bad - at < static_cast<std::int64_t>(buffer.size())) {
        buffer = buffer.first(static_cast<std::size_t>(*bad - at));
      }
    }
    Status s = target_->read(buffer, got);
    // Charges the bytes that arrived, not those requested, so a short read at the end of the file
    // costs no more than it gave.
    if (left != nullptr) *left -= static_cast<std::int64_t>(got);
    fs_.count_read(path_, got);
    return s;
  }
  // With room for 10 bytes, a first write of 6 leaves 4; a second write of 6 passes on 4, sets the
  // room to 0 and fails.
  Status write(std::span<const std::uint8_t> bytes) override {
    const auto held = fs_.lock();
    if (Status s = fs_.injected(FileOp::kWrite, path_); !s.ok()) return s;
    std::int64_t* room = fs_.room_for(path_);
    if (room == nullptr) return target_->write(bytes);
    // As a real full disk: what fits is written, then the write fails.
    const auto fits = static_cast<std::size_t>(std::max<std::int64_t>(*room, 0));
    if (bytes.size() <= fits) {
      *room -= static_cast<std::int64_t>(bytes.size());
      return target_->write(bytes);
    }
    if (fits > 0) (void)target_->write(bytes.first(fits));
    *room = 0;
    return Status::io_error(path_, ENOSPC);
  }
  Status seek(std::int64_t offset) override { return target_->seek(offset); }
  std::int64_t tell() const override { return target_->tell(); }
  Status size(std::int64_t& bytes) const override { return target_->size(bytes); }
  Status flush(bool sync) override {
    const auto held = fs_.lock();
    if (Status s = fs_.injected(FileOp::kFlush, path_); !s.ok()) return s;
    return target_->flush(sync);
  }
  Status set_read_buffer(std::size_t bytes) override { return target_->set_read_buffer(bytes); }
  void set_write_behind(std::size_t bytes) override { target_->set_write_behind(bytes); }

 private:
  std::unique_ptr<File> target_;
  std::string path_;
  FaultFileSystem& fs_;
};

}  // namespace

// "MAIL\3.msg" becomes "3.MSG", so files of the same name in different folders share their faults
// and counts. The cast to unsigned char matters because toupper is undefined for negative values.
std::string FaultFileSystem::key(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Each matching rule counts the call until one fires; rules after that one do not see it. With nth
// 2 the second call fails and the third passes, unless the rule is set to go on. A rename that
// matches a rule by both names counts once.
Status FaultFileSystem::injected(FileOp op, const std::string& path, const std::string& other) {
  const std::string name = key(path), other_name = other.empty() ? name : key(other);
  for (Rule& rule : rules_) {
    if (rule.op != op || (rule.name != name && rule.name != other_name && rule.name != "*")) continue;
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth || (rule.onward && rule.seen > rule.nth)) return Status::io_error(path, rule.error);
  }
  return Status();
}

// A name's own entry wins over "*", and the pointer leads into the map, so what a caller subtracts
// stays subtracted. Null means no limit.
std::int64_t* FaultFileSystem::room_for(const std::string& path) { return entry_for(room_, path); }
std::int64_t* FaultFileSystem::readable_for(const std::string& path) { return entry_for(readable_, path); }
std::int64_t* FaultFileSystem::bad_spot_for(const std::string& path) { return entry_for(bad_spots_, path); }

void FaultFileSystem::count_read(const std::string& path, std::size_t bytes) {
  Stat& s = stats_[key(path)];
  ++s.reads;
  s.bytes_read += bytes;
}

// The callback runs before the decision, so it sees the disk as it was, and a refused change is
// counted too. Counting starts with the object and clear() does not reset it.
Status FaultFileSystem::change(const std::string& path) {
  changed();
  ++changes_;
  if (fail_change_ != 0 && changes_ == fail_change_) return Status::io_error(path, EIO);
  return Status();
}

// The attempt is recorded before any check, so opens() lists failed ones too, and a failure leaves
// `file` null.
Status FaultFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  const auto held = lock();
  file.reset();
  stats_[key(path)].opens.push_back(mode);
  // Calls the base class directly, so this removal meets no fault and is not counted as a change.
  if (matches(vanishing_, path)) (void)ForwardingFileSystem::remove(path);
  const bool writes = mode != OpenMode::kRead;
  if (writes && is_read_only(path)) return Status::io_error(path, EACCES);
  if (Status s = injected(FileOp::kOpen, path); !s.ok()) return s;
  if (writes) {
    if (Status s = injected(FileOp::kCreate, path); !s.ok()) return s;
    if (Status s = change(path); !s.ok()) return s;
  }
  Status s = ForwardingFileSystem::open(path, mode, file);
  if (s.ok()) file = std::make_unique<FaultFile>(std::move(file), path, *this);
  return s;
}

Status FaultFileSystem::remove(const std::string& path) {
  const auto held = lock();
  if (is_read_only(path)) return Status::io_error(path, EACCES);
  if (Status s = injected(FileOp::kRemove, path); !s.ok()) return s;
  if (Status s = change(path); !s.ok()) return s;
  Status s = ForwardingFileSystem::remove(path);
  changed();
  return s;
}

// Only a failure by a rule can cost the target; a read-only name or a failed change leaves both
// files alone.
Status FaultFileSystem::rename(const std::string& from, const std::string& to) {
  const auto held = lock();
  if (is_read_only(to) || is_read_only(from)) return Status::io_error(from + " to " + to, EACCES);
  const Status refused = injected(FileOp::kRename, from, to);
  if (!refused.ok()) {
    if (failed_rename_loses_target) (void)ForwardingFileSystem::remove(to);
    return refused;
  }
  if (Status s = change(from); !s.ok()) return s;
  Status s = ForwardingFileSystem::rename(from, to);
  changed();
  return s;
}

Status FaultFileSystem::link(const std::string& existing, const std::string& new_name) {
  const auto held = lock();
  if (Status s = injected(FileOp::kLink, existing); !s.ok()) return s;
  if (Status s = change(existing); !s.ok()) return s;
  Status s = ForwardingFileSystem::link(existing, new_name);
  changed();
  return s;
}

// Only the read-only names are consulted here, so a file with no room left can still be reported
// as writable.
bool FaultFileSystem::can_write(const std::string& path) const {
  const auto held = lock();
  return !is_read_only(path) && ForwardingFileSystem::can_write(path);
}

}  // namespace vellomar::testing
