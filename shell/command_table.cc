/*
 * Finds the function for the first word of a command line and runs it. verbose_dispatch logs the
 * line, tries the main table from the top and then the short second table, and gives the chosen
 * row to run_row. Help texts sit in the same rows, so printing help and running a command match
 * words by the same rule. The handlers command_shell and run_batch call verbose_dispatch again
 * with lines of their own, so dispatches can nest.
 */
#include "shell/command_table.h"

#include <array>

#include "console/prompts.h"
#include "platform/path.h"
#include "shell/commands.h"
#include "core/context.h"
#include "shell/command_line.h"
#include "shell/command_shell.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

// Order matters: a row matches any command that begins with its word, and the first match runs. A
// new word that begins with an existing one, say LISTALL beside LIST, must stand above it. The
// array length has to follow the number of rows, as too few rows would leave entries with a null
// word. A row with a null handler needs the fourth field, which run_row passes on as the name to
// print.
const std::array<CommandRow, 34> kVerboseCommands = {{
    {"?", "?", cmd_usage},
    {"MSGS", "MSGS [mailpath] = process .MSGs.\n", cmd_msgs},
    {"ADD", "ADD = add an echo to the database.\n", cmd_add},
    {"DROP", "DROP <areatag> = drop an echo from the database.\n", cmd_drop},
    {"EDIT", "EDIT <areatag> = edit echo.\n", cmd_edit},
    {"DISPLAY", "DISPLAY <areatag> [LIKE <format file>|MODUPD|RULES].\n", cmd_display},
    {"NOTIFY", "NOTIFY <tagspec|@group|^moderator|~messenger|ALL> = notify moderators.\n", cmd_notify},
    {"ANNOUNCE", "ANNOUNCE <areatag|DELETED> = announce.\n", cmd_announce},
    {"SORT", "SORT [database] = sort database.\n", cmd_sort},
    {"DELETE", "DELETE  = delete outdated echoes.\n", cmd_delete},
    {"PACK", "PACK [database] = pack database.\n", cmd_pack},
    {"LIST",
     "LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE\n\t  "
     "|UNLISTED|@<group>|![areafile]|#<node>|^<moderator> > [/PASS]",
     cmd_list},
    {"PUBLISH",
     "PUBLISH <SHORT|LONG|HTML|LIKE <fmt file>|OUTDATED|@<group>|![areafile]/#<node> >.\n", cmd_publish},
    {"CONFIG", "CONFIG = configuration.\n", cmd_config},
    {"IMPORT", "IMPORT <database> [/U|/S] = import echoes from database.\n", nullptr, "IMPORT"},
    {"COPY",
     "COPY <spec> <database> [/U|/S|/A][/D][/P].\n\t\tspec = "
     "<tagspec|ALL|DELETED|@<group>|^<mod>|~<msgr>|![file]/#<node> >",
     nullptr, "COPY"},
    {"ACTIVATE", "ACTIVATE <areatag> = chg status to active.\n", cmd_activate},
    {"UPDATE", "UPDATE <areatag|@group> = update entry.\n", cmd_update},
    {"FIX", "FIX = fix database.\n", nullptr, "FIX"},
    {"HISTORY", "HISTORY = display history of vellomar activity.\n", cmd_history},
    {"BROWSE", "BROWSE [database] = browse and edit.\n", cmd_browse},
    {"SUBMIT", "SUBMIT <areatag|@group> [TO <address>] = submit to ECHOLIST.\n", cmd_submit},
    {"WARNINGS", "WARNINGS = sends deletion warning messages to moderators.\n", cmd_warnings},
    {"TXTFILES", "TXTFILES [path] = process .ECO files.\n", nullptr, "TXTFILES"},
    {"CONVERT", "CONVERT unused.\n", cmd_convert},
    {"TRAFFIC", "TRAFFIC <filespec> = import traffic count.\n", nullptr, "TRAFFIC"},
    {"POST", "POST <RULES|QUERY|FILE <filespec>> <areatag> = post in areatag.\n", cmd_post},
    {"ELIST",
     "ELIST [filespec [/N]|INDEX <filespec>|BROWSE] =\n\t\tconverts EList <filespec) to CONVERTS.DAT, or "
     "index/browse.\n",
     cmd_elist},
    {"AUTO", "AUTO function only valid in QUORVEN.\n", cmd_auto},
    {"MENU", "MENU = use menu.\n", cmd_menu},
    {"PASSWORDS", "PASSWORDS <filespec> [/O] [/N] [/U] = import passwords,\t\t/Overwrite, /Update, /NonStop.\n",
     nullptr, "PASSWORDS (the password import)"},
    {"OS", "OS = Vellomar commandline", command_shell},
    {"BATCH", "BATCH <filespec> = run Vellomar commands in <filespec>", run_batch},
    {"REDATE", "REDATE <fromfile> mm-dd-yy /C /U = /Creation /Update", nullptr, "REDATE"},
}};

// PASSWORDS also stands in the main table, whose row runs first. This one is reached by "PASSWORDS
// ?", which prints the main row's help without running it and then goes on to this table.
const std::array<CommandRow, 3> kSecondCommands = {{
    {"CLS", "", cmd_cls},
    {"DATABASE", "", cmd_database},
    {"PASSWORDS", "", cmd_ask_show_passwords},
}};

}  // namespace

std::span<const CommandRow> verbose_commands() { return kVerboseCommands; }
std::span<const CommandRow> second_commands() { return kSecondCommands; }

OrEnd<int> run_row(Context& ctx, const CommandRow& row, const CommandLine& args) {
  if (row.handler == nullptr) return command_not_available(ctx, row.not_built);
  return row.handler(ctx, args);
}

// The typed word may be longer than the row's word but not shorter: LISTING matches LIST, LIS does
// not.
bool command_matches(const CommandRow& row, std::string_view command) {
  return starts_with_ignoring_case(command, row.word);
}

bool runs_a_pass_over_the_database(const CommandLine& args) {
  if (args.argc < 2) return false;
  // The row verbose_dispatch would run: the first that matches.
  for (const CommandRow& row : kVerboseCommands) {
    // Comparing handlers instead of words keeps this answer right when a row is renamed or a
    // second word shares a handler.
    if (command_matches(row, args.slot(1))) return row.handler == cmd_list || row.handler == cmd_publish;
  }
  return false;
}

void print_help_lines(Context& ctx, std::string_view command) {
  // There is no stop at the first match here, unlike in the dispatch.
  for (const CommandRow& row : kVerboseCommands) {
    if (command_matches(row, command)) ctx.screen.put(row.help);
  }
}

OrEnd<int> verbose_dispatch(Context& ctx, const CommandLine& args) {
  log_activity(ctx, "Executing verbose options %s", args.joined().c_str());
  const std::string_view command = args.slot(1);
  for (const CommandRow& row : kVerboseCommands) {
    if (!command_matches(row, command)) continue;
    // Help does not count as running a row, so the search goes on. "LIST ?" prints the help of
    // LIST, finds nothing in the second table and ends with result 1.
    if (args.slot(2) == "?") {
      ctx.screen.put(row.help);
      continue;
    }
    return run_row(ctx, row, args);
  }
  for (const CommandRow& row : kSecondCommands) {
    if (command_matches(row, command)) return run_row(ctx, row, args);
  }
  ctx.screen.put("\n ");
  return 1;
}

}  // namespace vellomar
