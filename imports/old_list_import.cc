/*
 * Converts a text list of four-line "**" entries into records of CONVERTS.DAT. The main loop reads
 * one block into the work area, lets the question accept, skip or quit, and appends the record
 * when it is accepted. Each line of a block goes to its own reader, which fills fields of the same
 * ECHO and leaves alone what it can't match, so the record has to be cleared between entries or
 * old values would show through.
 */
#include <array>
#include <string>
#include <utility>

#include "imports/import_files.h"
#include "imports/line_scan.h"
#include "imports/list_imports.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr std::uint16_t kOldListZone = 8;

bool begins(std::string_view line, std::string_view label) { return line.substr(0, label.size()) == label; }

// "**TAG <marker>(GROUP) description"; the marker is returned (its first character counts).
char read_title(std::string_view line, ECHO& e) {
  LineScan scan(line);
  std::string tag, marker, group, description;
  if (!scan.literal("**")) return '\0';
  if (scan.word(e.areatag.raw.size() - 1, tag)) e.areatag.assign(tag);
  // Without a marker nothing behind the tag is read, though a tag already stored stays. A run such
  // as "*+" counts as "*".
  if (!(scan.literal(" ") && scan.run_of("*+-", marker))) return '\0';
  if (scan.literal("(") && scan.item_until(")", e.group.raw.size() - 1, group)) e.group.assign(group);
  if (scan.literal(") ") && scan.item_until("\n", e.ShortDesc.raw.size() - 1, description)) {
    e.ShortDesc.assign(description);
  }
  return marker[0];
}

// "Name 123/45 / 123/46": the moderator's name and node, then the second moderator's node.
void read_moderators(std::string_view line, ECHO& e) {
  // Set before the scan, as the line's format has only net and node: both moderators carry this
  // zone even when nothing on the line matches.
  e.Mod[0].zone = e.Mod[1].zone = kOldListZone;
  LineScan scan(line);
  std::string name;
  if (scan.item_until(",\t0123456789", e.Mod[0].name.raw.size() - 1, name)) e.Mod[0].name.assign(name);
  std::int32_t net = 0, node = 0;
  for (NODE* moderator : {&e.Mod[0], &e.Mod[1]}) {
    // Takes the " / " between the two nodes in one step. In "Name 123/45 / 123/46" the name stops
    // at the first digit, 123 and 45 go to the first moderator, 123 and 46 to the second. With one
    // node on the line, the second keeps only its zone.
    if (moderator == &e.Mod[1] && !scan.skip_run(" /")) return;
    if (scan.number(net)) moderator->net = static_cast<std::uint16_t>(net);
    if (scan.literal("/") && scan.number(node)) moderator->node = static_cast<std::uint16_t>(node);
  }
}

void read_traffic(std::string_view line, ECHO& e) {
  LineScan scan(line);
  std::int32_t traffic = 0;
  if (scan.literal(" Traffic: ") && scan.number(traffic)) e.traffic = traffic;
  std::string rest;
  if (scan.literal("/mo Rest: ") && scan.item_until("\n", e.Restr.raw.size() - 1, rest)) e.Restr.assign(rest);
}

void read_last_update(std::string_view line, ECHO& e, const date& today) {
  LineScan scan(line);
  std::int32_t month = 0, year = 0;
  if (scan.literal(" Last Update: ") && scan.number(month)) {
    // The line gives a month and a year but no day, so the first of the month stands in.
    e.creation.da_day = 1;
    e.creation.da_mon = static_cast<std::int8_t>(month);
  }
  if (scan.literal("/") && scan.number(year)) e.creation.da_year = static_cast<std::int16_t>(normalize_year(year));
  e.update = today;
}

void apply_marker(char marker, ECHO& e) {
  if (marker == '*') e.distribution.assign("FamilyNet backbone/Planet Connect");
  if (marker == '+') e.distribution.assign("FamilyNet backbone");
}

const char* network_of(std::string_view group) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 7> kNetworks = {{
      {"CCN", "Counter Cult Network"},
      {"CDN", "Christian Distribution Net"},
      {"CFN", "Christian Fellowship Net"},
      {"CFC", "Computers for Christ Net"},
      {"J3N", "Jude 3 Network"},
      {"MJCN", "Messianic Jewish Computer Net"},
      {"UCCN", "United Christian Comm. Net"},
  }};
  for (const auto& [abbreviation, network] : kNetworks) {
    if (equal_ignoring_case(group, abbreviation)) return network;
  }
  // An empty group or an abbreviation outside the table ends here too.
  return "FamilyNet";
}

enum class BlockRead { kEntry, kEnded };

// One four-line block, shown as it is read. kEnded: the input ended before the block's
// fourth line was reached, and the block is not an entry.
BlockRead read_block(ImportIo& io, TextLines& lines, ECHO& e) {
  std::string line;
  do {
    // Lines in front of a title are passed over without being shown. The lines after the title are
    // taken by position, whatever they begin with.
    if (!lines.next(line)) return BlockRead::kEnded;
  } while (!begins(line, "**"));
  io.out.write("\n");
  const auto show = [&io](const std::string& text) {
    io.out.write(text);
    io.out.write("\n");
  };
  show(line);
  const char marker = read_title(line, e);
  if (!lines.next(line)) return BlockRead::kEnded;
  show(line);
  read_moderators(line, e);
  if (!lines.next(line)) return BlockRead::kEnded;
  show(line);
  read_traffic(line, e);
  if (lines.next(line)) {
    show(line);
    read_last_update(line, e, io.today);
  } else {
    // A list that ends after the third line still gives an entry; only its creation date stays
    // unset.
    e.update = io.today;
  }
  apply_marker(marker, e);
  // Needs the group that read_title() stored from the first line.
  e.OrigNetw.assign(network_of(e.group.view()));
  return BlockRead::kEntry;
}

}  // namespace

ImportOutcome old_list_import(ImportIo& caller_io, const ElistFileName& elist_file, ECHO& echo,
                              const EntryQuestion& question) {
  // Each entry's lines end with a line end, so the count stands at the start of an empty line.
  import_files::EntryProgress progress(caller_io, static_cast<bool>(question), 0);
  ImportIo& io = progress.io();
  const std::string list_name = elist_file.str();
  import_files::log_start(io, list_name);
  echo.clear();
  std::unique_ptr<File> file;
  if (!import_files::open_list(io, list_name, file)) return {ImportResult::kInputMissing, 0};
  ConvertsFile output(io.fs);
  if (!import_files::create_output(io, output)) return {ImportResult::kOutputFailed, 0};

  TextLines lines(*file);
  Status write_failure;
  while (read_block(io, lines, echo) == BlockRead::kEntry) {
    const EntryChoice choice = question ? question(echo) : EntryChoice::kAccept;
    // Quitting still goes through finish(), with the records accepted so far.
    if (choice == EntryChoice::kQuit) break;
    // The record keeps version 0: these entries come from a list older than the database.
    if (choice == EntryChoice::kAccept && !import_files::append(io, output, echo, write_failure)) break;
    progress.entry_done();
    // Has to come before clear(), which would empty the last entry. The look-ahead loses nothing,
    // as at_end() hands its line back to the next read_block().
    if (lines.at_end()) break;  // the last entry stays in the work area
    echo.clear();
  }
  return import_files::finish(io, output, lines, list_name, write_failure);
}

}  // namespace vellomar
