/*
 * Keeps the group database, a file of GROUP records of one fixed size, and answers from it where
 * an echo's announcements and forwarded submissions go. The public functions first let
 * check_group_version refuse a file of another layout, directly or through find_group, except
 * edit_group, which gets a file already open. The group in use is held in tools.current, and
 * searching, browsing and paging replace it. Editing depends on the file position standing
 * directly behind the record in tools.current, because saving steps back one record from there.
 * Packing and listing build their whole output in memory before they replace a file.
 */
#include "config/group_database.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "console/field_editors.h"
#include "console/pick_lists.h"
#include "core/context.h"
#include "core/updates.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/terminal.h"

namespace vellomar {
namespace {

void log_line(GroupTools& tools, const std::string& text) { tools.activity.write_line(tools.clock, text); }

// One whole record from the position; a partial record counts as none.
bool read_group_at(File& file, GROUP& group) {
  std::array<std::uint8_t, kGroupSize> image{};
  std::size_t got = 0;
  // One read must deliver the full record; fewer bytes, as at the end of the file, end the
  // callers' loops.
  if (!file.read(image, got).ok() || got != kGroupSize) return false;
  return read_group_record(image, group);
}

// Flushes at once so that a failed write shows in the returned status. Afterwards the position is
// directly behind the record, where edit_group needs it.
Status write_group_at(File& file, const GROUP& group) {
  Status written = file.write(write_group_record(group));
  return written.ok() ? file.flush() : written;
}

// A group change, a pack or a list that did not reach the disk is said (file and reason)
// and ends the run with a non-zero code; the old file is left in its place.
FatalEnd group_write_end(const Status& why) { return cannot_write_end(why, kFileWriteFailedCode); }

// The division drops a partial record at the end: two records and 100 bytes count as 2. A size
// that cannot be read counts as 0.
std::int64_t record_count(File& file) {
  std::int64_t bytes = 0;
  if (!file.size(bytes).ok()) return 0;
  return bytes / static_cast<std::int64_t>(kGroupSize);
}

// The scan of find_group inside a file already open: from the first record on.
int find_in_open_file(File& file, std::string_view abbreviation, GROUP& current) {
  if (!file.seek(0).ok()) return 1;
  GROUP g;
  while (read_group_at(file, g)) {
    // A record with an empty abbreviation counts as deleted until pack_groups drops it, so it must
    // not match, not even an empty search.
    if (!g.abbr.empty() && equal_ignoring_case(g.abbr.view(), abbreviation)) {
      current = g;
      // The position stays directly behind the match, so add_group can go straight on to
      // edit_group.
      return 0;
    }
  }
  // Cleared so that an earlier group is not taken for the result of this search.
  current.clear();
  return 1;
}

// The address fields are edited as text and parsed back into the node; its name stays.
int edit_address(GroupTools& tools, int row, int column, NODE& node) {
  std::string text = format_address(node);
  const std::string before = text;
  const int key = edit_text(tools.screen, tools.input, row, column, "  ", text, 34);
  // Unchanged text is not parsed, so passing through the field leaves the node exactly as it was.
  if (text != before) {
    NODE parsed = node;
    // Cleared first, so that no part of the old address survives when the new text leaves it out.
    parsed.zone = parsed.net = parsed.node = parsed.point = 0;
    parsed.domain.clear();
    (void)parse_address(text, parsed, tools.cfg.ListKeeper.zone);
    node = parsed;
  }
  return key;
}

// The widths here fix the columns that edit_group_field uses, so change both together. The first
// line lands on row 4: the cursor starts on row 3 and the text opens with a line feed. Its label
// and abbreviation take 13 + 5 characters, so the network name starts in column 19.
void show_group(GroupTools& tools, const GROUP& g) {
  Screen& s = tools.screen;
  s.move_cursor(3, 1);
  s.print("\nGroup Abbr:  %-5.5s", g.abbr.str().c_str());
  s.print("   Network Name:  %-20.20s", g.network.str().c_str());
  s.print("   Zone:  %d", g.zone);
  s.print("\nOneLiner:  \n  ^%-72.72s", g.ShortDesc.str().c_str());
  s.print("\nAnn. area:      %-35.35s", g.ann_areatag.str().c_str());
  s.print("   Info File:  %-12.12s", g.Infofile.str().c_str());
  s.print("\nList file:      %-50.50s", g.listfile.str().c_str());
  s.print("\nUplink file:    %-50.50s", g.uplinkfile.str().c_str());
  s.print("\nContact:        %-25.25s  ", g.Contact[0].name.str().c_str());
  s.put(format_address(g.Contact[0]));
  s.print("\nGroupKeeper:    %-25.25s  ", g.ListKeeper.name.str().c_str());
  s.put(format_address(g.ListKeeper));
}

// One field of the screen by its number (1 to 12); the key that ended its edit.
int edit_group_field(GroupTools& tools, GROUP& w, int field) {
  Screen& s = tools.screen;
  InputState& in = tools.input;
  switch (field) {
    case 1: return edit_text(s, in, 4, 1, "Group Abbr:  ", w.abbr, 5);
    case 2: return edit_text(s, in, 4, 19, "   Network Name:  ", w.network, 17);
    case 3: {
      // The record holds the zone as a signed number and the editor works on an unsigned one, so
      // it goes through a copy and is converted back after the edit.
      std::uint16_t zone = static_cast<std::uint16_t>(w.zone);
      const int key = edit_number(s, in, 4, 57, "   Zone:  ", zone, 5);
      w.zone = static_cast<std::int16_t>(zone);
      return key;
    }
    case 4: return edit_text(s, in, 5, 1, "OneLiner:  \n^ ", w.ShortDesc, 71);
    case 5: return edit_text(s, in, 7, 1, "Ann. area:      ", w.ann_areatag, 35);
    case 6: return edit_text(s, in, 7, 52, "   Info File:  ", w.Infofile, 12);
    case 7: return edit_text(s, in, 8, 1, "List file:      ", w.listfile, 50);
    case 8: return edit_text(s, in, 9, 1, "Uplink file:    ", w.uplinkfile, 50);
    case 9: return edit_text(s, in, 10, 1, "Contact:        ", w.Contact[0].name, 25);
    case 10: return edit_address(tools, 10, 42, w.Contact[0]);
    case 11: return edit_text(s, in, 11, 1, "GroupKeeper:    ", w.ListKeeper.name, 25);
    // Takes field 12; edit_fields keeps the number within 1 to 12.
    default: return edit_address(tools, 11, 42, w.ListKeeper);
  }
}

// Must equal the highest field number edit_group_field handles, or the wrap in edit_fields skips
// fields or repeats the last.
constexpr int kGroupFields = 12;

// The field loop: until Esc, PgUp or PgDn. Field 1 follows field 12, field 12 precedes 1.
int edit_fields(GroupTools& tools, GROUP& working) {
  tools.input.field_index = 1;
  for (;;) {
    const int key = edit_group_field(tools, working, tools.input.field_index);
    if (key == key::kEsc || key == scan::kPgUp || key == scan::kPgDn) return key;
    // This loop only wraps the number: 13 becomes 1 and 0 becomes 12. Moving from field to field
    // is left to the editors, which share field_index through the input state.
    if (tools.input.field_index > kGroupFields) tools.input.field_index = 1;
    if (tools.input.field_index < 1) tools.input.field_index = kGroupFields;
  }
}

// The record in front of the position (one back) is rewritten.
Status rewrite_last(File& file, const GROUP& group) {
  // Behind the third record the position is three record sizes, so the write starts at two. It
  // ends where it began, and paging can go on from there.
  const std::int64_t at = file.tell() - static_cast<std::int64_t>(kGroupSize);
  if (at < 0) return Status::io_error(std::string(kGroupFile) + ": no record to write back");
  Status moved = file.seek(at);
  return moved.ok() ? write_group_at(file, group) : moved;
}

// Moves to the record `records_back` records before the position's record end and reads it.
bool read_relative(File& file, std::int64_t records_back, GROUP& group) {
  // Behind the third record, two back is the start of the second. Behind the first record the
  // result is negative, which tells the caller there is nothing before it.
  const std::int64_t at = file.tell() - records_back * static_cast<std::int64_t>(kGroupSize);
  if (at < 0 || !file.seek(at).ok()) return false;
  return read_group_at(file, group);
}

}  // namespace

GroupTools group_tools(Context& ctx) {
  return GroupTools{ctx.cfg, ctx.fs, ctx.clock, ctx.screen, ctx.input, ctx.logs.activity, ctx.group};
}

// Gives 0 when there is at least one whole record, and 1 when the file is missing, empty or
// shorter than a record. Another version ends the run. Only the first record's version byte is
// looked at.
OrEnd<int> check_group_version(GroupTools& tools) {
  std::unique_ptr<File> file;
  if (!tools.fs.open(kGroupFile, OpenMode::kRead, file).ok()) {
    tools.screen.print("\nGroup database not found");
    return 1;
  }
  // The first byte decides, whatever the length: an older layout's record is shorter than
  // ours (1779 bytes in version 2), so a file of one such record holds no whole record of
  // ours, yet it is no empty file. Taken for one, it would never be refused, and ADD GROUP
  // would write its new record over the old group.
  std::array<std::uint8_t, 1> version{};
  std::size_t got = 0;
  if (!file->read(version, got).ok() || got == 0) return 1;
  if (version[0] != kRecordVersion) {
    tools.screen.print("\nNeed to update group database files with kestrel");
    return FatalEnd(kWrongGroupVersionCode);
  }
  return record_count(*file) > 0 ? 0 : 1;  // part of one record is no group yet
}

// Leaves the match in tools.current. An empty abbreviation returns before anything is touched, so
// tools.current may still hold an earlier group; look at the result before using it.
OrEnd<int> find_group(GroupTools& tools, std::string_view abbreviation) {
  if (abbreviation.empty()) return 1;
  OrEnd<int> usable = check_group_version(tools);
  if (usable.ended() || usable.value() != 0) return usable;
  std::unique_ptr<File> file;
  if (!tools.fs.open(kGroupFile, OpenMode::kRead, file).ok()) return 1;
  return find_in_open_file(*file, abbreviation, tools.current);
}

// The group's own area comes first, then the configured one, and last the echo itself.
OrEnd<std::string> announcement_area(GroupTools& tools, const CFG& cfg, const ECHO& echo) {
  OrEnd<int> found = find_group(tools, echo.group.view());
  if (found.ended()) return std::move(found).end();
  if (found.value() == 0 && !tools.current.ann_areatag.empty()) return tools.current.ann_areatag.str();
  if (!cfg.ann_areatag.empty()) return cfg.ann_areatag.str();
  return echo.areatag.str();
}

OrEnd<NODE> forwarding_target(GroupTools& tools, const CFG& cfg, const ECHO& echo) {
  OrEnd<int> found = find_group(tools, echo.group.view());
  if (found.ended()) return std::move(found).end();
  // Net 0 means the group names no keeper address, and the submission goes to the other list
  // keeper of the configuration.
  if (found.value() == 0 && tools.current.ListKeeper.net != 0) {
    // This fills in tools.current itself, not a copy, but writes nothing to the file.
    if (tools.current.ListKeeper.name.empty()) tools.current.ListKeeper.name.assign("ECHOLIST");
    return tools.current.ListKeeper;
  }
  return cfg.OtherListKeeper;
}

// Reads up to five upper-case characters, the width the edit screen allows for the abbreviation.
// Enter or the end of the input finishes it, so the result can be empty.
std::string read_group_abbreviation(Screen& screen) {
  std::string abbr;
  // Five blanks wipe the field, and five backspaces bring the cursor back to its start.
  screen.put("     ");
  for (int i = 0; i < 5; ++i) screen.put("\b");
  for (;;) {
    // Shows the prompt and the echoed characters before the wait for a key.
    screen.flush();
    int scan = 0;
    const int key = read_dos_key(screen.terminal(), scan);
    if (key == kEndOfInput || key == key::kEnter) return abbr;
    if (key == 0) continue;  // cursor and function keys have no place here
    if (key == key::kBackspace) {
      if (!abbr.empty()) {
        abbr.pop_back();
        // Steps back, blanks the character and steps back again.
        screen.put("\b \b");
      }
      continue;
    }
    // The upper bound also keeps the key within the range toupper accepts.
    if (key == ' ' || key < 32 || key > 255) continue;
    if (abbr.size() >= 5) {
      screen.put("\a");
      continue;
    }
    const char c = static_cast<char>(std::toupper(key));
    abbr.push_back(c);
    screen.put_char(c);
  }
}

namespace {
// The add is done once the edit screen is left, by Esc or by paging off either end.
OrEnd<int> edited_to_end(OrEnd<int> edited) {
  // A fatal end is passed on; the 1 that edit_group gives for paging off an end becomes 0.
  if (edited.ended()) return edited;
  return 0;
}
}  // namespace

OrEnd<int> add_group(GroupTools& tools) {
  OrEnd<int> checked = check_group_version(tools);  // a missing file is no obstacle here
  if (checked.ended()) return checked;
  tools.current.clear();
  GROUP working;
  tools.screen.print("\nEnter Group name    : ");
  working.abbr.assign(read_group_abbreviation(tools.screen));

  std::unique_ptr<File> file;
  // An existing file is opened for update first; creating one is the fallback for the first group.
  if (!tools.fs.open(kGroupFile, OpenMode::kReadWrite, file).ok() &&
      !tools.fs.open(kGroupFile, OpenMode::kCreate, file).ok()) {
    return 1;
  }
  // Nonzero means the name is new. Otherwise tools.current now holds the existing group and the
  // position is behind it, ready for the update further down.
  if (find_in_open_file(*file, working.abbr.view(), tools.current) != 0) {
    tools.current = working;
    tools.current.version = kRecordVersion;
    const std::string abbr = tools.current.abbr.str();
    log_line(tools, format_text("Adding group %s", abbr.c_str()));
    tools.screen.print("\nAdding group %s", abbr.c_str());
    // Counted in whole records, not bytes, so the new one starts on a record boundary and
    // overwrites a partial record left at the end.
    const std::int64_t end = record_count(*file) * static_cast<std::int64_t>(kGroupSize);
    Status appended = file->seek(end);
    if (appended.ok()) appended = write_group_at(*file, tools.current);
    if (!appended.ok()) return group_write_end(appended);
    return edited_to_end(edit_group(tools, *file));
  }
  tools.screen.print("\nGroup \"%s\" already exists", working.abbr.str().c_str());
  OrEnd<int> answer = prompt_keys(tools.screen, "\nUpdate/cancel (U/c)?", "UC\n");
  if (answer.ended()) return answer;
  // 2 stands for the second key offered, C.
  if (answer.value() == 2) return 0;
  return edited_to_end(edit_group(tools, *file));
}

// Expects the record in tools.current and the position directly behind that record. Gives 0 after
// Esc and 1 when paging finds no further record.
OrEnd<int> edit_group(GroupTools& tools, File& file) {
  for (;;) {
    tools.screen.clear_screen();
    // The fields work on a copy, so answering no leaves tools.current as it was read.
    GROUP working = tools.current;
    const std::string abbr = working.abbr.str();
    log_line(tools, format_text("Editing group %s", abbr.c_str()));
    tools.screen.move_cursor(1, 30);
    tools.screen.print("Editing group %s", abbr.c_str());
    show_group(tools, working);
    const int key = edit_fields(tools, working);
    // Compares the stored bytes, so the question comes only when the record on disk would differ.
    if (write_group_record(working) != write_group_record(tools.current)) {
      tools.screen.move_cursor(23, 1);
      OrEnd<int> answer = prompt_keys(tools.screen, "Save changes (Y/n)?", "YN\r");
      if (answer.ended()) return answer;
      // Only N, the second key, discards the changes.
      if (answer.value() != 2) {
        tools.current = working;
        tools.current.version = kRecordVersion;
        const Status saved = rewrite_last(file, tools.current);
        if (!saved.ok()) return group_write_end(saved);
      }
    }
    if (key == key::kEsc) return 0;
    GROUP next;
    // The position is behind the current record whether or not it was saved. The next record can
    // be read directly, while the previous one starts two records back.
    const bool moved = key == scan::kPgUp ? read_relative(file, 2, next) : read_group_at(file, next);
    if (!moved) return 1;
    tools.current = next;
  }
}

OrEnd<int> browse_groups(GroupTools& tools) {
  OrEnd<int> checked = check_group_version(tools);
  if (checked.ended() || checked.value() != 0) return checked;
  std::unique_ptr<File> file;
  if (!tools.fs.open(kGroupFile, OpenMode::kReadWrite, file).ok()) return 1;
  const std::int64_t count = record_count(*file);
  std::vector<std::string> abbrs;
  std::string keys;
  try {
    // Space is reserved before any record is read, so a count too large for memory is reported
    // instead of ending the program.
    abbrs.reserve(static_cast<std::size_t>(count));
    keys.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    tools.screen.print("Too many entries for browsing");
    return 1;
  }
  GROUP g;
  // Deleted records are listed too: the place in the list must equal the record's number in the
  // file, which the seek below is computed from.
  for (std::int64_t i = 0; i < count && read_group_at(*file, g); ++i) {
    abbrs.push_back(g.abbr.str());
    keys.push_back(g.abbr.first());
  }
  if (abbrs.empty()) {
    tools.screen.print("\nNo entries in database");
    (void)wait_for_key(tools.screen.terminal());
    return 0;
  }
  for (;;) {
    OrEnd<int> chosen = pick_list(tools.screen, 2, 40, "Groups", std::span<const std::string>(abbrs), keys, 8);
    if (chosen.ended()) return chosen;
    // A negative result means nothing was chosen.
    if (chosen.value() < 0) return 0;
    const std::size_t n = static_cast<std::size_t>(chosen.value());
    // Reading the record again loads its present contents and puts the position behind it for
    // edit_group.
    if (!file->seek(static_cast<std::int64_t>(n * kGroupSize)).ok() || !read_group_at(*file, tools.current)) {
      log_line(tools, format_text("Error reading group %s", abbrs[n].c_str()));
      return 0;
    }
    OrEnd<int> edited = edit_group(tools, *file);
    // Both ordinary results, Esc and paging off an end, lead back to the list.
    if (edited.ended()) return edited;
  }
}

// Copies the records that still have an abbreviation, in their old order, and puts the copy in the
// database's place.
OrEnd<int> pack_groups(GroupTools& tools) {
  OrEnd<int> checked = check_group_version(tools);
  if (checked.ended() || checked.value() != 0) return checked;
  log_line(tools, "Packing group database");
  tools.screen.print("\nPacking group database");
  std::unique_ptr<File> in;
  if (!tools.fs.open(kGroupFile, OpenMode::kRead, in).ok()) return 1;
  std::vector<std::uint8_t> packed;
  GROUP g;
  while (read_group_at(*in, g)) {
    if (g.abbr.empty()) {
      log_line(tools, format_text("Deleted group %s", g.abbr.str().c_str()));
      continue;
    }
    const std::vector<std::uint8_t> image = write_group_record(g);
    packed.insert(packed.end(), image.begin(), image.end());
  }
  in.reset();
  // The packed copy is whole on disk before the old file is touched; the old one stays as
  // the backup until the packed one holds the real name.
  if (const Status written = tools.fs.write_file(kGroupWorkFile, packed); !written.ok()) {
    (void)tools.fs.remove(kGroupWorkFile);
    return group_write_end(written);
  }
  // A backup left by an earlier run is removed so that its name is free.
  if (tools.fs.exists(kGroupBackupFile)) (void)tools.fs.remove(kGroupBackupFile);
  // A second name for the old file is enough as a backup. Where linking fails, its bytes are
  // copied instead.
  if (!tools.fs.link(kGroupFile, kGroupBackupFile).ok()) {
    std::string old_bytes;
    Status kept = tools.fs.read_file(kGroupFile, old_bytes);
    if (kept.ok()) kept = tools.fs.write_file(kGroupBackupFile, old_bytes);
    // Without a backup the pack stops here. The database has not been touched, so only the two
    // side files need to go.
    if (!kept.ok()) {
      (void)tools.fs.remove(kGroupBackupFile);
      (void)tools.fs.remove(kGroupWorkFile);
      return group_write_end(kept);
    }
  }
  // When the rename fails the backup and the packed copy stay beside the untouched file.
  if (const Status placed = tools.fs.rename(kGroupWorkFile, kGroupFile); !placed.ok()) return group_write_end(placed);
  (void)tools.fs.remove(kGroupBackupFile);
  return 0;
}

OrEnd<int> write_group_list(GroupTools& tools) {
  OrEnd<int> checked = check_group_version(tools);
  if (checked.ended() || checked.value() != 0) return checked;
  std::unique_ptr<File> in;
  if (!tools.fs.open(kGroupFile, OpenMode::kRead, in).ok()) return 1;
  std::string text = "\n";
  // Heading and rows use the same widths, and the precision cuts long texts so that they cannot
  // push later columns aside.
  text += format_text("%-19.19s %-4s  %-18.18s %-11.11s %-12.12s", "Network Name", "Zone", "Contact Name", "Address",
                      "Info File");
  text += "\n" + std::string(70, '-');
  GROUP g;
  while (read_group_at(*in, g)) {
    const NODE& c = g.Contact[0];
    const std::string address = format_text("%d:%d/%d", c.zone, c.net, c.node);
    text += "\n" + format_text("%-19.19s %4d  %-18.18s %-11.11s %-12.12s", g.network.str().c_str(), g.zone,
                               c.name.str().c_str(), address.c_str(), g.Infofile.str().c_str());
    // The description gets a line of its own, marked with ^, and only when there is one.
    if (!g.ShortDesc.empty()) text += "\n" + format_text("^%-71.71s", g.ShortDesc.str().c_str());
  }
  text += "\n" + std::string(70, '-') + "\n";
  std::string bytes;
  // The text is built with plain line feeds and gets its carriage returns in this one place, so
  // the lines above must not add their own.
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const Status written = replace_file(tools.fs, kGroupListFile, image);
  if (!written.ok()) return group_write_end(written);
  return 0;
}

}  // namespace vellomar
