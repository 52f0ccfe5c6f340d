#include <string>

#include "imports/elist_entry.h"
#include "imports/import_files.h"
#include "imports/list_imports.h"

namespace vellomar {
namespace {

// A tag has at most 35 characters.
constexpr int kElistCounterColumn = 50;

bool begins(std::string_view line, std::string_view label) { return line.substr(0, label.size()) == label; }

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool is_preamble(std::string_view line) {
  for (std::string_view label : {"Preface", "Copyright", "The Int", "Master"}) {
    if (begins(line, label)) return true;
  }
  if (line.empty()) return false;
  const char first = line[0];
  return first == '\f' || first == '*' || first == '|' || first == ' ' || first == '=';
}

// The title block, the preface and the column header ("TAG" and the rule under it) come
// before the first entry; that entry's line is handed back for the entry reader.
void skip_preamble(TextLines& lines) {
  std::string line;
  while (lines.next(line)) {
    if (begins(line, "TAG")) {
      if (!lines.next(line)) return;
      continue;
    }
    if (is_preamble(line)) continue;
    lines.unread(std::move(line));
    return;
  }
}

}  // namespace

bool elist_asks_nothing(std::string_view command_line) {
  return upper_case(command_line).find("/N") != std::string::npos;
}

bool old_list_asks_nothing(std::string_view command_line) {
  return upper_case(command_line).find("ALL") != std::string::npos;
}

ImportOutcome elist_import(ImportIo& caller_io, ElistFileName& elist_file, std::string_view file_word, ECHO& echo,
                           const EntryQuestion& question) {
  // Without questions each tag gets a line of its own; the count stands to the right of it.
  import_files::EntryProgress progress(caller_io, static_cast<bool>(question), kElistCounterColumn);
  ImportIo& io = progress.io();
  elist_file.assign(file_word.empty() ? std::string_view(kDefaultElistFile) : file_word);
  const std::string list_name = elist_file.str();
  import_files::log_start(io, list_name);
  std::unique_ptr<File> file;
  if (!import_files::open_list(io, list_name, file)) return {ImportResult::kInputMissing, 0};
  ConvertsFile output(io.fs);
  if (!import_files::create_output(io, output)) return {ImportResult::kOutputFailed, 0};

  ElistInput input(*file);
  skip_preamble(input.lines);
  Status write_failure;
  while (read_elist_entry(input, echo, io.today, io.keeper_zone) == 0) {
    if (!question) {
      io.out.print("\n%s", echo.areatag.str().c_str());
    } else {
      const EntryChoice choice = question(echo);
      if (choice == EntryChoice::kQuit) break;
      if (choice == EntryChoice::kSkip) {
        if (input.lines.at_end()) break;
        continue;
      }
    }
    echo.version = kRecordVersion;
    if (!import_files::append(io, output, echo, write_failure)) break;
    progress.entry_done();
    if (input.lines.at_end()) break;  // the last entry stays in the work area
  }
  io.out.write("\n");
  return import_files::finish(io, output, input.lines, list_name, write_failure);
}

}  // namespace vellomar
