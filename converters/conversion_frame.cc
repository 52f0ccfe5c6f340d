#include "converters/conversion_frame.h"

#include <algorithm>

#include "platform/format.h"

namespace vellomar {
namespace {

// Our own texts with the file's name in place of "%s"; the name is never a format.
std::string with_name(std::string_view text, std::string_view name) {
  std::string result(text);
  if (const std::size_t at = result.find("%s"); at != std::string::npos) result.replace(at, 2, name);
  return result;
}

// Leaves the real name holding the old file and no backup of this run behind, whatever
// step failed: the file is renamed back if it went missing, then the backup goes.
void undo(FileSystem& fs, ConverterOutput& out, const std::string& path, const std::string& backup) {
  if (!fs.exists(path) && fs.exists(backup)) {
    const Status s = fs.rename(backup, path);
    if (!s.ok()) {
      out.write(format_text("\nCannot put %s back: %s; the old file is %s", path.c_str(), s.message().c_str(),
                            backup.c_str()));
      return;
    }
  } else if (fs.exists(backup)) {
    (void)fs.remove(backup);  // a second name of the old file, made by this run
  }
  out.write(format_text("\n%s is left as it was", path.c_str()));
}

}  // namespace

int exit_code_for(Outcome outcome) {
  switch (outcome) {
    case Outcome::kConverted:
    case Outcome::kAlready:
    case Outcome::kNotOldVersion:
    case Outcome::kBackupTaken:
    case Outcome::kEmpty: return 0;
    case Outcome::kMissing:
    case Outcome::kTooShort:
    case Outcome::kFailed: return 1;
  }
  return 1;
}

Outcome convert_file(FileSystem& fs, ConverterOutput& out, const FileKind& kind, const std::string& path) {
  if (!fs.exists(path)) {
    out.write(format_text("\nCannot find %s, so it was not converted", path.c_str()));
    return Outcome::kMissing;
  }
  std::string old_bytes;
  if (const Status s = fs.read_file(path, old_bytes); !s.ok()) {
    out.write(format_text("\nCannot read %s; nothing was converted", s.message().c_str()));
    return Outcome::kFailed;
  }
  if (old_bytes.empty()) {
    out.write(format_text("\n%s is empty; there is nothing to convert", path.c_str()));
    return Outcome::kEmpty;
  }

  const int first = static_cast<std::uint8_t>(old_bytes[0]);
  if (first == kind.new_version) {
    out.write(kind.already);
    return Outcome::kAlready;
  }
  if (kind.old_version != 0 && first != kind.old_version) {
    out.write(kind.not_old);
    return Outcome::kNotOldVersion;
  }
  if (kind.single_record && old_bytes.size() < kind.shortest_single) {
    out.write(format_text("\n%s is too short for a %s (%zu bytes); nothing was converted", path.c_str(), kind.what,
                          old_bytes.size()));
    return Outcome::kTooShort;
  }

  out.write(with_name(kind.converting, path));
  out.write(kind.backup_line);
  const std::string backup = kind.backup_name;
  // Checked before anything is written: the old file must not replace an earlier backup.
  if (fs.exists(backup)) {
    out.write(kind.backup_taken);
    return Outcome::kBackupTaken;
  }

  const auto* data = reinterpret_cast<const std::uint8_t*>(old_bytes.data());
  std::vector<std::uint8_t> new_bytes;
  std::size_t dropped = 0;
  if (kind.single_record) {
    std::vector<std::uint8_t> image(kind.record_size, 0);
    std::copy_n(data, std::min(old_bytes.size(), kind.record_size), image.begin());
    new_bytes = kind.convert(image);
  } else {
    const std::size_t whole = old_bytes.size() / kind.record_size;
    for (std::size_t i = 0; i < whole; ++i) {
      const std::vector<std::uint8_t> record =
          kind.convert(std::span<const std::uint8_t>(data + i * kind.record_size, kind.record_size));
      new_bytes.insert(new_bytes.end(), record.begin(), record.end());
    }
    dropped = old_bytes.size() - whole * kind.record_size;
  }

  // The new file is written under a work name and renamed over the old one, with the old
  // one linked (or copied) to the backup name first: there is always a whole file in place.
  if (const Status s = replace_file(fs, path, new_bytes, backup); !s.ok()) {
    out.write(format_text("\nCannot write the new %s: %s", path.c_str(), s.message().c_str()));
    undo(fs, out, path, backup);
    return Outcome::kFailed;
  }
  if (dropped != 0) {
    out.write(format_text("\nThe last %zu bytes of %s are not a whole record and were dropped; %s keeps them",
                          dropped, path.c_str(), backup.c_str()));
  }
  return Outcome::kConverted;
}

Outcome convert_config_and_database(FileSystem& fs, ConverterOutput& out, const FileKind& config,
                                    const std::string& config_path,
                                    const std::function<std::string(const std::string&)>& database_named,
                                    const FileKind& database) {
  const Outcome first = convert_file(fs, out, config, config_path);
  if (first != Outcome::kConverted) return first;
  std::string new_config;
  if (const Status s = fs.read_file(config_path, new_config); !s.ok()) {
    out.write(format_text("\nCannot read %s again: %s", config_path.c_str(), s.message().c_str()));
    return Outcome::kFailed;
  }
  const std::string database_path = database_named(new_config);
  if (database_path.empty()) {
    out.write(format_text("\n%s names no database; there is no database to convert", config_path.c_str()));
    return Outcome::kConverted;
  }
  const Outcome second = convert_file(fs, out, database, database_path);
  // A database that could not be converted, or whose backup name is taken, takes its
  // configuration back with it: a configuration already at the new version would make the
  // same command, run again, stop at "already" and never reach the database.
  if (second == Outcome::kFailed || second == Outcome::kBackupTaken) {
    if (const Status s = fs.rename(config.backup_name, config_path); !s.ok()) {
      out.write(format_text("\nCannot put %s back: %s; the old file is %s", config_path.c_str(),
                            s.message().c_str(), config.backup_name));
    } else {
      out.write(format_text("\n%s is put back as it was", config_path.c_str()));
    }
  }
  return second;
}

}  // namespace vellomar
