#pragma once
// The EList entry reader: one block of labelled lines of the Fido EList turned into an echo
// record. The EList import, the EList browser and the redate import read their EList files
// with it.
//
// An entry, in the order read (labels at the start of a line, case as shown):
//   lines beginning with "|"            skipped
//   tag line "TAG KEY"                  areatag (35), key (8)
//   description                         ShortDesc (55); a line beginning with "*" is passed
//                                       over for the next one, then one beginning with "!"
//   lines up to "Origin:"               LongDesc, each cut to 80 and followed by a blank,
//                                       while it is shorter than 890; "Status:" lines left out
//   "Origin: <35 columns> Group: G"     OrigNetw, group (5)
//   "Distribution: ..."                 distribution (55)
//   up to "Gateways: ..."               gates (35)
//   "Language: ..." (when present)      Language (25)
//   up to "# Nodes: N ... Volume: V/unit ... Rule File: R"   nodes, traffic, RuleFile (12)
//   the flags line                      RestFlag from "<Mem" "<Sys" "<Mod" "<Read" "<Real";
//                                       "<From" makes the group "Z2"
//   "Notes: ..." (when present)         Restr (71)
//   "Moderators: a, b, c" and up to two more moderator lines     Mod[0..2]
//   "Last changed: 5-Mar-99 by a, b, c"                          update, Msgr
#include <array>
#include <cstdint>
#include <string>

#include "core/echo_record.h"
#include "imports/text_lines.h"

namespace vellomar {

inline constexpr int kElistModerators = 3;
inline constexpr std::size_t kElistItemBuffer = 80;  // an item of at most 79 characters

// An EList file being read: its lines and what the reader keeps for the entry in hand.
class ElistInput {
 public:
  explicit ElistInput(File& file) : lines(file) {}
  TextLines lines;
  int moderators = 0;  // taken for the current entry, 0 to 3
  std::array<std::string, 3> items;  // the items of the line in hand
};

// Reads the next entry into `echo` (cleared first). `today` becomes its creation date;
// `keeper_zone` is the zone of an address given without one. Result 0 when an entry was
// read, 1 at the end of the input (also when it ends inside an entry: no entry then).
int read_elist_entry(ElistInput& input, ECHO& echo, const date& today, std::uint16_t keeper_zone);

}  // namespace vellomar
