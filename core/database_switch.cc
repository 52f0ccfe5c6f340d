// Switching the open echo database for another file chosen from a file picker.
#include <algorithm>
#include <memory>
#include <string>

#include "console/field_editors.h"
#include "console/pick_lists.h"
#include "core/database.h"
#include "platform/path.h"
#include "core/context.h"

namespace vellomar {
namespace {

constexpr int kRed = 4, kCyan = 3, kBlack = 0;
constexpr int kPatternColumn = 35, kPatternLength = 15;
constexpr int kPickerRow = 2, kPickerColumn = 25;
constexpr int kCannotOpen = 13;

}  // namespace

OrEnd<int> change_database(Context& ctx) {
  ctx.screen.set_colours(kRed, kBlack);
  std::string pattern = "*.dat";
  const int row = std::max(1, ctx.screen.cursor_row() - 2);
  // Esc or Ctrl-C at the field store nothing, so the picker then offers the preset pattern;
  // giving up is Esc in the picker.
  (void)edit_text(ctx.screen, ctx.input, row, kPatternColumn, "Files: ", pattern, kPatternLength);
  ctx.screen.set_colours(kCyan, kBlack);

  OrEnd<std::string> picked = pick_file(ctx.screen, ctx.fs, kPickerRow, kPickerColumn, pattern);
  if (picked.ended()) return std::move(picked).end();
  const std::string& name = picked.value();
  if (name.empty()) return 0;
  // The picker gives a bare name: it lies in the pattern's folder, not necessarily here.
  const std::string path = std::string(folder_part(pattern)) + name;

  // The new file is opened before the old one is closed, so that a failure leaves the
  // present database open and usable instead of none at all.
  if (!ctx.db.switch_to(ctx.fs, path).ok()) {
    ctx.screen.print("Error encountered while opening %s", path.c_str());
    return kCannotOpen;
  }
  ctx.cfg.database.assign(path);  // for the rest of the run; the configuration file stays
  MaybeEnd checked = check_database_version(ctx);
  if (checked.ended()) return std::move(checked).end();
  (void)build_tag_index(ctx);
  return 0;
}

}  // namespace vellomar
