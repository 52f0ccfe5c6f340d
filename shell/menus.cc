/*
 * Runs two interactive menus over the program's commands: a letter menu and a title bar with
 * drop-down boxes. Both read keys through read_menu_key and send many choices to run_word, which
 * finds the handler in the command tables. In the first, run_letter maps a key to an action and
 * mainmenu decides whether to go round again. In the second, menu_bar picks a title, the title's
 * routine opens drop_down and runs the chosen operation, and pulldown_menu then clears the screen
 * and starts over. An ended result from a command is passed up through either path.
 */
#include "shell/menus.h"

#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "console/field_editors.h"
#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "editing/edit_screen.h"
#include "platform/terminal.h"
#include "publish/entry_formats.h"
#include "publish/list_selection.h"
#include "shell/command_line.h"
#include "shell/command_table.h"
#include "shell/short_options.h"
#include "shell/startup.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

namespace colour {
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kBrightWhite = 15;
}  // namespace colour

// Boxes open on the row right under the bar, which is why drop_down draws side and bottom borders
// but no top one.
constexpr int kBarRow = 1, kFirstItemRow = 2;

// With extended set, code holds a scan code; otherwise it holds the typed character. The two
// ranges overlap, so test extended before comparing code.
struct Key {
  bool extended = false;
  int code = 0;
};

// One key in the DOS form; the end of the keyboard input reads as Esc, so no menu waits on
// a closed pipe.
Key read_menu_key(Context& ctx) {
  // Flushing first makes the menu or prompt visible before the program blocks on the keyboard.
  ctx.screen.flush();
  int scan = 0;
  const int typed = read_dos_key(ctx.terminal, scan);
  if (typed == kEndOfInput) return {false, key::kEsc};
  // A zero from read_dos_key marks an extended key, such as an arrow, whose real code is in scan.
  if (typed == 0) return {true, scan};
  return {false, typed};
}

// The handler of a command word from the verbose table, with every argument slot empty,
// so that in menu mode it asks for what it needs.
OrEnd<int> run_word(Context& ctx, std::string_view word) {
  const CommandLine empty;
  for (const CommandRow& row : verbose_commands()) {
    if (word == row.word) return run_row(ctx, row, empty);
  }
  for (const CommandRow& row : second_commands()) {
    if (word == row.word) return run_row(ctx, row, empty);
  }
  // The word is in neither table; the caller gets 1 as an ordinary result, not an end of the run.
  return 1;
}

// An option of the short-option front end, for the choices that have no command word of
// their own (the uplink list and then the echolists are "-p").
OrEnd<int> run_option_letter(Context& ctx, char letter) {
  CommandLine line;
  // Slot 1 takes the option as it would stand on a command line, so 'p' becomes "-p" with an argc
  // of 2.
  line.argc = 2;
  line.parmv[1].assign(std::string("-") + letter);
  MaybeEnd ran = run_short_options(ctx, line);
  if (ran.ended()) return std::move(ran).end();
  return 0;
}

// Returns 0 whatever was typed. On closed input read_menu_key gives Esc at once, so this wait
// can't hang or end the run.
OrEnd<int> any_key(Context& ctx) {
  ctx.screen.put("\n - any key - ");
  (void)read_menu_key(ctx);
  return 0;
}

// With no tag to pass, find_echo gets nullopt; any non-zero result from it is treated as not found
// and gives 1.
OrEnd<int> find_and_show(Context& ctx) {
  if (find_echo(ctx, std::nullopt) != 0) {
    ctx.screen.put("Can't find area\n");
    return 1;
  }
  ScreenStream out(ctx.screen);
  return long_entry(ctx, out);
}

OrEnd<int> find_and_edit(Context& ctx) {
  if (find_echo(ctx, std::nullopt) != 0) {
    ctx.screen.put("Can't find area; get short list and retry\n");
    return 1;
  }
  return edit_screen(ctx);
}

// ---- the letter menu

void show_letter_menu(Context& ctx) {
  ctx.screen.put("Main Menu\n\n");
  ctx.screen.put("A - Add echo to list\n");
  ctx.screen.put("B - Browse echoes\n");
  ctx.screen.put("C - Change database (");
  ctx.screen.put(ctx.db.path());
  ctx.screen.put(")\n");
  ctx.screen.put(
      "D - Drop echo from list\n"
      "E - Edit echoes\n"
      "F - Find echo in list\n"
      "G - Group alphabetically\n"
      "H - History file\n"
      "I - Import old list as .ADD\n"
      "L - Long List of echoes\n"
      "M - Process .MSGs\n"
      "N - Send notification messages\n"
      "O - cOnfiguration\n"
      "P - Publish echolists\n"
      "S - Short List of echoes\n"
      "T - tagging list\n"
      "W - Weed out old echoes\n"
      "Z - Echomail Announcement\n"
      "? - Command line syntax\n"
      "Q - Quit\nOption:  ");
}

// What mainmenu does after a key: kQuit leaves with 0, kListFailed leaves with 1, kRan waits for a
// key before the next round, and kNothing goes straight to the next round.
enum class Choice { kQuit, kRan, kNothing, kListFailed };

OrEnd<Choice> run_letter(Context& ctx, char letter) {
  ScreenStream out(ctx.screen);
  // Starts at 0 so that choices which only print, such as '?' and a successful 'L', fall through
  // to kRan. A non-zero value set by a command is not looked at below; only an end of the run is.
  OrEnd<int> ran = 0;
  switch (letter) {
    case 27:
    case 'Q': return Choice::kQuit;
    case '?': show_verbose_usage(ctx); break;
    case 'A': ran = run_word(ctx, "ADD"); break;
    case 'B': ran = run_word(ctx, "BROWSE"); break;
    case 'C': ran = change_database(ctx); break;
    case 'D': ran = drop_echo(ctx, std::nullopt); break;
    case 'E': ran = find_and_edit(ctx); break;
    case 'F': ran = find_and_show(ctx); break;
    case 'G': ran = run_word(ctx, "SORT"); break;
    case 'H': ran = run_word(ctx, "HISTORY"); break;
    case 'I': ran = run_word(ctx, "CONVERT"); break;
    case 'L':
      // A failed listing leaves the letter menu altogether, unlike a failed command, after which
      // the menu comes back.
      if (long_list(ctx, out) != 0) return Choice::kListFailed;
      break;
    case 'M': ran = run_word(ctx, "MSGS"); break;
    case 'N': ran = run_word(ctx, "NOTIFY"); break;
    case 'O': ran = run_word(ctx, "CONFIG"); break;
    case 'P': ran = run_option_letter(ctx, 'p'); break;
    case 'S':
      if (short_list(ctx, out) != 0) return Choice::kListFailed;
      break;
    case 'T': ran = run_word(ctx, "BROWSE"); break;
    case 'W': ran = run_word(ctx, "DELETE"); break;
    case 'Z': ran = run_word(ctx, "ANNOUNCE"); break;
    default: return Choice::kNothing;
  }
  if (ran.ended()) return std::move(ran).end();
  return Choice::kRan;
}

// ---- the pull-down menu

using ItemOperation = OrEnd<int> (*)(Context& ctx);

// The three members run in parallel: position i in hot, items and operations means the same
// choice. In the Areas table 'F' is at position 2 of "AEFDB", matching " Find echo  " and its
// operation, so adding or moving an item means changing all three.
struct DropDownTable {
  std::span<const char* const> items;
  const char* hot;
  std::span<const ItemOperation> operations;
};

// The item's operation after the drop-down chose it; Esc, Left and Right pass through.
OrEnd<int> run_drop_down(Context& ctx, int column, const DropDownTable& table) {
  // One label sets the width of the whole box, the second where there is one: " Edit echo  " gives
  // 12. draw_item pads or cuts the others to it, so keep the labels of a table equally long.
  const int width = static_cast<int>(std::strlen(table.items[table.items.size() > 1 ? 1 : 0]));
  OrEnd<int> chosen = drop_down(ctx, kFirstItemRow, column, table.items, table.hot, width);
  if (chosen.ended()) return chosen;
  const int item = chosen.value();
  ctx.screen.set_colours(colour::kGreen, colour::kBlack);
  // Values outside the table are drop_down's navigation codes, handed on for menu_bar to act on.
  // This relies on kMenuEsc, kMenuLeft and kMenuRight lying outside the range of item indexes.
  if (item < 0 || item >= static_cast<int>(table.operations.size())) return item;
  return table.operations[static_cast<std::size_t>(item)](ctx);
}

// Operations that only show something wait for a key, or the menu's clearing would take
// the result away at once; the others stop for a key themselves where they have to.
template <OrEnd<int> (*Operation)(Context&)>
OrEnd<int> then_any_key(Context& ctx) {
  OrEnd<int> ran = Operation(ctx);
  if (ran.ended()) return ran;
  (void)any_key(ctx);
  return ran;
}

// Turns a command word into a plain function that fits ItemOperation, so a table can name a
// command without a wrapper written for it.
template <const char* Word>
OrEnd<int> word(Context& ctx) {
  return run_word(ctx, Word);
}

// These are named arrays because a string literal can't be a template argument, while the address
// of an object with static storage can.
constexpr char kAdd[] = "ADD", kEdit[] = "EDIT", kDrop[] = "DROP", kBrowse[] = "BROWSE", kMsgs[] = "MSGS",
               kTxtfiles[] = "TXTFILES", kDelete[] = "DELETE", kPack[] = "PACK", kSort[] = "SORT",
               kCopy[] = "COPY", kImport[] = "IMPORT", kSubmit[] = "SUBMIT", kAnnounce[] = "ANNOUNCE",
               kNotify[] = "NOTIFY", kWarnings[] = "WARNINGS", kConfig[] = "CONFIG", kFix[] = "FIX",
               kHistory[] = "HISTORY", kOs[] = "OS";

OrEnd<int> short_list_item(Context& ctx) {
  ScreenStream out(ctx.screen);
  return short_list(ctx, out);
}
OrEnd<int> long_list_item(Context& ctx) {
  ScreenStream out(ctx.screen);
  return long_list(ctx, out);
}
OrEnd<int> publish_item(Context& ctx) { return run_option_letter(ctx, 'p'); }
OrEnd<int> database_item(Context& ctx) { return change_database(ctx); }
// The banner stays until a key; it says nothing more.
OrEnd<int> about_item(Context& ctx) {
  show_banner(ctx);
  (void)read_menu_key(ctx);
  return 0;
}

constexpr std::array<const char*, 5> kAreasItems = {" Add echo   ", " Edit echo  ", " Find echo  ", " Drop echo  ",
                                                     " Browse/Tag "};
constexpr std::array<ItemOperation, 5> kAreasOperations = {word<kAdd>, word<kEdit>, then_any_key<find_and_show>,
                                                           word<kDrop>, word<kBrowse>};
constexpr std::array<const char*, 3> kListsItems = {" Short List    ", " Long List     ", " Publish Lists "};
constexpr std::array<ItemOperation, 3> kListsOperations = {then_any_key<short_list_item>,
                                                           then_any_key<long_list_item>, publish_item};
constexpr std::array<const char*, 5> kProcessingItems = {" Message Proc  ", " Textfile Proc ", " Delete Old    ",
                                                         " Pack database ", " Sort database "};
constexpr std::array<ItemOperation, 5> kProcessingOperations = {word<kMsgs>, word<kTxtfiles>, word<kDelete>,
                                                                word<kPack>, word<kSort>};
constexpr std::array<const char*, 2> kOperationsItems = {" Copy   ", " Import "};
constexpr std::array<ItemOperation, 2> kOperationsOperations = {word<kCopy>, word<kImport>};
constexpr std::array<const char*, 4> kMessagesItems = {" Submit   ", " Announce ", " Notify   ", " Warnings "};
constexpr std::array<ItemOperation, 4> kMessagesOperations = {word<kSubmit>, word<kAnnounce>, word<kNotify>,
                                                              word<kWarnings>};
constexpr std::array<const char*, 6> kSpecialItems = {" Configuration ", " Database chg  ", " Fix           ",
                                                      " History       ", " Operation Sys ", " About...      "};
constexpr std::array<ItemOperation, 6> kSpecialOperations = {word<kConfig>, database_item, word<kFix>,
                                                             then_any_key<word<kHistory>>, word<kOs>, about_item};

OrEnd<int> areas(Context& ctx) { return run_drop_down(ctx, 2, {kAreasItems, "AEFDB", kAreasOperations}); }
OrEnd<int> lists(Context& ctx) { return run_drop_down(ctx, 9, {kListsItems, "SLP", kListsOperations}); }
OrEnd<int> processing(Context& ctx) {
  return run_drop_down(ctx, 16, {kProcessingItems, "MTDPS", kProcessingOperations});
}
OrEnd<int> operations(Context& ctx) {
  return run_drop_down(ctx, 28, {kOperationsItems, "CI", kOperationsOperations});
}
OrEnd<int> messages(Context& ctx) { return run_drop_down(ctx, 40, {kMessagesItems, "SANW", kMessagesOperations}); }
OrEnd<int> special(Context& ctx) { return run_drop_down(ctx, 50, {kSpecialItems, "CDFHOA", kSpecialOperations}); }

// The columns must agree with title_column, which menu_bar uses to place the titles, and with the
// column each routine gives its box. Changing the length of a title moves the ones after it, so
// their numbers change too. Hot letters are upper case because menu_bar compares them with the
// typed key in upper case.
constexpr std::array<MenuTitle, 6> kTitles = {{
    {"Areas", 'A', 2, areas},
    {"Lists", 'L', 9, lists},
    {"Processing", 'P', 16, processing},
    {"Operations", 'O', 28, operations},
    {"Messages", 'M', 40, messages},
    {"Special", 'S', 50, special},
}};

// Where each title starts on the bar: the first at column 2, each next one two columns
// behind the end of the one before.
int title_column(std::span<const MenuTitle> titles, std::size_t i) {
  // A title takes its length plus a blank on each side. "Areas" starts at 2 and fills 7 columns,
  // so "Lists" starts at 9 and "Processing" at 16. With i equal to the number of titles, the
  // result is the first column behind the last one.
  int column = 2;
  for (std::size_t t = 0; t < i; ++t) column += static_cast<int>(std::strlen(titles[t].title)) + 2;
  return column;
}

void draw_title(Context& ctx, std::span<const MenuTitle> titles, std::size_t i) {
  const char* title = titles[i].title;
  ctx.screen.move_cursor(kBarRow, title_column(titles, i));
  ctx.screen.set_colours(colour::kBlack, colour::kGreen);
  ctx.screen.put(" ");
  ctx.screen.set_colours(colour::kRed, colour::kGreen);
  ctx.screen.put_char(title[0]);
  ctx.screen.set_colours(colour::kBlack, colour::kGreen);
  ctx.screen.put(std::string(title + 1) + " ");
}

void draw_bar(Context& ctx, std::span<const MenuTitle> titles) {
  ctx.screen.move_cursor(kBarRow, 1);
  ctx.screen.set_colours(colour::kBlack, colour::kGreen);
  ctx.screen.put(" ");
  for (std::size_t i = 0; i < titles.size(); ++i) draw_title(ctx, titles, i);
  const int end = title_column(titles, titles.size());
  ctx.screen.move_cursor(kBarRow, end);
  ctx.screen.set_colours(colour::kBlack, colour::kGreen);
  // Fills the rest of an 80-column row. The six titles end at column 59, which leaves 80 - 59 + 1
  // = 22 blanks. The test keeps a longer bar from producing a negative count.
  if (end <= 80) ctx.screen.put(std::string(static_cast<std::size_t>(80 - end + 1), ' '));
}

// Gives the position of the key in hot, or -1. Only the key is raised to upper case, so the
// letters in hot must be upper case already.
int hot_index(std::string_view hot, int key) {
  const int upper = std::toupper(key);
  for (std::size_t i = 0; i < hot.size(); ++i) {
    if (hot[i] == upper) return static_cast<int>(i);
  }
  return -1;
}

// The current item gets the colour pair swapped, which makes it stand out. Resizing to width keeps
// the text between the side borders.
void draw_item(Context& ctx, int row, int column, const char* text, int width, bool current) {
  if (current) {
    ctx.screen.set_colours(colour::kCyan, colour::kBlack);
  } else {
    ctx.screen.set_colours(colour::kBlack, colour::kCyan);
  }
  std::string shown(text);
  shown.resize(static_cast<std::size_t>(width), ' ');
  ctx.screen.move_cursor(row, column);
  ctx.screen.put(shown);
}

void erase_box(Context& ctx, int row, int column, int count, int width) {
  ctx.screen.set_colours(colour::kGreen, colour::kBlack);
  const std::string blanks(static_cast<std::size_t>(width + 2), ' ');
  // Runs to count inclusive because the bottom border takes one more row than the items. The Areas
  // box, with 5 items at row 2, column 2 and width 12, clears rows 2 to 7, columns 1 to 14. It
  // writes blanks and restores nothing that stood there before.
  for (int i = 0; i <= count; ++i) {
    ctx.screen.move_cursor(row + i, column - 1);
    ctx.screen.put(blanks);
  }
}

}  // namespace

// Draws the box, then moves a highlight until a key decides. Returns an item index for Enter or a
// hot letter, or kMenuEsc, kMenuLeft or kMenuRight. The items must not be empty, since the first
// one is highlighted without a check.
OrEnd<int> drop_down(Context& ctx, int row, int column, std::span<const char* const> items,
                     std::string_view hot_letters, int width) {
  const int count = static_cast<int>(items.size());
  ctx.screen.set_colours(colour::kBlack, colour::kCyan);
  for (int i = 0; i < count; ++i) {
    ctx.screen.move_cursor(row + i, column - 1);
    ctx.screen.put("\xB3");
    ctx.screen.move_cursor(row + i, column + width);
    ctx.screen.put("\xB3");
    draw_item(ctx, row + i, column, items[static_cast<std::size_t>(i)], width, false);
  }
  ctx.screen.set_colours(colour::kBlack, colour::kCyan);
  ctx.screen.move_cursor(row + count, column - 1);
  ctx.screen.put("\xC0" + std::string(static_cast<std::size_t>(width), '\xC4') + "\xD9");

  int current = 0;
  for (;;) {
    const int at = row + current;
    draw_item(ctx, at, column, items[static_cast<std::size_t>(current)], width, true);
    ctx.screen.move_cursor(at, column);
    const Key k = read_menu_key(ctx);
    // Put back to normal before the key is examined, so only the item chosen next is highlighted.
    draw_item(ctx, at, column, items[static_cast<std::size_t>(current)], width, false);
    if (k.extended) {
      switch (k.code) {
        // Down and Up wrap around: with 5 items, Down on index 4 goes to 0 and Up on 0 goes to 4.
        case scan::kDown: current = current + 1 < count ? current + 1 : 0; break;
        case scan::kUp: current = current > 0 ? current - 1 : count - 1; break;
        case scan::kHome:
        case scan::kPgUp: current = 0; break;
        case scan::kEnd:
        case scan::kPgDn: current = count - 1; break;
        case scan::kLeft: erase_box(ctx, row, column, count, width); return kMenuLeft;
        case scan::kRight: erase_box(ctx, row, column, count, width); return kMenuRight;
        default: break;
      }
      continue;
    }
    if (k.code == key::kEnter) {
      erase_box(ctx, row, column, count, width);
      ctx.screen.move_cursor(21, 1);
      return current;
    }
    // Unlike the other ways out, Esc leaves the box on the screen; pulldown_menu clears it once
    // menu_bar has returned.
    if (k.code == key::kEsc) {
      ctx.screen.move_cursor(21, 1);
      return kMenuEsc;
    }
    const int hot = hot_index(hot_letters, k.code);
    // The upper bound ignores letters beyond the last item when hot_letters is longer than items.
    // Other keys simply go round the loop.
    if (hot >= 0 && hot < count) {
      erase_box(ctx, row, column, count, width);
      ctx.screen.move_cursor(21, 1);
      return hot;
    }
  }
}

std::span<const MenuTitle> menu_titles() { return kTitles; }

// Returns the index of the title whose routine finished, or kMenuEsc for Esc on the bar itself. An
// end of the run inside a routine is returned unchanged. At least one title is needed, as the
// first is highlighted at once.
OrEnd<int> menu_bar(Context& ctx, std::span<const MenuTitle> titles) {
  const std::size_t count = titles.size();
  draw_bar(ctx, titles);
  std::size_t current = 0;
  for (;;) {
    const int column = title_column(titles, current);
    ctx.screen.move_cursor(kBarRow, column);
    ctx.screen.set_colours(colour::kBrightWhite, colour::kBlue);
    ctx.screen.put(std::string(" ") + titles[current].title + " ");
    ctx.screen.move_cursor(kBarRow, column);
    const Key k = read_menu_key(ctx);
    // The title loses its highlight before the key takes effect, so moving or opening a box leaves
    // no second highlight behind.
    draw_title(ctx, titles, current);
    bool open = false;
    if (k.extended) {
      switch (k.code) {
        case scan::kDown: open = true; break;
        case scan::kLeft: current = current > 0 ? current - 1 : count - 1; break;
        case scan::kRight: current = current + 1 < count ? current + 1 : 0; break;
        case scan::kHome: current = 0; break;
        case scan::kEnd: current = count - 1; break;
        default: break;
      }
    } else if (k.code == key::kEnter) {
      open = true;
    } else if (k.code == key::kEsc) {
      ctx.screen.move_cursor(23, 1);
      return kMenuEsc;
    } else {
      // A hot letter both selects and opens its title. The loop does not stop at a match, so if
      // two titles shared a letter the later one would win.
      for (std::size_t i = 0; i < count; ++i) {
        if (std::toupper(k.code) == titles[i].hot) {
          current = i;
          open = true;
        }
      }
    }
    if (!open) continue;
    ctx.screen.move_cursor(23, 1);
    // Left and Right pressed inside a box come back as results and open the neighbour's box at
    // once, without a stop on the bar. Right from "Special", index 5, wraps to 0 and opens
    // "Areas". An operation's own result arrives here as well, so it must not equal kMenuLeft or
    // kMenuRight.
    for (;;) {
      OrEnd<int> result = titles[current].routine(ctx);
      if (result.ended()) return result;
      if (result.value() == kMenuLeft) {
        current = current > 0 ? current - 1 : count - 1;
      } else if (result.value() == kMenuRight) {
        current = current + 1 < count ? current + 1 : 0;
      } else {
        return static_cast<int>(current);
      }
    }
  }
}

OrEnd<int> pulldown_menu(Context& ctx) {
  // Stays set after the menu is left. run_convert_command, for one, asks its questions only when
  // this is set.
  ctx.switches.menu_mode = true;
  ctx.screen.set_colours(colour::kCyan, colour::kBlack);
  ctx.screen.clear_screen();
  for (;;) {
    OrEnd<int> chosen = menu_bar(ctx, kTitles);
    if (chosen.ended()) return chosen;
    ctx.screen.set_colours(colour::kCyan, colour::kBlack);
    ctx.screen.clear_screen();
    // Only Esc on the bar gets here as kMenuEsc. Esc in a box makes menu_bar return the title's
    // index, so the bar is drawn again.
    if (chosen.value() == kMenuEsc) return 0;
  }
}

OrEnd<int> mainmenu(Context& ctx) {
  log_activity(ctx, "Bringing up program menu");
  for (;;) {
    ctx.screen.clear_screen();
    show_banner(ctx);
    OrEnd<int> paused = any_key_pause(ctx.screen, ctx.clock, ctx.input);
    if (paused.ended()) return paused;
    show_letter_menu(ctx);
    const Key k = read_menu_key(ctx);
    // An extended key is no menu letter: it beeps, and the round starts again from the banner and
    // its pause.
    if (k.extended) {
      ctx.screen.put("\a\a");
      continue;
    }
    const char letter = static_cast<char>(std::toupper(k.code));
    // Esc is not echoed, as it has no letter to show; run_letter treats it like Q.
    if (letter != key::kEsc) ctx.screen.put_char(letter);
    OrEnd<Choice> choice = run_letter(ctx, letter);
    if (choice.ended()) return std::move(choice).end();
    switch (choice.value()) {
      case Choice::kQuit: return 0;
      case Choice::kListFailed: return 1;
      // This continues the outer loop, so an unknown key brings the menu back without the wait
      // below.
      case Choice::kNothing: continue;
      // The next round begins by clearing the screen, so the wait gives the user time to read what
      // the command printed.
      case Choice::kRan: (void)any_key(ctx); break;
    }
  }
}

}  // namespace vellomar
