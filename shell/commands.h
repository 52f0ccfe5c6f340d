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
// MSGS and -m: the netmail folder, mailpath or `folder`; the end of the run (13) when the
// database cannot be written.
OrEnd<int> run_msgs(Context& ctx, std::optional<std::string_view> folder);

// Says plainly that a command word is known but its part of the program is not built yet.
int command_not_available(Context& ctx, const char* what);

struct NetmailState;
// MSGS and -m: the netmail folder (mailpath, or `folder`), with the run's writer state when
// start-up made one. A database that cannot be written ends the run with code 13.
OrEnd<int> run_msgs(Context& ctx, NetmailState* run_netmail, std::optional<std::string_view> folder);

}  // namespace vellomar
