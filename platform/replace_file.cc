// Replacing a whole file so that its real name always holds a complete file.
#include "platform/file_system.h"

namespace vellomar {

namespace {

// The old file under the backup name: a hard link costs nothing and cannot half-fail;
// a copy serves where the file system refuses links.
Status keep_backup(FileSystem& fs, const std::string& path, const std::string& backup) {
  if (fs.exists(backup)) {
    Status s = fs.remove(backup);
    if (!s.ok()) return s;
  }
  if (fs.link(path, backup).ok()) return Status();
  std::string old_bytes;
  Status s = fs.read_file(path, old_bytes);
  if (s.ok()) s = fs.write_file(backup, old_bytes);
  return s;
}

}  // namespace

Status replace_file(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> bytes,
                    const std::string& backup) {
  const std::string temp = path + ".new";
  Status s = fs.write_file(temp, bytes);
  if (s.ok() && !backup.empty() && fs.exists(path)) s = keep_backup(fs, path, backup);
  if (s.ok()) s = fs.rename(temp, path);
  if (!s.ok()) (void)fs.remove(temp);  // best effort: `path` still holds the old file
  return s;
}

}  // namespace vellomar
