#pragma once
// Whole records written to a new file through a buffer: a pass that rewrites a large
// database (PACK, SORT) then makes one system call per block instead of one per record.
// The bytes in the file are the same; a failed write is kept and reported by every later
// call, so a pass can check once per record as it did without the buffer. The first record
// goes straight to the file, so a file that takes no writes at all fails on it, as it would
// without the buffer; a pass whose records have effects elsewhere (PACK removes rule files)
// calls push() before each such effect, so none happens behind a failed write.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/file_system.h"

namespace vellomar {

class RecordFileWriter {
 public:
  static constexpr std::size_t kBufferSize = 128 * 1024;

  explicit RecordFileWriter(File& file) : file_(file) { pending_.reserve(kBufferSize); }
  RecordFileWriter(const RecordFileWriter&) = delete;
  RecordFileWriter& operator=(const RecordFileWriter&) = delete;

  // False once a write has failed.
  bool write(std::span<const std::uint8_t> bytes) {
    if (!status_.ok()) return false;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (first_ || pending_.size() >= kBufferSize) push();
    first_ = false;
    return status_.ok();
  }
  // Everything written so far into the file. False once a write has failed.
  bool push() {
    if (status_.ok() && !pending_.empty()) status_ = file_.write(pending_);
    pending_.clear();
    return status_.ok();
  }
  // Everything written so far into the file, and onto the disk when `sync`.
  Status flush(bool sync) {
    if (push()) status_ = file_.flush(sync);
    return status_;
  }

 private:

  File& file_;
  std::vector<std::uint8_t> pending_;
  Status status_;
  bool first_ = true;
};

}  // namespace vellomar
