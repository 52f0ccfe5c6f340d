#pragma once
// Listing the echo database on standard output: all entries in the short, long or format-file
// layout, or those that meet one criterion (status, group, moderator, outdated, a tag pattern,
// a node's areas, an areas file). Listing reads the database from its start and never writes it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/fixed_text.h"
#include "core/text_stream.h"

namespace vellomar {

struct Context;

enum class ListLayout { kShort, kLong, kLike };

// The word after a criterion: "LONG" picks the long layout, "LIKE" the format-file layout,
// anything else (none included) the short one. Letter case is ignored.
ListLayout choose_layout(std::string_view word);

// Each of the four lists pauses while the keeper presses keys: a waiting key stops the listing
// until the next key arrives.

// Every entry that is not deleted, short layout. 0, or 1 when positioning or a read fails.
int short_list(Context& ctx, TextStream& out);
// Every entry, deleted ones included, long layout. 0, or 1 as short_list.
int long_list(Context& ctx, TextStream& out);
// Every entry that is not deleted, through the format file `format_name`. 0 when the list
// was produced; 1 when the format file cannot be loaded, positioning fails or a read fails.
int like_list(Context& ctx, TextStream& out, const std::string& format_name);
// The entries that meet `criterion` (DELETED, UNLISTED, ACTIVE, OUTDATED, @group, #node,
// !areafile, ^moderator or a tagspec) in `layout`; `format_name` is used with kLike only.
// 0 produced; 1 format file, positioning or read failure; 99 tag table or areas file failure.
int select_list(Context& ctx, TextStream& out, std::string_view criterion, ListLayout layout,
                const std::string& format_name);

// LIST <word> [<second> [<third>]]: `word` decides (empty, SHORT, ALL, LONG, LIKE with the
// format file as `second`, or a criterion with LONG or LIKE as `second` and, for LIKE, the
// format file as `third`). Output to the console. 0, or 1 when the listing failed.
int list_command(Context& ctx, std::string_view word, std::string_view second, std::string_view third);

// The areas taken from an AREAS.BBS-style file: up to 499 tags of at most 34 characters,
// in the order read, duplicates kept.
inline constexpr std::size_t kTagTableSlots = 500;
inline constexpr std::size_t kTagTableLimit = 499;  // slots ever filled
inline constexpr std::size_t kTagSlotWidth = 35;    // a tag and its terminator

class AreaTagTable {
 public:
  bool allocate();  // false when the memory cannot be had; the table stays empty
  bool allocated() const { return slots_ != nullptr; }
  std::size_t size() const { return count_; }
  bool full() const { return count_ >= kTagTableLimit; }
  std::string_view tag(std::size_t i) const { return slots_[i].view(); }
  void add(std::string_view tag);  // ignored once full

 private:
  std::unique_ptr<FixedText<kTagSlotWidth>[]> slots_;
  std::size_t count_ = 0;
};

// The tags of the areas in AREAS.BBS linked to the node `address` (its net and node count).
// Progress goes to the console. 0; 99 when the table cannot be allocated or the file opened
// (both reported on the error output).
int collect_node_tags(Context& ctx, std::string_view address, AreaTagTable& tags);
// The tags of every area in the areas file `file_name` (AREAS.BBS when empty). Progress goes
// to the console. 0; 99 when the table cannot be allocated or the file opened (both reported
// on the error output, the file with the system's reason).
int collect_areafile_tags(Context& ctx, std::string_view file_name, AreaTagTable& tags);

}  // namespace vellomar
