#pragma once
// DELETE (the weed run) marks every echo not updated for longer than the purge period as
// deleted; PACK (the burn) rewrites the database without the deleted echoes and removes
// their rule files. Both leave history entries.
#include <string_view>

namespace vellomar {

struct Context;

// Result 0, or 1 when positioning, reading or writing a record fails, or when a history entry
// could not be written ("Can't write VELLOMAR.HIS" said once; every outdated echo is still
// weeded).
int weed_outdated(Context& ctx);

// PACK [database]: `other_database` empty for the open one. The caller handles PACK GROUPS.
// Result 0, or 1 on a failure (the database under its real name is then the complete old one),
// or 1 when a history entry could not be written: that is said once and the packed database
// is still put in place.
int burn_deleted(Context& ctx, std::string_view other_database);

}  // namespace vellomar
