#pragma once
// Framed, scrolling lists drawn over the screen: the pick list (choose one item), the tag
// list (also mark any number of items) and the file picker built on the pick list.
//
// `keys` holds the first character of each item, in item order (for the echo tags the tag
// index's keys); typing a character jumps to the next item that begins with it. At the end
// of the keyboard input the lists see Esc. A list with no items draws an empty frame and
// returns -1 at once.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixed_text.h"

namespace vellomar {

struct Context;

// Marks of the tag list, one per item; the list changes them in place.
inline constexpr std::uint8_t kUnmarked = 0, kMarked = 1, kMarkedElsewhere = 2;

// The chosen item (0-based), or -1 for Esc.
int pick_list(Context& ctx, int row, int column, std::string_view title, std::span<const std::string> items,
              std::string_view keys, int width);
int pick_list(Context& ctx, int row, int column, std::string_view title, std::span<const FixedText<36>> items,
              std::string_view keys, int width);

// The item under the cursor at Enter, -1 for Esc, or minus the scan code of an extended key
// the list does not use itself (-59 for F1), so that the caller can act and show it again.
int tag_list(Context& ctx, int row, int column, std::string_view title, std::span<const std::string> items,
             std::string_view keys, std::span<std::uint8_t> marks, int width);
int tag_list(Context& ctx, int row, int column, std::string_view title, std::span<const FixedText<36>> items,
             std::string_view keys, std::span<std::uint8_t> marks, int width);

// Every ordinary file matching `pattern` (at most 255, sorted without regard to case) in a
// pick list 14 wide titled with the pattern. Result: the chosen name without its folder,
// or an empty text when nothing matches or the user pressed Esc.
std::string pick_file(Context& ctx, int row, int column, const std::string& pattern);

// Ascending without regard to letter case; a Shell sort with gaps n/2, n/4, ... 1.
void sort_names(std::vector<std::string>& names);

}  // namespace vellomar
