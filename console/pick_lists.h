#pragma once
// Framed, scrolling lists drawn over the screen: the pick list (choose one item), the tag
// list (also mark any number of items) and the file picker built on the pick list.
//
// `keys` holds the first character of each item, in item order (for the echo tags the tag
// index's keys); typing a character jumps to the next item that begins with it. At the end
// of the keyboard input the lists see Esc. A list with no items draws an empty frame and
// returns -1 at once.
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "platform/fatal_end.h"
#include "platform/file_system.h"

namespace vellomar {

// Marks of the tag list, one per item; the list changes them in place.
inline constexpr std::uint8_t kUnmarked = 0, kMarked = 1, kMarkedElsewhere = 2;

// The texts of a list's items: a std::string, or a record's fixed-width text (its view()).
template <typename Item>
concept ListItem = requires(const Item& item) { std::string_view(item); } ||
                   requires(const Item& item) { item.view(); };

namespace list_detail {
// `items` is null when the memory for them could not be had (the list then ends the run).
OrEnd<int> run_pick_list(Screen& screen, int row, int column, std::string_view title,
                         const std::vector<std::string_view>* items, std::string_view keys, int width);
OrEnd<int> run_tag_list(Screen& screen, int row, int column, std::string_view title,
                        const std::vector<std::string_view>* items, std::string_view keys,
                        std::span<std::uint8_t> marks, int width);

template <ListItem Item>
bool item_texts(std::span<const Item> items, std::vector<std::string_view>& texts) {
  try {
    texts.reserve(items.size());
    for (const Item& item : items) {
      if constexpr (requires { std::string_view(item); }) {
        texts.emplace_back(item);
      } else {
        texts.push_back(item.view());
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
}  // namespace list_detail

// The chosen item (0-based), or -1 for Esc; the end of the run when memory runs out.
template <ListItem Item>
OrEnd<int> pick_list(Screen& screen, int row, int column, std::string_view title, std::span<const Item> items,
                     std::string_view keys, int width) {
  std::vector<std::string_view> texts;
  const bool have = list_detail::item_texts(items, texts);
  return list_detail::run_pick_list(screen, row, column, title, have ? &texts : nullptr, keys, width);
}

// The item under the cursor at Enter, -1 for Esc, or minus the scan code of an extended key
// the list does not use itself (-59 for F1), so that the caller can act and show it again.
template <ListItem Item>
OrEnd<int> tag_list(Screen& screen, int row, int column, std::string_view title, std::span<const Item> items,
                    std::string_view keys, std::span<std::uint8_t> marks, int width) {
  std::vector<std::string_view> texts;
  const bool have = list_detail::item_texts(items, texts);
  return list_detail::run_tag_list(screen, row, column, title, have ? &texts : nullptr, keys, marks, width);
}

inline OrEnd<int> pick_list(Screen& screen, int row, int column, std::string_view title,
                            std::span<const std::string> items, std::string_view keys, int width) {
  return pick_list<std::string>(screen, row, column, title, items, keys, width);
}
inline OrEnd<int> tag_list(Screen& screen, int row, int column, std::string_view title,
                           std::span<const std::string> items, std::string_view keys, std::span<std::uint8_t> marks,
                           int width) {
  return tag_list<std::string>(screen, row, column, title, items, keys, marks, width);
}

// Every ordinary file matching `pattern` (at most 255, sorted without regard to case) in a
// pick list 14 wide titled with the pattern. Result: the chosen name without its folder,
// or an empty text when nothing matches or the user pressed Esc.
OrEnd<std::string> pick_file(Screen& screen, FileSystem& fs, int row, int column, const std::string& pattern);

// Ascending without regard to letter case; a Shell sort with gaps n/2, n/4, ... 1.
void sort_names(std::vector<std::string>& names);

}  // namespace vellomar
