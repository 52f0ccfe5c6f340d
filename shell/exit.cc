/*
 * Delivers the texts a FatalEnd has collected and hands back its exit code.
 */
#include "shell/exit.h"

#include "core/context.h"
#include "core/logs.h"
#include "platform/fatal_end.h"

namespace vellomar {

int finish_fatal_end(Context& ctx, const FatalEnd& end) {
  for (const FatalEnd::Text& t : end.texts()) {
    switch (t.sink) {
      case FatalEnd::Sink::kErrorOutput: ctx.screen.put_error(t.text); break;
      // The text goes in through "%s", so a percent sign in it is not taken as a format.
      case FatalEnd::Sink::kActivityLog: log_activity(ctx, "%s", t.text.c_str()); break;
      case FatalEnd::Sink::kErrorLog: log_error(ctx, "%s", t.text.c_str()); break;
    }
  }
  ctx.screen.flush();
  return end.code();
}

}  // namespace vellomar
