#pragma once
// The group database "VELLOMAR.GRP": GROUP records back to back in the order they were
// added, no header; the first record's version byte stands for the file. A record with an
// empty abbreviation is a deleted group, kept until PACK GROUPS.
//
// The lookup (find_group) and its two fallbacks serve the announcements, the forwarding of
// submissions and the per-group lists; the screens (add, edit, browse), the pack and the
// printable list GROUPS.LST serve the keeper.
#include <optional>
#include <string>
#include <string_view>

#include "console/input_state.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/logs.h"
#include "platform/clock.h"
#include "platform/fatal_end.h"
#include "platform/file_system.h"

namespace vellomar {

struct Context;

inline constexpr const char* kGroupFile = "VELLOMAR.GRP";
inline constexpr const char* kGroupWorkFile = "VELLOMAR.UPG";
inline constexpr const char* kGroupBackupFile = "VELLOMAR.BKG";
inline constexpr const char* kGroupListFile = "GROUPS.LST";
inline constexpr int kWrongGroupVersionCode = 1;

// What the group operations need from the run: the current group record among them.
struct GroupTools {
  const CFG& cfg;  // the list keeper's zone completes addresses typed without one
  FileSystem& fs;
  Clock& clock;
  Screen& screen;
  InputState& input;
  LogFile& activity;
  GROUP& current;
};
GroupTools group_tools(Context& ctx);

// 0 the file is usable; 1 it is missing ("\nGroup database not found"), empty or holds less
// than one whole record. A first byte of another version ends the run with exit code 1,
// however short the file.
OrEnd<int> check_group_version(GroupTools& tools);

// The first record whose abbr equals `abbreviation` (letter case ignored) into the current
// record: 0. 1 when the file holds none (the current record is then cleared) or the file is
// missing or empty (the current record is left as it was). An empty abbreviation belongs to
// no group: it is never looked up (result 1, nothing shown, the current record unchanged),
// so a deleted record with a cleared abbr never lends its settings to ungrouped echoes.
OrEnd<int> find_group(GroupTools& tools, std::string_view abbreviation);

// The area an echo is announced in: its group's ann_areatag, else the configuration's, else
// the echo's own tag.
OrEnd<std::string> announcement_area(GroupTools& tools, const CFG& cfg, const ECHO& echo);
// Whom a forwarded listing goes to: the group's ListKeeper when its net is not 0 (named
// "ECHOLIST" when it has no name), else the configuration's OtherListKeeper.
OrEnd<NODE> forwarding_target(GroupTools& tools, const CFG& cfg, const ECHO& echo);

// ADD GROUP: asks for the abbreviation, appends a new record or offers to update the one
// found, and opens the edit screen on it. 0, also when the screen is left by paging off an
// end; 1 when the file can be neither opened nor created. A record that cannot be written
// ends the run (file and reason, code 1), here and on the edit screen, the pack and the list.
OrEnd<int> add_group(GroupTools& tools);

// The edit screen on the current record; `file` is open for update and positioned just
// behind that record. PgUp and PgDn move to the record before or after it. 0 after Esc, 1
// when a move ran off either end of the file.
OrEnd<int> edit_group(GroupTools& tools, File& file);

// BROWSE GROUPS: a pick list of the abbreviations; a choice opens the edit screen.
OrEnd<int> browse_groups(GroupTools& tools);

// PACK GROUPS: rewrites the file without its deleted records. The packed copy is written
// and flushed as VELLOMAR.UPG first, the old file kept as VELLOMAR.BKG until the packed one
// is in place under the real name; on success neither is left behind. 0, or 1.
OrEnd<int> pack_groups(GroupTools& tools);

// PUBLISH GROUPS: "GROUPS.LST", deleted records included, written under a work name and
// renamed into place. 0, or 1.
OrEnd<int> write_group_list(GroupTools& tools);

// The abbreviation prompt's input: at most 5 characters, upper case, no blanks.
std::string read_group_abbreviation(Screen& screen);

}  // namespace vellomar
