#pragma once
// Loading, re-reading and saving "VELLOMAR.CFG", the one configuration record of a run.
#include <cstdint>

#include "core/config_record.h"
#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// Addresses written into a new configuration. The keeper's is a placeholder to be replaced
// in the configuration editor; the echolist service's is where forwarded submissions go
// until the keeper names the real one.
inline constexpr const char* kDefaultKeeperName = "E. L. Keeper";
inline constexpr std::uint16_t kDefaultKeeperZone = 8, kDefaultKeeperNet = 999, kDefaultKeeperNode = 999;
inline constexpr const char* kDefaultServiceName = "ECHOLIST";
inline constexpr std::uint16_t kDefaultServiceZone = 8, kDefaultServiceNet = 999, kDefaultServiceNode = 1;

// Shown when a new configuration was written, until the configuration editor exists.
inline constexpr const char* kNoConfigEditorText =
    "\nThe configuration editor is not available yet; the defaults were written to VELLOMAR.CFG.\n";
inline constexpr const char* kCantWriteConfigText = "Can't write to VELLOMAR.CFG";
inline constexpr const char* kSavingConfigText = "Saving changes to \"VELLOMAR.CFG\"";

// The record a new installation starts from: all zero, then the built-in defaults.
CFG default_config();

// The start-up load: clears the record and the current group, puts in the defaults, reads
// the file over them (a short file replaces only its own length), creates the file with the
// defaults when it does not open, creates the mail, rules and received folders, and fills in
// SubmitFrom and AnnounceFrom. A version other than 3 or a file that cannot be created end
// the run with exit code 1.
MaybeEnd load_config(Context& ctx);

// The record as the file holds it, without defaults (zeros behind a short file), with
// SubmitFrom and AnnounceFrom filled in; clears the current group. Result 0, or 1 when the
// file cannot be opened (the record is then all zero).
int reread_config(Context& ctx);

// Logs and shows the save, then replaces the file with the whole record. A file that cannot
// be written ends the run with exit code 1.
MaybeEnd save_config(Context& ctx);

// Creates mailpath, rulepath and rcvdpath when they end in a backslash and nothing of that
// name exists yet. Silent.
void ensure_config_folders(Context& ctx);

// SubmitFrom and AnnounceFrom fall back to the keeper when empty (applied at every load).
void apply_sender_fallbacks(CFG& cfg);

}  // namespace vellomar
