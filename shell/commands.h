#pragma once
// The handlers of the verbose command words. Each reads its arguments from ctx.args and
// returns the command's result.
#include <optional>
#include <string_view>

namespace vellomar {

struct Context;

int cmd_usage(Context& ctx);
int cmd_msgs(Context& ctx);
int cmd_add(Context& ctx);
int cmd_drop(Context& ctx);
int cmd_edit(Context& ctx);
int cmd_display(Context& ctx);
int cmd_notify(Context& ctx);
int cmd_announce(Context& ctx);
int cmd_sort(Context& ctx);
int cmd_delete(Context& ctx);
int cmd_pack(Context& ctx);
int cmd_list(Context& ctx);
int cmd_publish(Context& ctx);
int cmd_config(Context& ctx);
int cmd_import(Context& ctx);
int cmd_copy(Context& ctx);
int cmd_activate(Context& ctx);
int cmd_update(Context& ctx);
int cmd_fix(Context& ctx);
int cmd_history(Context& ctx);
int cmd_browse(Context& ctx);
int cmd_submit(Context& ctx);
int cmd_warnings(Context& ctx);
int cmd_txtfiles(Context& ctx);
int cmd_convert(Context& ctx);
int cmd_traffic(Context& ctx);
int cmd_post(Context& ctx);
int cmd_elist(Context& ctx);
int cmd_auto(Context& ctx);
int cmd_menu(Context& ctx);
int cmd_passwords(Context& ctx);
int cmd_os(Context& ctx);
int cmd_batch(Context& ctx);
int cmd_redate(Context& ctx);
int cmd_cls(Context& ctx);
int cmd_database(Context& ctx);
int cmd_ask_show_passwords(Context& ctx);

// MSGS and -m: the netmail folder (mailpath, or `folder`). A database that cannot be written
// sets the run's end code 13.
int run_msgs(Context& ctx, std::optional<std::string_view> folder);

// Says plainly that a command word is known but its part of the program is not built yet.
int command_not_available(Context& ctx, const char* what);

}  // namespace vellomar
