#pragma once
// PUBLISH: the list files the keeper distributes. The areafix uplink list and its delete
// list, the long echolist (archived and hatched by the keeper's commands), a list laid out by
// a format file, the HTML echolist (one file or A-to-Z pages) and the special lists.
//
// Every list is written under a work name beside its real name and renamed into place when it
// is complete, so a mailer hatching it or a web server serving it never reads half a file.
// When a list file cannot be created the operation says so on the error output, writes no
// log line, runs no command and leaves every list as it was (result 3). When a database read
// fails half-way, the lists of that run are dropped and the old ones stay (result 1).
// The frame texts (NAME.HDR, NAME.FTR) are those of the netmail writer's state, loaded by
// load_hdrftr; some lists write a footer an earlier list of the run left loaded.
#include <string>
#include <string_view>
#include <vector>

#include "core/echo_record.h"
#include "platform/clock.h"
#include "output/netmail_writer.h"
#include "publish/list_selection.h"

namespace vellomar {

struct Context;

inline constexpr int kListNotCreated = 3;

// Age of an entry for the lists: days since `update` counted as 365 a year and 30 a month,
// the year used as stored (a two-digit year is not widened), as an unsigned 16-bit number.
std::uint16_t list_age(const date& today, const date& update);

// "Mon Dec 01 02:50:08 2026".
std::string uplink_time_text(const CivilTime& now);

// The uplink list (active entries) and the delete list (all others); then the hatch program.
int publish_uplink(Context& ctx);
// The long echolist with the age warnings; then the archive and hatch commands.
int publish_echolist(Context& ctx, NetmailState& frames);
// LIKE.LST through the format file `format_name`.
int publish_like(Context& ctx, NetmailState& frames, const std::string& format_name);
// ECHOLIST.HTM, with the pages a.htm .. z.htm and etal.htm when `a_to_z`.
int publish_html(Context& ctx, NetmailState& frames, bool a_to_z);

// A group's own list files, from the group database; empty fields are not used.
struct GroupListFiles {
  std::string listfile;
  std::string uplinkfile;
};

// OUTDATED, @group, #node or ![areas file] in `layout` (`format_name` with kLike only).
// `group` is the group record of an @group criterion when the group database has one.
// 0; 1 for a format file or database failure; 3 when the file cannot be created; 99 for the
// tag table or areas file failures of #node and !file.
int publish_special(Context& ctx, NetmailState& frames, std::string_view criterion, ListLayout layout,
                    const std::string& format_name, const GroupListFiles* group = nullptr);

// PUBLISH's words after the command: LONG, SHORT, LIKE <fmt>, HTML [A-Z] or a special
// criterion with LONG or LIKE <fmt>. GROUPS is the group database's and not handled here.
// Nothing at all for no word.
int publish_command(Context& ctx, NetmailState& frames, const std::vector<std::string>& words,
                    const GroupListFiles* group = nullptr);

}  // namespace vellomar
