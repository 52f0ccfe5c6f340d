#include "shell/startup.h"

#include <string>

#include "config/config_file.h"
#include "console/prompts.h"
#include "core/database.h"
#include "output/netmail_writer.h"
#include "platform/path.h"
#include "shell/command_table.h"
#include "shell/commands.h"
#include "core/context.h"
#include "shell/exit.h"
#include "shell/short_options.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

constexpr int kLightGrey = 7, kBrightWhite = 15, kBlack = 0;

// The argument table. Result false after "Argument too long".
bool copy_arguments(Context& ctx, int argc, const char* const* argv) {
  // Words beyond the table's 30 slots are dropped; no command of ours reads that far.
  ctx.args.argc = argc < kParmSlots ? argc : kParmSlots;
  for (int i = 0; i < ctx.args.argc; ++i) {
    const std::string_view word(argv[i] != nullptr ? argv[i] : "");
    if (i == 0) {
      // The length limit is for the command words: a program installed in a deep folder
      // must still start.
      ctx.args.program_path.assign(word);
    } else if (word.size() >= static_cast<std::size_t>(kParmWidth)) {
      ctx.screen.put("\n\aArgument too long\n");
      return false;
    }
    ctx.args.parmv[static_cast<std::size_t>(i)].assign(word);
  }
  return true;
}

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

void read_command_line_switches(Context& ctx) {
  const std::string joined = ctx.args.joined();
  if (joined.find("/T") != std::string::npos) ctx.args.skip_version_check = true;
  if (joined.find("/PASS") != std::string::npos) cmd_ask_show_passwords(ctx);
}

void open_the_database(Context& ctx) {
  std::string path = ctx.cfg.database.str();
  if (path.empty()) {
    ctx.screen.put("\nNo database file specified: running CONFIG");
    log_activity(ctx, "No database file specified: running CONFIG");
    command_not_available(ctx, "CONFIG (the configuration editor)");
    path = ctx.cfg.database.str();
  }
  if (open_database(ctx, path) != 0) {
    ctx.screen.print("Error encountered while opening %s", path.c_str());
    log_activity(ctx, "Error encountered while opening %s", path.c_str());
    end_program(ctx, 1);
  }
  check_database_version(ctx);
  if (build_tag_index(ctx) != 0) end_program(ctx, 1);
}

void dispatch(Context& ctx) {
  if (ctx.args.argc < 2) {
    ctx.args.menu_mode = true;
    command_not_available(ctx, "The main menu");
  } else if (ctx.args.slot(1).starts_with("-")) {
    run_short_options(ctx);
  } else {
    verbose_dispatch(ctx);
  }
}

}  // namespace

int run_vellomar(Context& ctx, int argc, const char* const* argv) {
  if (!copy_arguments(ctx, argc, argv)) return 1;
  ctx.screen.detect_ansi();
  ctx.screen.set_colours(kLightGrey, kBlack);
  show_banner(ctx);

  if (ctx.args.slot(1).starts_with("?")) {
    show_verbose_usage(ctx);
    ctx.screen.flush();
    return 0;
  }
  if (ctx.args.slot(2).starts_with("?")) {
    print_help_lines(ctx, ctx.args.slot(1));
    ctx.screen.flush();
    return 0;
  }

  read_command_line_switches(ctx);
  load_config(ctx);
  if (equal_ignoring_case(ctx.args.slot(1), "CONFIG")) {
    command_not_available(ctx, "CONFIG (the configuration editor)");
    ctx.screen.flush();
    return 0;
  }
  NetmailState netmail;
  (void)highmail(ctx.fs, ctx.cfg, ctx.screen, netmail);
  (void)highrcvd(ctx.fs, ctx.cfg, ctx.screen, netmail);
  ctx.args.netmail = &netmail;
  open_activity_log(ctx);
  open_error_log(ctx);
  ctx.current_echo.clear();
  ctx.work_echo.clear();
  open_the_database(ctx);

  dispatch(ctx);
  ctx.args.netmail = nullptr;

  ctx.db.close();
  ctx.logs.activity.close();
  ctx.screen.move_cursor(25, 0);
  ctx.screen.move_cursor(49, 0);
  // A DOS shell starts its prompt on a new line; a Linux shell does not, and would write
  // over the last line shown.
  if (ctx.screen.is_terminal()) ctx.screen.put("\n");
  ctx.screen.flush();
  return ctx.args.end_code;
}

}  // namespace vellomar
