/*
 * Gathers echo records in a work file that takes the real name only at commit; a non-null file_
 * marks the run as open, so append and commit are refused until create has succeeded.
 */
#include "imports/converts_file.h"

#include <vector>

namespace vellomar {

ConvertsFile::~ConvertsFile() {
  if (file_ == nullptr) return;
  file_.reset();
  (void)fs_.remove(work_path());  // best effort: the real file was never touched
}

Status ConvertsFile::create() {
  Status s = fs_.open(work_path(), OpenMode::kCreate, file_);
  if (!s.ok()) file_.reset();
  return s;
}

Status ConvertsFile::append(const ECHO& echo) {
  if (file_ == nullptr) return Status::invalid(work_path() + ": not open");
  const std::vector<std::uint8_t> bytes = write_echo_record(echo);
  Status s = file_->write(bytes);
  if (s.ok()) ++records_;
  return s;
}

Status ConvertsFile::commit() {
  if (file_ == nullptr) return Status::invalid(work_path() + ": not open");
  Status s = file_->flush(true);
  // Closed before the rename, even after a failed flush; the destructor then finds file_ null and
  // removes nothing.
  file_.reset();
  if (s.ok()) s = fs_.rename(work_path(), path_);
  if (!s.ok()) (void)fs_.remove(work_path());
  return s;
}

}  // namespace vellomar
