#include "shell/startup.h"

#include <string>

#include "config/config_file.h"
#include "console/prompts.h"
#include "core/database.h"
#include "netmail/follow_up_mail.h"
#include "output/netmail_writer.h"
#include "platform/path.h"
#include "shell/command_table.h"
#include "shell/commands.h"
#include "core/context.h"
#include "shell/command_line.h"
#include "shell/exit.h"
#include "shell/menus.h"
#include "shell/short_options.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

constexpr int kLightGrey = 7, kBrightWhite = 15, kBlack = 0;

// The argument table. Result false after "Argument too long".
bool copy_arguments(Context& ctx, CommandLine& args, int argc, const char* const* argv) {
  // Words beyond the table's 30 slots are dropped; no command of ours reads that far.
  args.argc = argc < kParmSlots ? argc : kParmSlots;
  for (int i = 0; i < args.argc; ++i) {
    const std::string_view word(argv[i] != nullptr ? argv[i] : "");
    if (i == 0) {
      // The length limit is for the command words: a program installed in a deep folder
      // must still start.
      args.program_path.assign(word);
    } else if (word.size() >= static_cast<std::size_t>(kParmWidth)) {
      ctx.screen.put("\n\aArgument too long\n");
      return false;
    }
    args.parmv[static_cast<std::size_t>(i)].assign(word);
  }
  return true;
}

}  // namespace

void show_banner(Context& ctx) {
  ctx.screen.set_colours(kBrightWhite, kBlack);
  ctx.screen.clear_screen();
  ctx.screen.move_cursor(23, 1);
  ctx.screen.put(std::string(13, '\n'));
  const std::string title = std::string(kProgramName) + " Version " + kProgramVersion;
  if (ctx.screen.ansi_on()) {
    ctx.screen.sparkle_text(title, 17, 0);
  } else {
    ctx.screen.put(title);
  }
  ctx.screen.put("\n");
  ctx.screen.set_colours(kLightGrey, kBlack);
  ctx.screen.print("\nCompiled on %s at %.5s\n", __DATE__, __TIME__);
}

namespace {

void read_command_line_switches(Context& ctx, const CommandLine& args) {
  const std::string joined = args.joined();
  if (joined.find("/T") != std::string::npos) ctx.switches.skip_version_check = true;
  if (joined.find("/PASS") != std::string::npos) (void)cmd_ask_show_passwords(ctx, args);
}

// "/T" standing as a word of its own is a switch for the whole run, not a word of the
// command: it is taken out before dispatch, so "LIST /T" lists everything and
// "/T LIST" runs LIST. Inside a longer word it still sets the switch and stays.
void remove_switch_words(CommandLine& args) {
  int to = 1;
  for (int from = 1; from < args.argc; ++from) {
    if (equal_ignoring_case(args.slot(from), "/T")) continue;
    if (to != from) args.parmv[static_cast<std::size_t>(to)] = args.parmv[static_cast<std::size_t>(from)];
    ++to;
  }
  for (int i = to; i < args.argc; ++i) args.parmv[static_cast<std::size_t>(i)].clear_all();
  args.argc = to;
}

// The exit code when the database cannot be opened or its index built.
constexpr int kDatabaseFailedCode = 1;

OrEnd<int> open_the_database(Context& ctx, const CommandLine& args) {
  std::string path = ctx.cfg.database.str();
  if (path.empty()) {
    ctx.screen.put("\nNo database file specified: running CONFIG");
    log_activity(ctx, "No database file specified: running CONFIG");
    command_not_available(ctx, unbuilt::kConfigEditor);
    path = ctx.cfg.database.str();
  }
  const Status opened = ctx.db.open(ctx.fs, path);
  if (!opened.ok()) {
    ctx.screen.print("Error encountered while opening %s", path.c_str());
    log_activity(ctx, "Error encountered while opening %s", path.c_str());
    FatalEnd end(kDatabaseFailedCode);
    end.to_error_output("\nCannot open " + opened.message() + "\n").to_error_log("Cannot open " + opened.message());
    return end;
  }
  MaybeEnd checked = check_database_version(ctx);
  if (checked.ended()) return std::move(checked).end();
  // A list or a publication reads every record anyway and gathers the tags as it goes: the
  // file is then read once, not twice.
  const int indexed = runs_a_pass_over_the_database(args) ? defer_tag_index(ctx) : build_tag_index(ctx);
  if (indexed != 0) return FatalEnd(kDatabaseFailedCode);
  return 0;
}

MaybeEnd dispatch(Context& ctx, const CommandLine& args) {
  if (args.argc < 2) {
    ctx.switches.menu_mode = true;
    OrEnd<int> ran = mainmenu(ctx);
    if (ran.ended()) return std::move(ran).end();
    if (ran.value() != 0) {
      ctx.screen.put_error("Error encountered in mainmenu\n");
      log_activity(ctx, "Error encountered in mainmenu");
    }
  } else if (args.slot(1).starts_with("-")) {
    return run_short_options(ctx, args);
  } else {
    OrEnd<int> ran = verbose_dispatch(ctx, args);
    if (ran.ended()) return std::move(ran).end();
  }
  return Done{};
}

// Start-up in order, the front end, the end of the run; a fatal end comes back as the value.
OrEnd<int> run(Context& ctx, CommandLine& args) {
  ctx.screen.detect_ansi();
  ctx.screen.set_colours(kLightGrey, kBlack);
  show_banner(ctx);

  if (args.slot(1).starts_with("?")) {
    show_verbose_usage(ctx);
    ctx.screen.flush();
    return 0;
  }
  if (args.slot(2).starts_with("?")) {
    print_help_lines(ctx, args.slot(1));
    ctx.screen.flush();
    return 0;
  }

  read_command_line_switches(ctx, args);
  remove_switch_words(args);
  MaybeEnd loaded = load_config(ctx);
  if (loaded.ended()) return std::move(loaded).end();
  if (equal_ignoring_case(args.slot(1), "CONFIG")) {
    command_not_available(ctx, unbuilt::kConfigEditor);
    ctx.screen.flush();
    return 0;
  }
  (void)run_netmail(ctx);
  open_activity_log(ctx);
  open_error_log(ctx);
  ctx.current_echo.clear();
  ctx.work_echo.clear();
  OrEnd<int> opened = open_the_database(ctx, args);
  if (opened.ended()) return opened;

  // Whatever command runs, from a word, an option or a menu, the follow-up actions of its
  // changes (announce, notify, forward, submit rules) go out as mail.
  MaybeEnd dispatched = [&]() -> MaybeEnd {
    ScopedFollowUpMail follow_ups(ctx);
    MaybeEnd ran = dispatch(ctx, args);
    if (ran.ended()) return ran;
    if (std::optional<FatalEnd> end = follow_ups.mail().take_end()) return std::move(*end);
    return Done{};
  }();
  if (dispatched.ended()) return std::move(dispatched).end();
  // A record the tag index was left to the command to read could not be read: the run ends
  // as a failed index build at start-up ends it.
  if (ctx.db.tags.pending_read_failed) return FatalEnd(kDatabaseFailedCode);
  // A break at a wait that cannot end the run itself (a pager, a picker) made the command
  // see the end of the keyboard input; the run ends here with the break's code.
  if (broken(ctx.terminal)) return break_end(ctx.terminal.break_code());

  ctx.db.close();
  ctx.logs.activity.close();
  ctx.screen.move_cursor(25, 0);
  ctx.screen.move_cursor(49, 0);
  ctx.screen.flush();
  return 0;
}

// Every end on a terminal leaves the shell default colours and a fresh line: a DOS shell
// starts its prompt on a new line, a Linux shell does not and would write over the last
// line shown.
void leave_terminal(Context& ctx) {
  if (!ctx.screen.is_terminal()) return;
  ctx.screen.reset_attributes();
  ctx.screen.put("\n");
  ctx.screen.flush();
}

}  // namespace

int run_vellomar(Context& ctx, int argc, const char* const* argv) {
  CommandLine args;
  if (!copy_arguments(ctx, args, argc, argv)) return 1;
  OrEnd<int> result = run(ctx, args);
  const int code = result.ended() ? finish_fatal_end(ctx, std::move(result).end()) : result.value();
  leave_terminal(ctx);
  return code;
}

}  // namespace vellomar
