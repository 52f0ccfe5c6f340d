#include "shell/startup.h"

#include "shell/context.h"

namespace vellomar {

int run_vellomar(Context& ctx, int, const char* const*) {
  ctx.screen.put("Vellomar: start-up is being built.\n");
  return 0;
}

}  // namespace vellomar
