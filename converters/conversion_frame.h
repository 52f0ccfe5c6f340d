#pragma once
// What both converters do with one file: check its version, keep the old file under a
// backup name, and put the converted records in its place. The old file stays complete
// under its real name until the new one has been written in full; a failed conversion
// leaves everything as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vellomar {

// Where a converter's messages go (the screen, or a string in tests).
class ConverterOutput {
 public:
  virtual ~ConverterOutput() = default;
  virtual void write(std::string_view text) = 0;
};

class StringOutput final : public ConverterOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// One kind of file (database, group file, configuration) as one converter sees it.
struct FileKind {
  std::size_t record_size = 0;  // one old record
  bool single_record = false;   // a configuration: one record, read once
  // A configuration shorter than this is refused before anything changes; the bytes between
  // it and record_size are taken as zero.
  std::size_t shortest_single = 0;
  int new_version = 0;  // first byte of a file that is already converted
  int old_version = 0;  // required first byte; 0 = any other value is converted
  const char* already = "";
  const char* not_old = "";     // unused when old_version is 0
  const char* converting = "";  // may hold one "%s" for the file name
  const char* backup_line = "";
  const char* backup_name = "";
  const char* backup_taken = "";
  const char* what = "";  // "version 2 configuration file" and the like, for our own messages
  // One old record image (record_size bytes) into the new record's bytes.
  std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)> convert;
};

enum class Outcome {
  kConverted,
  kAlready,       // the file has the new version
  kNotOldVersion, // the file has neither version
  kBackupTaken,   // the backup name is in use; nothing changed
  kEmpty,         // nothing to convert
  kMissing,       // no such file
  kTooShort,      // a configuration too short to convert
  kFailed,        // a read or write error; the old file is in place, no backup left behind
};

// The exit code a run ending with this outcome returns: the refusals the converters have
// always had end with 0, a missing file and read or write errors with 1.
int exit_code_for(Outcome outcome);

// Converts `path` as `kind` says, printing the converter's lines to `out`.
Outcome convert_file(FileSystem& fs, ConverterOutput& out, const FileKind& kind, const std::string& path);

// A configuration, then the database its new record names (`database_named` reads the name
// from the converted file's bytes). When the database cannot be read or written, or its
// backup name is taken, the configuration is put back from its backup too, so that running
// the converter again does both; a database that does not exist leaves the converted
// configuration in place.
Outcome convert_config_and_database(FileSystem& fs, ConverterOutput& out, const FileKind& config,
                                    const std::string& config_path,
                                    const std::function<std::string(const std::string&)>& database_named,
                                    const FileKind& database);

}  // namespace vellomar
