#pragma once
// ELIST and CONVERT: the Fido EList and the older "**" list turned into CONVERTS.DAT.
// Nothing here touches the echo database. The caller (the shell) decides from its command
// line whether questions are asked and maps the result to the run's end.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/echo_record.h"
#include "core/fixed_text.h"
#include "core/text_stream.h"
#include "platform/file_system.h"

namespace vellomar {

class Clock;
class Terminal;

inline constexpr const char* kDefaultElistFile = "ELIST.CUT";
// The EList file name last stored by ELIST or REDATE (at most 94 characters); CONVERT reads
// the file it names.
using ElistFileName = FixedText<95>;

// What both imports need around them.
struct ImportIo {
  FileSystem& fs;
  TextStream& out;  // the console
  std::function<void(std::string_view)> log_activity;  // one activity log message (may be empty)
  date today;
  std::uint16_t keeper_zone = 0;  // for addresses given without a zone
  // Where an import that asks nothing counts its entries for someone watching (both set),
  // the terminal `out` writes to; none without them.
  Terminal* terminal = nullptr;
  const Clock* clock = nullptr;
};

enum class EntryChoice { kAccept, kSkip, kQuit };
// The question asked of each entry: shows it, asks "Skip/Edit/Next/Quit?" and may change it
// on the edit screen before accepting it. An empty function asks nothing and accepts every
// entry ("/N" for ELIST, "ALL" or no menu mode for CONVERT).
using EntryQuestion = std::function<EntryChoice(ECHO& entry)>;

enum class ImportResult {
  kDone,          // CONVERTS.DAT holds the accepted entries
  kInputMissing,  // the list could not be opened (the three "Can't find file" lines shown)
  kOutputFailed,  // CONVERTS.DAT could not be created or written (said on the console)
  kReadFailed,    // the list could not be read to its end (said on the console)
};
// The run ends with code 0 after kInputMissing, as these commands always did; after
// kOutputFailed and kReadFailed with a non-zero code, and CONVERTS.DAT is left as it was.
struct ImportOutcome {
  ImportResult result = ImportResult::kDone;
  int written = 0;  // records in the new CONVERTS.DAT
};

// "/N" anywhere in the upper-cased command line: ELIST asks nothing.
bool elist_asks_nothing(std::string_view command_line);
// "ALL" anywhere in the upper-cased command line, also inside a word: CONVERT asks nothing.
bool old_list_asks_nothing(std::string_view command_line);

// ELIST [file]: stores `file_word` (or ELIST.CUT when it is empty) in `elist_file` and imports
// that EList into CONVERTS.DAT as version 3 records. `echo` is the work area (the current
// echo) and holds the last entry read. Without a question every tag is printed on a line,
// and on io.terminal the entries taken are counted at column 50 of the last tag's line.
ImportOutcome elist_import(ImportIo& io, ElistFileName& elist_file, std::string_view file_word, ECHO& echo,
                           const EntryQuestion& question = {});

// CONVERT: the "**" list named in `elist_file` into CONVERTS.DAT as version 0 records; each
// entry's four lines are shown as they are read. Without a question, on io.terminal the
// entries taken are counted on the empty line under the last one.
ImportOutcome old_list_import(ImportIo& io, const ElistFileName& elist_file, ECHO& echo,
                              const EntryQuestion& question = {});

}  // namespace vellomar
