#include "shell/commands.h"

#include <optional>
#include <string>

#include "console/prompts.h"
#include "core/database.h"
#include "core/history.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "netmail/mail_processing.h"
#include "output/posting.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "publish/list_selection.h"
#include "core/context.h"
#include "shell/usage.h"

namespace vellomar {
namespace {



}  // namespace

int command_not_available(Context& ctx, const char* what) {
  ctx.screen.print("\n%s is not available yet in this version of %s.\n", what, kProgramName);
  log_activity(ctx, "%s is not available yet", what);
  return 1;
}

int cmd_usage(Context& ctx) {
  show_verbose_usage(ctx);
  return 0;
}

int run_msgs(Context& ctx, std::optional<std::string_view> folder) {
  NetmailState own;  // a command run outside start-up (a test) counts the folders itself
  if (ctx.args.netmail == nullptr) {
    (void)highmail(ctx.fs, ctx.cfg, ctx.screen, own);
    (void)highrcvd(ctx.fs, ctx.cfg, ctx.screen, own);
  }
  NetmailState& netmail = ctx.args.netmail != nullptr ? *ctx.args.netmail : own;
  const MailResult done = process_mail(ctx, netmail, folder);
  if (done.database_failed) {
    ctx.screen.put("\nThe database could not be written: the message stays in the netmail folder");
    log_error(ctx, "The database could not be written: the message stays in the netmail folder");
    ctx.args.end_code = kDatabaseWriteExitCode;
  }
  return done.result;
}

int cmd_msgs(Context& ctx) {
  return run_msgs(ctx, ctx.args.argc >= 3 ? std::optional<std::string_view>(ctx.args.slot(2)) : std::nullopt);
}

int cmd_add(Context& ctx) {
  if (equal_ignoring_case(ctx.args.slot(2), "GROUP")) return command_not_available(ctx, "ADD GROUP (the group database)");
  return command_not_available(ctx, "ADD (the add screen)");
}

static std::optional<std::string_view> tag_or_nothing(std::string_view slot) {
  if (slot.empty()) return std::nullopt;
  return slot;
}

int cmd_drop(Context& ctx) { return drop_echo(ctx, tag_or_nothing(ctx.args.slot(2))); }

int cmd_edit(Context& ctx) {
  const std::string tag(ctx.args.slot(2));
  if (find_echo(ctx, tag) == 0) {
    command_not_available(ctx, "EDIT (the edit screen)");
  } else {
    ctx.screen.print("Can't find area %s; get short list and retry\n", tag.c_str());
  }
  ctx.screen.put("\n - any key - ");
  wait_for_key(ctx);
  return 0;
}

int cmd_display(Context& ctx) {
  const std::string tag(ctx.args.slot(2));
  log_activity(ctx, "Displaying echo %s", tag.c_str());
  if (find_echo(ctx, tag) != 0) return 1;
  ScreenStream out(ctx.screen);
  const std::string_view layout = ctx.args.slot(3);
  if (equal_ignoring_case(layout, "LIKE")) {
    if (ctx.args.slot(4).empty()) return 1;
    FormatBuffer format;
    if (load_format(ctx, format, std::string(ctx.args.slot(4))) != 0) return 1;
    return like_entry(ctx, format, out);
  }
  if (equal_ignoring_case(layout, "MODUPD")) return form_entry(ctx, out);
  if (equal_ignoring_case(layout, "HTML")) return html_entry(ctx, out);
  if (equal_ignoring_case(layout, "RULES")) return show_rules(ctx, out);
  return long_entry(ctx, out);
}

int cmd_notify(Context& ctx) { return command_not_available(ctx, "NOTIFY"); }
int cmd_announce(Context& ctx) { return command_not_available(ctx, "ANNOUNCE"); }
int cmd_sort(Context& ctx) { return command_not_available(ctx, "SORT"); }

int cmd_delete(Context& ctx) {
  const std::string_view word = ctx.args.slot(2);
  if (word.empty()) return command_not_available(ctx, "DELETE (the weed run)");
  if (equal_ignoring_case(word, "OUTDATED")) return command_not_available(ctx, "DELETE OUTDATED");
  return drop_echo(ctx, word);
}

int cmd_pack(Context& ctx) { return command_not_available(ctx, "PACK"); }
int cmd_list(Context& ctx) { return list_command(ctx); }

int cmd_publish(Context& ctx) {
  if (ctx.args.slot(2).empty()) return 0;
  return command_not_available(ctx, "PUBLISH");
}

int cmd_config(Context& ctx) { return command_not_available(ctx, "CONFIG (the configuration editor)"); }
int cmd_import(Context& ctx) { return command_not_available(ctx, "IMPORT"); }
int cmd_copy(Context& ctx) { return command_not_available(ctx, "COPY"); }
int cmd_activate(Context& ctx) { return activate_echo(ctx); }
int cmd_update(Context& ctx) { return update_echo(ctx); }
int cmd_fix(Context& ctx) { return command_not_available(ctx, "FIX"); }

int cmd_history(Context& ctx) {
  ScreenStream out(ctx.screen);
  return show_history(ctx, out);
}

int cmd_browse(Context& ctx) { return command_not_available(ctx, "BROWSE"); }
int cmd_submit(Context& ctx) { return command_not_available(ctx, "SUBMIT"); }
int cmd_warnings(Context& ctx) { return command_not_available(ctx, "WARNINGS"); }
int cmd_txtfiles(Context& ctx) { return command_not_available(ctx, "TXTFILES"); }
int cmd_convert(Context& ctx) { return command_not_available(ctx, "CONVERT (the old-list import)"); }
int cmd_traffic(Context& ctx) { return command_not_available(ctx, "TRAFFIC"); }
int cmd_post(Context& ctx) {
  // Until the writer's state joins the context, POST keeps it for its one posting.
  NetmailState netmail;
  const std::optional<std::string_view> area =
      ctx.args.argc < 5 ? std::nullopt : std::optional<std::string_view>(ctx.args.slot(4));
  return post_command(ctx, netmail, ctx.args.slot(2), ctx.args.slot(3), area);
}
int cmd_elist(Context& ctx) { return command_not_available(ctx, "ELIST"); }
int cmd_auto(Context&) { return 0; }
int cmd_menu(Context& ctx) { return command_not_available(ctx, "MENU (the pull-down menu)"); }
int cmd_passwords(Context& ctx) { return command_not_available(ctx, "PASSWORDS (the password import)"); }
int cmd_os(Context& ctx) { return command_not_available(ctx, "OS (the command shell)"); }
int cmd_batch(Context& ctx) { return command_not_available(ctx, "BATCH"); }
int cmd_redate(Context& ctx) { return command_not_available(ctx, "REDATE"); }

int cmd_cls(Context& ctx) {
  ctx.screen.clear_screen();
  return 0;
}

int cmd_database(Context& ctx) { return change_database(ctx); }

int cmd_ask_show_passwords(Context& ctx) {
  ctx.screen.put("\nPress 'Y' to show passwords\n");
  ctx.screen.flush();
  // One key only: in a batch file or the command shell the lines typed ahead are the next
  // commands.
  int scan = 0;
  const int key = read_dos_key(ctx, scan);
  if (key == 'Y' || key == 'y') ctx.args.show_passwords = true;
  return 0;
}

}  // namespace vellomar
