#pragma once
// The handlers of the verbose command words. Each reads its words from the command line,
// passes them to the operation as parameters and returns the command's result, or the end
// of the run.
#include <functional>
#include <optional>
#include <string_view>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;
struct CommandLine;
struct NetmailState;

OrEnd<int> cmd_usage(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_msgs(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_post(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_add(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_drop(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_edit(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_menu(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_display(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_delete(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_list(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_publish(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_config(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_activate(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_update(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_history(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_notify(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_announce(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_pack(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_sort(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_browse(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_submit(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_warnings(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_convert(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_elist(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_auto(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_cls(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_database(Context& ctx, const CommandLine& args);
OrEnd<int> cmd_ask_show_passwords(Context& ctx, const CommandLine& args);

// The parts of the program not built yet, each named once; the commands and options that
// would run them say so through command_not_available.
namespace unbuilt {
inline constexpr const char* kConfigEditor = "CONFIG (the configuration editor)";
}  // namespace unbuilt

// Runs a command that writes mail: its messages share one netmail state, and the follow-up
// actions of the operations it calls go out as mail too.
OrEnd<int> with_mail(Context& ctx, const std::function<OrEnd<int>(NetmailState&)>& operation);
// The same for an operation that sends mail only through its follow-up actions.
OrEnd<int> with_follow_up_mail(Context& ctx, const std::function<OrEnd<int>()>& operation);
// The handlers the verbose words and the short options share; each takes the words it
// needs, so "-e" and EDIT, "-l" and LIST LONG run the same code.
//
// MSGS and -m: the netmail folder, mailpath or `folder`; the end of the run (13) when the
// database cannot be written.
OrEnd<int> run_msgs(Context& ctx, std::optional<std::string_view> folder);
// ADD and -a: with "GROUP" as `word` a group, otherwise the interactive ADD.
OrEnd<int> run_add(Context& ctx, std::string_view word);
// DROP and -d: drops `tag` (none given: the operation asks in menu mode).
OrEnd<int> run_drop(Context& ctx, std::optional<std::string_view> tag);
// The wait after EDIT and -e: "\n - any key - " and a key (EDIT), or the timed " - any key - "
// pause (-e, which may end the run).
enum class KeyPause { kUntimed, kTimed };
// EDIT and -e: finds `tag` and, when found, runs the edit screen; else says it cannot find the
// area ("Can't find area %s; ..." with the word EDIT was given, "Can't find area; ..." for
// -e, which gives none); then the pause.
OrEnd<int> run_edit(Context& ctx, std::optional<std::string_view> tag, KeyPause pause);
// LIST, -s and -l: the listing the words choose (SHORT, LONG, LIKE with a format file, a
// selection); with kTimed the timed pause follows a listing that went through (-l).
OrEnd<int> run_list(Context& ctx, std::string_view word, std::string_view second, std::string_view third,
                    std::optional<KeyPause> pause_after = std::nullopt);
// NOTIFY and -n: notifies the moderators of the echoes `selector` picks.
OrEnd<int> run_notify(Context& ctx, std::optional<std::string_view> selector, std::optional<std::string_view> second);
// ANNOUNCE and -z: announces `tag` (-z gives none, so from the command line nothing is found).
OrEnd<int> run_announce(Context& ctx, std::optional<std::string_view> tag);

// 0 for a result of 0; for any other, the end of the run with a non-zero code and no more
// text (the pass that failed has said what failed).
OrEnd<int> failure_ends_run(int result);

// Says plainly that a command word is known but its part of the program is not built yet.
int command_not_available(Context& ctx, const char* what);

struct NetmailState;
// MSGS and -m: the netmail folder (mailpath, or `folder`), with the run's writer state when
// start-up made one. A database that cannot be written ends the run with code 13.
OrEnd<int> run_msgs(Context& ctx, NetmailState* run_netmail, std::optional<std::string_view> folder);

}  // namespace vellomar
