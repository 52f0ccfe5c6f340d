/*
 * Brings a folder path into a form a file name can follow directly, creating the folder when the
 * user agrees.
 */
#include "shell/ensure_folder.h"

#include "console/prompts.h"
#include "core/context.h"

namespace vellomar {

MaybeEnd ensure_folder(Context& ctx, std::string& path) {
  if (path.empty()) return Done{};
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // A path of backslashes alone is empty by now and comes back empty.
  if (path.empty()) return Done{};
  if (!ctx.fs.exists(path)) {
    ctx.screen.move_cursor(23, 1);
    ctx.screen.clear_to_eol();
    ctx.screen.print("Directory %s not found. ", path.c_str());
    OrEnd<bool> create = asked_yes(*ctx.prompt, "Create (Y/n)? ");
    if (create.ended()) return std::move(create).end();
    if (create.value()) {
      if (ctx.fs.make_directory(path).ok()) {
        log_activity(ctx, "Making directory %s", path.c_str());
        ctx.screen.print("Making directory %s", path.c_str());
      }
    }
  }
  // Also reached after a refusal or a failed make_directory, so Done does not prove the folder
  // exists.
  path += '\\';
  return Done{};
}

}  // namespace vellomar
