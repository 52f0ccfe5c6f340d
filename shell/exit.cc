#include "shell/exit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/context.h"

namespace vellomar {

void exit_with_errorlevel(Context& ctx, const char* module, const char* note, int code) {
  const int saved_errno = errno;
  ctx.screen.print_error("\r\nSystem %s", std::strerror(saved_errno));
  ctx.screen.print_error("%s: %s %d", module, note, code);
  log_error(ctx, "%s: %s %d", module, note, code);
  ctx.screen.print_error("\r\nExiting with errorlevel %d\r\n", code);
  end_program(ctx, code);
}

void end_program(Context& ctx, int code) {
  ctx.screen.flush();
  std::exit(code);
}

}  // namespace vellomar
