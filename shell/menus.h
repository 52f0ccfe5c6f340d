#pragma once
// The two menus: the letter menu of a run without arguments and the pull-down menu of
// MENU. Both only choose; the commands they run do the work, asking at the keyboard for
// what they need (menu mode is on).
#include <span>
#include <string_view>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// 0 when the user quits, 1 when the short or long list fails.
OrEnd<int> mainmenu(Context& ctx);
// Runs until Esc on the bar; 0.
OrEnd<int> pulldown_menu(Context& ctx);

// What a drop-down returns besides an item index.
inline constexpr int kMenuEsc = -1, kMenuLeft = 100, kMenuRight = 101;

// A drop-down box under the bar: items on rows `row` on, text at `column`, each padded to
// `width`. The chosen item (0 up), kMenuEsc, kMenuLeft or kMenuRight.
OrEnd<int> drop_down(Context& ctx, int row, int column, std::span<const char* const> items,
                     std::string_view hot_letters, int width);

// One title of the bar: its text, hot letter, drop-down column and the routine that opens
// its drop-down and runs the chosen item (passing kMenuEsc, kMenuLeft, kMenuRight through).
struct MenuTitle {
  const char* title;
  char hot;
  int column;
  OrEnd<int> (*routine)(Context& ctx);
};
std::span<const MenuTitle> menu_titles();

// The bar on row 1. kMenuEsc for Esc, else the index of the title last used.
OrEnd<int> menu_bar(Context& ctx, std::span<const MenuTitle> titles);

}  // namespace vellomar
