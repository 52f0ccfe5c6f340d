#pragma once
// CONVERTS.DAT, the file the list imports leave their records in: whole echo records in the
// layout of the echo database, one per accepted entry, in input order. Each import writes it
// anew; the records go to a work file that replaces CONVERTS.DAT only when the import ends
// well, so a run that fails half-way leaves the last complete file in place.
#include <memory>
#include <string>

#include "core/echo_record.h"
#include "platform/file_system.h"

namespace vellomar {

inline constexpr const char* kConvertsFile = "CONVERTS.DAT";

class ConvertsFile {
 public:
  explicit ConvertsFile(FileSystem& fs, std::string path = kConvertsFile) : fs_(fs), path_(std::move(path)) {}
  ConvertsFile(const ConvertsFile&) = delete;
  ConvertsFile& operator=(const ConvertsFile&) = delete;
  ~ConvertsFile();  // an uncommitted work file is removed; the real file stays as it was

  // Creates the work file; on failure nothing is left behind.
  Status create();
  // One whole record (2481 bytes) behind the ones before.
  Status append(const ECHO& echo);
  // Flushes and syncs the work file and renames it over the real name.
  Status commit();

  const std::string& path() const { return path_; }
  int records() const { return records_; }

 private:
  std::string work_path() const { return path_ + ".new"; }

  FileSystem& fs_;
  std::string path_;
  std::unique_ptr<File> file_;
  int records_ = 0;
};

}  // namespace vellomar
