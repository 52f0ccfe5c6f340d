/*
 * Sends a run's notes to the log and screen, and waits for a key in menu mode.
 */
#include "netmail/mail_run.h"

#include <string>

#include "console/prompts.h"
#include "core/logs.h"

namespace vellomar {

void RunNotes::log(std::string_view message) {
  const std::string text(message);
  // The fixed format keeps a percent sign in the message from being read as a directive.
  log_activity(ctx_, "%s", text.c_str());
}

void RunNotes::console(std::string_view text) { ctx_.screen.put(text); }

void pause_in_menu(Context& ctx) {
  if (!ctx.switches.menu_mode) return;
  ctx.screen.put("\n - any key - ");
  ctx.screen.flush();
  (void)wait_for_key(ctx.terminal);
}

}  // namespace vellomar
