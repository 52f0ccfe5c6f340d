/*
 * Holds the handlers that the command table points to, which turn the words of a command line into
 * calls on the modules that do the work. The run_ functions take plain parameters instead of
 * slots, so they can be called without a command line. Several commands run inside with_mail or
 * with_follow_up_mail, which open a mail scope around the operation and finish it with the
 * operation's result. A plain number is a command's result, while an ended OrEnd means that the
 * whole run stops and must be passed up. Failures to open or write a needed file become such an
 * end here.
 */
#include "shell/commands.h"

#include <optional>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "core/database.h"
#include "core/history.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "housekeeping/database_sort.h"
#include "housekeeping/weed_and_burn.h"
#include "editing/add_dialogue.h"
#include "editing/edit_screen.h"
#include "netmail/mail_processing.h"
#include "config/group_database.h"
#include "netmail/announcements.h"
#include "netmail/follow_up_mail.h"
#include "netmail/forwarding.h"
#include "netmail/notifications.h"
#include "output/posting.h"
#include "platform/path.h"
#include "publish/echolist_publishing.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "publish/list_selection.h"
#include "core/context.h"
#include "shell/command_line.h"
#include "shell/menus.h"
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
  // This goes by the number of slots in use and not by their text, so an empty word that was given
  // still counts, unlike in tag_or_nothing. With `argc` 3, slot 2 is given and slot 3 is not.
  if (args.argc <= n) return std::nullopt;
  return args.slot(n);
}

// The tools live only for this one call, so an operation must not keep a reference to them after
// it returns.
OrEnd<int> with_groups(Context& ctx, OrEnd<int> (*operation)(GroupTools&)) {
  GroupTools tools = group_tools(ctx);
  return operation(tools);
}

// A file a command needs did not open: the file and the system's reason, exit code 1.
FatalEnd cannot_open_end(const Status& why) {
  const std::string line = "Cannot open " + why.message();
  FatalEnd end(1);
  end.to_error_output("\n" + line + "\n").to_error_log(line);
  return end;
}

}  // namespace

// The result is 1 and not the end of the run, so in a batch file or the command shell the next
// line still gets its turn.
int command_not_available(Context& ctx, const char* what) {
  ctx.screen.print("\n%s is not available yet in this version of %s.\n", what, kProgramName);
  log_activity(ctx, "%s is not available yet", what);
  return 1;
}

OrEnd<int> cmd_usage(Context& ctx, const CommandLine&) {
  show_verbose_usage(ctx);
  return 0;
}


// The operation works on the netmail state that belongs to the scope, so the scope has to be
// opened first. Its result goes through `finish` even when it ended the run, and what `finish`
// returns is the outcome of the command.
OrEnd<int> with_mail(Context& ctx, const std::function<OrEnd<int>(NetmailState&)>& operation) {
  ScopedFollowUpMail mail(ctx);
  OrEnd<int> result = operation(mail.netmail());
  return mail.finish(std::move(result));
}

// The same scope and order as in with_mail, for operations that do not take the netmail state as a
// parameter.
OrEnd<int> with_follow_up_mail(Context& ctx, const std::function<OrEnd<int>()>& operation) {
  ScopedFollowUpMail mail(ctx);
  OrEnd<int> result = operation();
  return mail.finish(std::move(result));
}

// Only the word GROUP makes a difference. Anything else, an area tag included, is dropped and the
// dialogue starts without it.
OrEnd<int> run_add(Context& ctx, std::string_view word) {
  if (equal_ignoring_case(word, "GROUP")) return with_groups(ctx, add_group);
  return add_interactive(ctx);
}

OrEnd<int> cmd_add(Context& ctx, const CommandLine& args) { return run_add(ctx, args.slot(2)); }

OrEnd<int> run_drop(Context& ctx, std::optional<std::string_view> tag) {
  // Capturing by reference is fine because the operation is called before with_follow_up_mail
  // returns, while `tag` still exists.
  return with_follow_up_mail(ctx, [&] { return drop_echo(ctx, tag); });
}

OrEnd<int> cmd_drop(Context& ctx, const CommandLine& args) { return run_drop(ctx, tag_or_nothing(args.slot(2))); }

// The pause after a command that showed something: EDIT's plain wait for a key, or the timed
// pause of the options, which ends the run when no key comes.
static OrEnd<int> key_pause(Context& ctx, KeyPause pause) {
  if (pause == KeyPause::kTimed) {
    // Only an end is passed up; any other outcome of the pause becomes 0, so the caller never sees
    // it as the command's result.
    OrEnd<int> paused = any_key_pause(ctx.screen, ctx.clock, ctx.input);
    if (paused.ended()) return paused;
    return 0;
  }
  ctx.screen.put("\n - any key - ");
  (void)wait_for_key(ctx.terminal);
  return 0;
}

// find_echo answers 0 when the echo was found. edit_screen gets no tag, only the context, so it
// may run only after that success. The pause follows both the editor and the not-found message,
// but not an edit that ended the run.
OrEnd<int> run_edit(Context& ctx, std::optional<std::string_view> tag, KeyPause pause) {
  if (find_echo(ctx, tag ? tag_or_nothing(*tag) : std::nullopt) == 0) {
    OrEnd<int> edited = edit_screen(ctx);
    if (edited.ended()) return edited;
  } else if (tag) {
    // A string_view need not end in a NUL, which %s relies on, so the tag is copied first.
    ctx.screen.print("Can't find area %s; get short list and retry\n", std::string(*tag).c_str());
  } else {
    ctx.screen.put("Can't find area; get short list and retry\n");
  }
  return key_pause(ctx, pause);
}

OrEnd<int> cmd_edit(Context& ctx, const CommandLine& args) { return run_edit(ctx, args.slot(2), KeyPause::kUntimed); }

OrEnd<int> run_msgs(Context& ctx, std::optional<std::string_view> folder) {
  return process_mail(ctx, run_netmail(ctx), folder);
}

OrEnd<int> cmd_msgs(Context& ctx, const CommandLine& args) {
  return run_msgs(ctx, args.argc >= 3 ? std::optional<std::string_view>(args.slot(2)) : std::nullopt);
}

// POST: `kind` RULES or QUERY with an area tag in `name`, or FILE with a file name in `name`
// and the area in `area` (the configured ann_areatag when the command line gave none). An
// echo not found or a file that does not exist posts nothing.
static OrEnd<int> post_command(Context& ctx, PostTools& tools, std::string_view kind, std::string_view name,
                               std::string_view area) {
  const std::optional<std::string_view> tag = name.empty() ? std::nullopt : std::optional(name);
  if (equal_ignoring_case(kind, "RULES")) {
    if (find_echo(ctx, tag) != 0) return 0;
    Status why;
    // `why` keeps two outcomes apart: a file that did not open ends the run, while any other
    // number is handed back as the command's result.
    const int posted = post_rules(tools, ctx.current_echo, name, &why);
    if (!why.ok()) return cannot_open_end(why);
    return posted;
  } else if (equal_ignoring_case(kind, "QUERY")) {
    if (find_echo(ctx, tag) == 0) {
      // The query text is not built here. post_query receives a function that writes the long
      // entry into the stream it is given, and that entry describes the echo find_echo has just
      // selected.
      return post_query(tools, ctx.current_echo, [&ctx](TextStream& out) { (void)long_entry(ctx, out); });
    }
  } else if (equal_ignoring_case(kind, "FILE")) {
    // A directory exists too, so it has to be ruled out separately.
    if (!name.empty() && ctx.fs.exists(std::string(name)) && !ctx.fs.is_directory(std::string(name))) {
      return post_file(tools, name, area);
    }
  }
  return 0;
}

OrEnd<int> cmd_post(Context& ctx, const CommandLine& args) {
  // In "POST FILE <name> <area>" the area is slot 4, which is in use only from `argc` 5 on. RULES
  // and QUERY take their area from slot 3 and ignore this value.
  const std::string_view area = args.argc < 5 ? ctx.cfg.ann_areatag.view() : args.slot(4);
  PostTools tools{ctx.fs, ctx.clock, ctx.cfg, ctx.screen, ctx.logs.activity, run_netmail(ctx)};
  OrEnd<int> result = post_command(ctx, tools, args.slot(2), args.slot(3), area);
  if (result.ended()) return result;
  // A failed write is noted in the tools and not in the result, so it must be checked even after a
  // result that looks fine. It then replaces that result and ends the run.
  if (!tools.write_error.ok()) return cannot_write_end(tools.write_error, kFileWriteFailedCode);
  return result;
}

OrEnd<int> cmd_display(Context& ctx, const CommandLine& args) {
  const std::string tag(args.slot(2));
  log_activity(ctx, "Displaying echo %s", tag.c_str());
  // The layouts below get no tag and show the echo selected in the context, so nothing may be
  // shown before this search succeeds.
  if (find_echo(ctx, tag_or_nothing(tag)) != 0) return 1;
  ScreenStream out(ctx.screen);
  const std::string_view layout = args.slot(3);
  if (equal_ignoring_case(layout, "LIKE")) {
    if (args.slot(4).empty()) return 1;
    FormatBuffer format;
    Status why;
    if (load_format(ctx, format, std::string(args.slot(4)), &why) != 0) {
      if (why.ok()) return 1;  // opened, but holds nothing
      return cannot_open_end(why);
    }
    return like_entry(ctx, format, out);
  }
  if (equal_ignoring_case(layout, "MODUPD")) return form_entry(ctx, out);
  if (equal_ignoring_case(layout, "HTML")) return html_entry(ctx, out);
  if (equal_ignoring_case(layout, "RULES")) {
    Status why;
    const int shown = show_rules(ctx, out, &why);
    if (!why.ok()) return cannot_open_end(why);
    return shown;
  }
  // A layout word that is missing or unknown ends up here, at the long entry.
  return long_entry(ctx, out);
}

OrEnd<int> run_notify(Context& ctx, std::optional<std::string_view> selector, std::optional<std::string_view> second) {
  return with_mail(ctx, [&](NetmailState& netmail) { return notify_echoes(ctx, netmail, selector, second); });
}
OrEnd<int> cmd_notify(Context& ctx, const CommandLine& args) {
  return run_notify(ctx, slot_if_given(args, 2), slot_if_given(args, 3));
}

OrEnd<int> run_announce(Context& ctx, std::optional<std::string_view> tag) {
  return with_mail(ctx, [&](NetmailState& netmail) { return announce(ctx, netmail, tag); });
}
OrEnd<int> cmd_announce(Context& ctx, const CommandLine& args) { return run_announce(ctx, slot_if_given(args, 2)); }

// A housekeeping or publishing pass that failed has said what failed and kept the old files;
// the run then ends with a non-zero code, so a scheduler sees the failure.
OrEnd<int> failure_ends_run(int result) {
  // Zero is the only success. The other numbers are not kept apart: each ends the run with the
  // same code, which also stops the remaining lines of a batch file.
  if (result == 0) return 0;
  return FatalEnd(kFileWriteFailedCode);
}

// The word decides between two different jobs: with none, or with OUTDATED, the outdated echoes
// are weeded; any other word is an area tag, and that echo is dropped by the same call DROP uses.
// An echo whose tag is OUTDATED therefore has to be removed with DROP.
OrEnd<int> cmd_delete(Context& ctx, const CommandLine& args) {
  const std::string_view word = args.slot(2);
  if (word.empty()) return failure_ends_run(weed_outdated(ctx));
  // The usage screen offers "DELETE OUTDATED" for deleting the outdated echoes: it weeds.
  if (equal_ignoring_case(word, "OUTDATED")) return failure_ends_run(weed_outdated(ctx));
  return with_follow_up_mail(ctx, [&] { return drop_echo(ctx, word); });
}

OrEnd<int> cmd_sort(Context& ctx, const CommandLine& args) {
  return failure_ends_run(sort_database(ctx, args.slot(2)));
}

OrEnd<int> cmd_pack(Context& ctx, const CommandLine& args) {
  // GROUPS is tested before the word is used as a database name, so it always means the group
  // database here.
  if (equal_ignoring_case(args.slot(2), "GROUPS")) return with_groups(ctx, pack_groups);
  return failure_ends_run(burn_deleted(ctx, args.slot(2)));
}
OrEnd<int> run_list(Context& ctx, std::string_view word, std::string_view second, std::string_view third,
                    std::optional<KeyPause> pause_after) {
  const int listed = list_command(ctx, word, second, third);
  // A listing that failed returns at once, so its number is not replaced by the 0 of the pause.
  // Without `pause_after`, as cmd_list calls it, nothing waits for a key and an unattended run
  // goes on.
  if (listed != 0 || !pause_after) return listed;
  return key_pause(ctx, *pause_after);
}

OrEnd<int> cmd_list(Context& ctx, const CommandLine& args) {
  return run_list(ctx, args.slot(2), args.slot(3), args.slot(4));
}

OrEnd<int> cmd_publish(Context& ctx, const CommandLine& args) {
  if (args.slot(2).empty()) return 0;
  if (equal_ignoring_case(args.slot(2), "GROUPS")) return with_groups(ctx, write_group_list);
  // The words after PUBLISH: the list, then a layout and a format file name at most.
  std::vector<std::string> words;
  // At most slots 2 to 4 are taken: "PUBLISH @NEWS LIKE my.fmt" gives the three words "@NEWS",
  // "LIKE" and "my.fmt".
  for (int i = 2; i < args.argc && i <= 4; ++i) words.emplace_back(args.slot(i));
  // An @group list takes the file names of the group's own record where it has them.
  std::optional<GroupListFiles> group_files;
  if (!words.empty() && words[0].starts_with('@')) {
    GroupTools tools = group_tools(ctx);
    // The "@" is cut off and at most five characters of the name are used, so "@GENERAL" looks for
    // "GENER".
    OrEnd<int> found = find_group(tools, std::string_view(words[0]).substr(1, 5));
    if (found.ended()) return found;
    // find_group leaves the group it found in the context, so the file names must be taken after
    // it succeeded. An unknown group is no error here: publish_command then gets a null pointer.
    if (found.value() == 0) group_files = GroupListFiles{ctx.group.listfile.str(), ctx.group.uplinkfile.str()};
  }
  return failure_ends_run(publish_command(ctx, ctx.netmail, words, group_files ? &*group_files : nullptr));
}

OrEnd<int> cmd_config(Context& ctx, const CommandLine&) { return command_not_available(ctx, unbuilt::kConfigEditor); }
OrEnd<int> cmd_activate(Context& ctx, const CommandLine& args) {
  return with_follow_up_mail(ctx, [&] { return activate_echo(ctx, args.slot(2)); });
}
OrEnd<int> cmd_update(Context& ctx, const CommandLine& args) {
  return with_follow_up_mail(ctx, [&] { return update_echo(ctx, args.slot(2), args.slot(3)); });
}

OrEnd<int> cmd_history(Context& ctx, const CommandLine& args) {
  ScreenStream out(ctx.screen);
  Status why;
  const int result = show_history(ctx, out, args.slot(2), equal_ignoring_case(args.slot(3), "PACK"), &why);
  // show_history reports through its number which kind of failure `why` describes: 2 for a file
  // that did not open, 3 for a failed write. Both end the run, and other numbers pass through as
  // the result.
  if (result == 2) return cannot_open_end(why);
  if (result == 3) return cannot_write_end(why, kFileWriteFailedCode);
  return result;
}

// AUTO is accepted and does nothing; having a handler keeps it from being answered like an unknown
// word.
OrEnd<int> cmd_auto(Context&, const CommandLine&) { return 0; }
OrEnd<int> cmd_menu(Context& ctx, const CommandLine&) { return pulldown_menu(ctx); }
OrEnd<int> cmd_browse(Context& ctx, const CommandLine& args) {
  // Only the groups can be browsed from here; any other word, or none, gets the notice and result
  // 1.
  if (equal_ignoring_case(args.slot(2), "GROUPS")) return with_groups(ctx, browse_groups);
  return command_not_available(ctx, "BROWSE");
}
OrEnd<int> cmd_submit(Context& ctx, const CommandLine& args) {
  return with_mail(ctx, [&](NetmailState& netmail) {
    // The slots go on by position and are empty when not given: in "SUBMIT <tag> TO <address>"
    // slot 3 holds TO and slot 4 the address.
    return submit_echoes(ctx, netmail, args.slot(2), SubmitWords{args.slot(3), args.slot(4), args.slot(5)});
  });
}
OrEnd<int> cmd_warnings(Context& ctx, const CommandLine& args) {
  return with_mail(ctx, [&](NetmailState& netmail) {
    // Only ALL changes what is sent; any other word has the same effect as none.
    return send_warnings(ctx, netmail, equal_ignoring_case(args.slot(2), "ALL"));
  });
}
OrEnd<int> cmd_convert(Context& ctx, const CommandLine& args) { return run_convert_command(ctx, args); }
OrEnd<int> cmd_elist(Context& ctx, const CommandLine& args) { return run_elist_command(ctx, args); }

OrEnd<int> cmd_cls(Context& ctx, const CommandLine&) {
  ctx.screen.clear_screen();
  return 0;
}

OrEnd<int> cmd_database(Context& ctx, const CommandLine&) { return change_database(ctx); }

OrEnd<int> cmd_ask_show_passwords(Context& ctx, const CommandLine&) {
  ctx.screen.put("\nPress 'Y' to show passwords\n");
  // The read below waits for a key, so the question has to reach the screen before it.
  ctx.screen.flush();
  // One key only: in a batch file or the command shell the lines typed ahead are the next
  // commands.
  int scan = 0;
  const int key = read_dos_key(ctx.terminal, scan);
  // Any other key leaves the switch as it was and does not turn it off.
  if (key == 'Y' || key == 'y') ctx.switches.show_passwords = true;
  return 0;
}

}  // namespace vellomar
