#include "shell/commands.h"

#include <optional>
#include <string>

#include "console/prompts.h"
#include "core/database.h"
#include "core/history.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "netmail/mail_processing.h"
#include "config/group_database.h"
#include "netmail/announcements.h"
#include "netmail/follow_up_mail.h"
#include "netmail/forwarding.h"
#include "netmail/notifications.h"
#include "output/posting.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "publish/list_selection.h"
#include "core/context.h"
#include "shell/command_line.h"
#include "shell/list_import_commands.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

// An empty slot means no tag was given, so the operation may prompt for one.
std::optional<std::string_view> tag_or_nothing(std::string_view slot) {
  if (slot.empty()) return std::nullopt;
  return slot;
}

// A word the command line gave, or nothing when it ended before that slot.
std::optional<std::string_view> slot_if_given(const CommandLine& args, int n) {
  if (args.argc <= n) return std::nullopt;
  return args.slot(n);
}

OrEnd<int> with_groups(Context& ctx, OrEnd<int> (*operation)(GroupTools&)) {
  GroupTools tools = group_tools(ctx);
  return operation(tools);
}

}  // namespace

int command_not_available(Context& ctx, const char* what) {
  ctx.screen.print("\n%s is not available yet in this version of %s.\n", what, kProgramName);
  log_activity(ctx, "%s is not available yet", what);
  return 1;
}

OrEnd<int> cmd_usage(Context& ctx, const CommandLine&) {
  show_verbose_usage(ctx);
  return 0;
}

OrEnd<int> run_msgs(Context& ctx, NetmailState* run_netmail, std::optional<std::string_view> folder) {
  NetmailState own;  // a command run outside start-up (a test) counts the folders itself
  if (run_netmail == nullptr) {
    (void)highmail(ctx.fs, ctx.cfg, ctx.screen, own);
    (void)highrcvd(ctx.fs, ctx.cfg, ctx.screen, own);
  }
  NetmailState& netmail = run_netmail != nullptr ? *run_netmail : own;
  MailResult done = process_mail(ctx, netmail, folder);
  if (done.end) return std::move(*done.end);
  if (done.database_failed) {
    const char* text = "The database could not be written: the message stays in the netmail folder";
    ctx.screen.put("\n");
    ctx.screen.put(text);
    log_error(ctx, "%s", text);
    return FatalEnd(kDatabaseWriteExitCode);
  }
  return done.result;
}

OrEnd<int> cmd_msgs(Context& ctx, const CommandLine& args) {
  return run_msgs(ctx, args.netmail, args.argc >= 3 ? std::optional<std::string_view>(args.slot(2)) : std::nullopt);
}

OrEnd<int> with_mail(Context& ctx, const std::function<OrEnd<int>(NetmailState&)>& operation) {
  ScopedFollowUpMail mail(ctx);
  OrEnd<int> result = operation(mail.netmail());
  return mail.finish(std::move(result));
}

OrEnd<int> with_follow_up_mail(Context& ctx, const std::function<OrEnd<int>()>& operation) {
  ScopedFollowUpMail mail(ctx);
  OrEnd<int> result = operation();
  return mail.finish(std::move(result));
}

OrEnd<int> cmd_add(Context& ctx, const CommandLine& args) {
  if (equal_ignoring_case(args.slot(2), "GROUP")) return with_groups(ctx, add_group);
  return command_not_available(ctx, unbuilt::kAddScreen);
}

OrEnd<int> cmd_drop(Context& ctx, const CommandLine& args) {
  return with_follow_up_mail(ctx, [&] { return drop_echo(ctx, tag_or_nothing(args.slot(2))); });
}

OrEnd<int> cmd_edit(Context& ctx, const CommandLine& args) {
  const std::string tag(args.slot(2));
  if (find_echo(ctx, tag) == 0) {
    command_not_available(ctx, unbuilt::kEditScreen);
  } else {
    ctx.screen.print("Can't find area %s; get short list and retry\n", tag.c_str());
  }
  ctx.screen.put("\n - any key - ");
  (void)wait_for_key(ctx.terminal);
  return 0;
}

OrEnd<int> cmd_display(Context& ctx, const CommandLine& args) {
  const std::string tag(args.slot(2));
  log_activity(ctx, "Displaying echo %s", tag.c_str());
  if (find_echo(ctx, tag) != 0) return 1;
  ScreenStream out(ctx.screen);
  const std::string_view layout = args.slot(3);
  if (equal_ignoring_case(layout, "LIKE")) {
    if (args.slot(4).empty()) return 1;
    FormatBuffer format;
    if (load_format(ctx, format, std::string(args.slot(4))) != 0) return 1;
    return like_entry(ctx, format, out);
  }
  if (equal_ignoring_case(layout, "MODUPD")) return form_entry(ctx, out);
  if (equal_ignoring_case(layout, "HTML")) return html_entry(ctx, out);
  if (equal_ignoring_case(layout, "RULES")) return show_rules(ctx, out);
  return long_entry(ctx, out);
}

OrEnd<int> cmd_notify(Context& ctx, const CommandLine& args) {
  return with_mail(ctx, [&](NetmailState& netmail) {
    return notify_echoes(ctx, netmail, slot_if_given(args, 2), slot_if_given(args, 3));
  });
}
OrEnd<int> cmd_announce(Context& ctx, const CommandLine& args) {
  return with_mail(ctx, [&](NetmailState& netmail) { return announce(ctx, netmail, slot_if_given(args, 2)); });
}
OrEnd<int> cmd_sort(Context& ctx, const CommandLine&) { return command_not_available(ctx, "SORT"); }

OrEnd<int> cmd_delete(Context& ctx, const CommandLine& args) {
  const std::string_view word = args.slot(2);
  if (word.empty()) return command_not_available(ctx, "DELETE (the weed run)");
  if (equal_ignoring_case(word, "OUTDATED")) return command_not_available(ctx, "DELETE OUTDATED");
  return drop_echo(ctx, word);
}

OrEnd<int> cmd_pack(Context& ctx, const CommandLine& args) {
  if (equal_ignoring_case(args.slot(2), "GROUPS")) return with_groups(ctx, pack_groups);
  return command_not_available(ctx, "PACK");
}
OrEnd<int> cmd_list(Context& ctx, const CommandLine& args) {
  return list_command(ctx, args.slot(2), args.slot(3), args.slot(4));
}

OrEnd<int> cmd_publish(Context& ctx, const CommandLine& args) {
  if (args.slot(2).empty()) return 0;
  if (equal_ignoring_case(args.slot(2), "GROUPS")) return with_groups(ctx, write_group_list);
  return command_not_available(ctx, "PUBLISH");
}

OrEnd<int> cmd_config(Context& ctx, const CommandLine&) { return command_not_available(ctx, unbuilt::kConfigEditor); }
OrEnd<int> cmd_import(Context& ctx, const CommandLine&) { return command_not_available(ctx, "IMPORT"); }
OrEnd<int> cmd_copy(Context& ctx, const CommandLine&) { return command_not_available(ctx, "COPY"); }
OrEnd<int> cmd_activate(Context& ctx, const CommandLine& args) {
  return with_follow_up_mail(ctx, [&] { return activate_echo(ctx, args.slot(2)); });
}
OrEnd<int> cmd_update(Context& ctx, const CommandLine& args) {
  return with_follow_up_mail(ctx, [&] { return update_echo(ctx, args.slot(2), args.slot(3)); });
}
OrEnd<int> cmd_fix(Context& ctx, const CommandLine&) { return command_not_available(ctx, "FIX"); }

OrEnd<int> cmd_history(Context& ctx, const CommandLine& args) {
  ScreenStream out(ctx.screen);
  return show_history(ctx, out, args.slot(2), equal_ignoring_case(args.slot(3), "PACK"));
}

OrEnd<int> cmd_browse(Context& ctx, const CommandLine& args) {
  if (equal_ignoring_case(args.slot(2), "GROUPS")) return with_groups(ctx, browse_groups);
  return command_not_available(ctx, "BROWSE");
}
OrEnd<int> cmd_submit(Context& ctx, const CommandLine& args) {
  return with_mail(ctx, [&](NetmailState& netmail) {
    return submit_echoes(ctx, netmail, args.slot(2), SubmitWords{args.slot(3), args.slot(4), args.slot(5)});
  });
}
OrEnd<int> cmd_warnings(Context& ctx, const CommandLine& args) {
  return with_mail(ctx, [&](NetmailState& netmail) {
    return send_warnings(ctx, netmail, equal_ignoring_case(args.slot(2), "ALL"));
  });
}
OrEnd<int> cmd_txtfiles(Context& ctx, const CommandLine&) { return command_not_available(ctx, "TXTFILES"); }
OrEnd<int> cmd_convert(Context& ctx, const CommandLine& args) { return run_convert_command(ctx, args); }
OrEnd<int> cmd_traffic(Context& ctx, const CommandLine&) { return command_not_available(ctx, "TRAFFIC"); }
OrEnd<int> cmd_post(Context& ctx, const CommandLine& args) {
  // Until the writer's state joins the context, POST keeps it for its one posting.
  NetmailState netmail;
  const std::optional<std::string_view> area =
      args.argc < 5 ? std::nullopt : std::optional<std::string_view>(args.slot(4));
  return post_command(ctx, netmail, args.slot(2), args.slot(3), area,
                      [](Context& c, TextStream& out) { (void)long_entry(c, out); });
}
OrEnd<int> cmd_elist(Context& ctx, const CommandLine& args) { return run_elist_command(ctx, args); }
OrEnd<int> cmd_auto(Context&, const CommandLine&) { return 0; }
OrEnd<int> cmd_menu(Context& ctx, const CommandLine&) { return command_not_available(ctx, "MENU (the pull-down menu)"); }
OrEnd<int> cmd_passwords(Context& ctx, const CommandLine&) { return command_not_available(ctx, "PASSWORDS (the password import)"); }
OrEnd<int> cmd_os(Context& ctx, const CommandLine&) { return command_not_available(ctx, "OS (the command shell)"); }
OrEnd<int> cmd_batch(Context& ctx, const CommandLine&) { return command_not_available(ctx, "BATCH"); }
OrEnd<int> cmd_redate(Context& ctx, const CommandLine&) { return command_not_available(ctx, "REDATE"); }

OrEnd<int> cmd_cls(Context& ctx, const CommandLine&) {
  ctx.screen.clear_screen();
  return 0;
}

OrEnd<int> cmd_database(Context& ctx, const CommandLine&) { return change_database(ctx); }

OrEnd<int> cmd_ask_show_passwords(Context& ctx, const CommandLine&) {
  ctx.screen.put("\nPress 'Y' to show passwords\n");
  ctx.screen.flush();
  // One key only: in a batch file or the command shell the lines typed ahead are the next
  // commands.
  int scan = 0;
  const int key = read_dos_key(ctx.terminal, scan);
  if (key == 'Y' || key == 'y') ctx.switches.show_passwords = true;
  return 0;
}

}  // namespace vellomar
