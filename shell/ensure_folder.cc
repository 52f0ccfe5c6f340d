#include "shell/ensure_folder.h"

#include "console/prompts.h"
#include "core/context.h"

namespace vellomar {

void ensure_folder(Context& ctx, std::string& path) {
  if (path.empty()) return;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty()) return;
  if (!ctx.fs.exists(path)) {
    ctx.screen.move_cursor(23, 1);
    ctx.screen.clear_to_eol();
    ctx.screen.print("Directory %s not found. ", path.c_str());
    if (prompt_keys(ctx, "Create (Y/n)? ", "YN\r") != 2) {
      if (ctx.fs.make_directory(path).ok()) {
        log_activity(ctx, "Making directory %s", path.c_str());
        ctx.screen.print("Making directory %s", path.c_str());
      }
    }
  }
  path += '\\';
}

}  // namespace vellomar
