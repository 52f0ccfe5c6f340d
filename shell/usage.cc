/*
 * Prints the two help texts from tables of ready-made lines. The short one goes out in one piece
 * and is also logged; the verbose one stops for a key between its two pages. Line breaks are part
 * of the table strings, so the layout depends on the order of the entries.
 */
#include "shell/usage.h"

#include "console/prompts.h"
#include "core/context.h"

namespace vellomar {
namespace {

// Each string opens with its own newline and none closes with one, so the cursor is left at the
// end of the last line.
constexpr const char* kShortUsage[] = {
    "\n  -? = show options                 -m = process .MSGs",
    "\n  -a = *add echo                    -d<ECHO> = drop from list",
    "\n  -e = *edit echo                   -f<ECHO> = find and display",
    "\n  -n = *notify moderator            -z = *announce echo",
    "\n  -g = sort (group) alpha.          -w = weed-out old echoes",
    "\n  -b = burn echoes (pack vellomar)  -s -l = short/long list",
    "\n  -p = publish echolists            -c = *configuration editor",
    "\n  -i = import old list as .ADD",
    "\n     No options displays interactive menu",
};

// An entry without a leading newline continues the row before it: "EDIT" and "DROP" share one row.
// The trailing blanks of the first half set the column of the second, so both halves have to be
// changed together.
constexpr const char* kVerboseUsagePage1[] = {
    "\nBROWSE [database] = browse and edit",
    "   ADD = add echo interactively   ",
    "\nEDIT <areatag> = edit echo         ",
    "   DROP <areatag> = drop echo",
    "\nDISPLAY <areatag> [LIKE <format file>|MODUPD|RULES]",
    "\nMSGS [mailpath] = process .MSGs    ",
    "   TXTFILES [path] = process .ECO files",
    "\nANNOUNCE <areatag|DELETED> = announce",
    " ACTIVATE <areatag> = chg status to active",
    "\nUPDATE <areatag|@group> = update entry",
    "\nNOTIFY <tagspec|@group|^moderator|~messenger|ALL> = notify moderators",
    "\nWARNINGS  = send deletion warnings ",
    "\nDELETE <OUTDATED|areatag> = deletions",
    " PACK [database] = pack database",
    "\nIMPORT <database> [/U|/S] = import echoes from another database  ",
    "\nELIST [filespec [/N]|INDEX <filespec>|BROWSE] = import/browse Fido EList",
    "\nPASSWORDS <filespec> [/O] [/N] [/U]= import passwords",
    "\nSORT [database] = sort database    ",
    "   TRAFFIC <filespec> = import traffic count",
    "\nLIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE ",
    "\n         |UNLISTED|@<group>|![areafile]|#<node>|^<moderator> > [/PASS]",
    "\nPUBLISH <SHORT|LONG|HTML|LIKE <fmt file>|OUTDATED|@<group>|![file]|#<node>>",
    "\nPOST <RULES|QUERY|FILE <filespec>> <areatag> = post in areatag",
    "\nSUBMIT <areatag|@group> [TO <address>] = submit to ECHOLIST   ",
};

// The leading carriage return puts the COPY line over the key prompt, whose 13 characters it
// covers completely. Another entry placed first would need the same start.
constexpr const char* kVerboseUsagePage2[] = {
    "\rCOPY <spec> <database> [/U|/S|/A] [/D] [/P]",
    "\n       \t spec = <tagspec|ALL|DELETED|@<group>|^<mod>|~<msgr>|![file]|#<node>>",
    "\nCONFIG  = configuration      ",
    "\nHISTORY = display history of vellomar activity",
    "\nOS = Vellomar commandline          ",
    "   MENU = Vellomar pulldown menu",
    "\nBATCH <filespec> = run Vellomar commands in <filespec>",
    "\n? = usage   ",
    "   No options displays interactive menu\n",
};

}  // namespace

// Runs once for each '?' option, so a command line with two bad letters, such as "-xyg", shows and
// logs it twice before g runs.
void show_short_usage(Context& ctx) {
  log_activity(ctx, "No options selected");
  ctx.screen.print("\nCryptic usage: %s -<option><option|argument>", kProgramName);
  for (const char* line : kShortUsage) ctx.screen.put(line);
}

void show_verbose_usage(Context& ctx) {
  ctx.screen.print("\nVerbose usage: %s <arguments> [options]", kProgramName);
  for (const char* line : kVerboseUsagePage1) ctx.screen.put(line);
  // No newline at the end: the cursor has to stay on this row for the second page to overwrite it.
  ctx.screen.put("\n - any key - ");
  // The prompt must be on the screen before the wait for a key begins.
  ctx.screen.flush();
  int scan = 0;  // one key only; what was typed behind it stays for the next command
  (void)read_dos_key(ctx.terminal, scan);
  for (const char* line : kVerboseUsagePage2) ctx.screen.put(line);
}

}  // namespace vellomar
