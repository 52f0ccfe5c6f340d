#pragma once
// The full-screen form for one echo, its long description editor and the description
// import. Both work on the work echo, so nothing reaches the database until it is saved.
#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

enum class EditMode {
  kDatabase,  // the current echo is a database record; the position stands behind it
  kEntry,     // the current echo is an entry from an import: a save copies the work echo
              // into it and writes nothing to the database
};

// Edits the current echo. Result 0 when left with Esc, 1 when paging to another record
// fails (there is none before or after). In entry mode there is no record before or after
// the entry, so PgUp and PgDn leave the screen like a failed page: result 1, after the
// save question when something changed; the import then moves on by itself.
OrEnd<int> edit_screen(Context& ctx, EditMode mode = EditMode::kDatabase);

// F4: the work echo's long description as 15 editable lines, joined again at F4 (or Esc).
void edit_long_description(Context& ctx);

// F8: a text file's lines offered one by one as the work echo's long description.
OrEnd<int> load_description(Context& ctx);

// Empties what was typed ahead on a keyboard. Keys piped in are the script's answers to the
// questions still to come, not stray typing, so they are left alone.
void empty_keyboard(Context& ctx);

}  // namespace vellomar
