/*
 * Draws a framed list on the screen, moves a highlighted line through it by keys and hands back
 * the index under that line at Enter. Both entry points in list_detail meet in run_list, which
 * settles the geometry, builds a ScrollList, draws it once and then runs its key loop. A null
 * marks pointer makes it the pick list; otherwise the mark keys work and write straight into the
 * caller's bytes. The list keeps views of the texts, title and keys, so their owners must outlive
 * the run. pick_file feeds it sorted file names.
 */
#include "console/pick_lists.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "console/prompts.h"
#include "platform/terminal.h"

namespace vellomar {
namespace {

constexpr char kTopLeft = static_cast<char>(0xD5), kTopLine = static_cast<char>(0xCD),
               kTopRight = static_cast<char>(0xB8), kSide = static_cast<char>(0xB3),
               kBottomLeft = static_cast<char>(0xC0), kBottomLine = static_cast<char>(0xC4),
               kBottomRight = static_cast<char>(0xD9), kShadow = static_cast<char>(0xB1),
               kMarkSet = static_cast<char>(0xFB);
constexpr int kMaxFiles = 255;

// The module names and notes of the fatal reports when memory runs out.
constexpr const char* kPickModule = "pullers";
constexpr const char* kTagModule = "taggers";
constexpr int kPickListMemory = 131, kFileNameMemory = 132, kFileKeysMemory = 162, kTagListMemory = 163,
              kTagLineMemory = 164;

// row and column are the frame's top left corner, width is the text part of an item, inner is all
// that stands between the two sides, and visible is the number of items on a page.
struct Geometry {
  int row = 0, column = 0, width = 0, inner = 0, visible = 0;
};

// Pick widths are rounded up to even and tag widths down to odd, so inner, which adds the mark
// column for tags, comes out even. A width of 14 stays 14 for a pick list; for a tag list it
// becomes 13 with inner 14.
Geometry layout(int row, int column, int width, int count, bool tag) {
  Geometry g;
  g.row = std::clamp(row, 3, 20);
  g.column = std::max(column, 3);
  g.width = std::max(width, 1);
  if (tag && g.width % 2 == 0) --g.width;
  if (!tag && g.width % 2 != 0) ++g.width;
  if (g.width < 1) g.width = 1;
  g.inner = tag ? g.width + 1 : g.width;
  const int last_column = tag ? 79 : 78;
  // A frame that would run past the last column moves left. A pick list with inner 14 at column 70
  // would have its right side at 85, so column becomes 78 - 14 - 1 = 63 and the side lands on 78.
  if (g.column + g.inner + 1 > last_column) g.column = std::max(1, last_column - g.inner - 1);
  // The 3 leaves room below the items for the bottom line and the shadow; the shadow of a full
  // page lies on row kScreenRows - 1.
  g.visible = std::max(0, std::min(count, kScreenRows - g.row - 3));
  return g;
}

// An odd title gets one more line character; a title wider than the frame shows its tail
// (from its last backslash on, or its last characters) behind dots. We cut to the frame's
// inner width, which for the tag list is one more than the item width, so the frame closes.
std::string frame_title(std::string_view title, int inner) {
  std::string t(title);
  if (t.size() % 2 != 0) t += kTopLine;
  const auto room = static_cast<std::size_t>(inner);
  if (t.size() <= room) return t;
  const std::size_t slash = t.rfind('\\');
  // With room 14, a 16-character title whose last backslash is at index 8 keeps its last 8
  // characters behind 6 dots. If the part from the backslash is too wide itself, the last 14
  // characters fill the room and no dots appear.
  std::string tail = (slash != std::string::npos && t.size() - slash <= room) ? t.substr(slash)
                                                                              : t.substr(t.size() - room);
  return std::string(room - tail.size(), '.') + tail;
}

// toupper accepts only unsigned char values and EOF, so a negative char must be converted first.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The cursor is a pair: top_ is the first item of the page, line_no_ the line within it. As long
// as a page has a line, moves keep top_ between 0 and last_top() and line_no_ below visible, and
// draw_line relies on that when it indexes items_.
class ScrollList {
 public:
  ScrollList(Screen& screen, const Geometry& g, std::string_view title, std::vector<std::string_view> items,
             std::string_view keys, std::span<std::uint8_t>* marks)
      : screen_(screen), g_(g), title_(title), items_(std::move(items)), keys_(keys), marks_(marks) {
    // The longest line built here is the bottom one with inner + 3 characters, so line_ does not
    // have to grow while drawing.
    line_.reserve(static_cast<std::size_t>(g_.inner) + 4);
  }

  int count() const { return static_cast<int>(items_.size()); }
  int current() const { return top_ + line_no_; }

  void draw_frame() {
    screen_.highlight(false);
    line_.clear();
    const std::string t = frame_title(title_, g_.inner);
    // Title and inner are both even, so the two runs are equal: inner 14 and a title of 8 leave 3
    // line characters on each side.
    const int runs = std::max(0, g_.inner - static_cast<int>(t.size()));
    line_ += kTopLeft;
    line_.append(static_cast<std::size_t>(runs / 2), kTopLine);
    line_ += t;
    line_.append(static_cast<std::size_t>(runs - runs / 2), kTopLine);
    line_ += kTopRight;
    put_at(g_.row, g_.column);
    draw_items();
    const int bottom = g_.row + 1 + g_.visible;
    line_.assign(1, kBottomLeft);
    line_.append(static_cast<std::size_t>(g_.inner), kBottomLine);
    line_ += kBottomRight;
    line_ += kShadow;
    put_at(bottom, g_.column);
    line_.assign(static_cast<std::size_t>(g_.inner) + 2, kShadow);
    put_at(bottom + 1, g_.column + 1);
  }

  // Runs the key loop; the result as the list's interface says. Marks only for the tag list.
  int run() {
    // With no items there is no current item to return, so the list leaves before it reads a key.
    if (items_.empty()) return finish(-1);
    for (;;) {
      screen_.move_cursor(g_.row + 1 + line_no_, g_.column + 1);
      screen_.flush();
      int scan = 0;
      const int key = read_dos_key(screen_.terminal(), scan);
      if (key == kEndOfInput || key == 27) return finish(-1);
      if (key == 13) return finish(current());
      if (key == 0) {
        // extended_key is called first, so the cursor moves in both lists. A key it does not use
        // goes back to the caller from the tag list and is ignored by the pick list.
        if (!extended_key(scan) && marks_ != nullptr) return finish(-scan);
        continue;
      }
      // Mark keys come before the letter search: in the tag list capital N and J set and clear a
      // mark, while small n and j fall through and jump.
      if (marks_ != nullptr && mark_key(key)) continue;
      if (key >= 32) letter(static_cast<char>(key));
    }
  }

 private:
  void put_at(int row, int column) {
    screen_.move_cursor(row, column);
    screen_.put(line_);
  }

  char mark_char(int item) const {
    // The marks may cover fewer items than the list has; the items beyond them show a blank, and
    // set_mark leaves them alone.
    if (static_cast<std::size_t>(item) >= marks_->size()) return ' ';
    switch ((*marks_)[static_cast<std::size_t>(item)]) {
      case kMarked: return kMarkSet;
      case kMarkedElsewhere: return '*';
      default: return ' ';
    }
  }

  void draw_line(int i) {
    const int item = top_ + i;
    const bool under_cursor = i == line_no_;
    screen_.move_cursor(g_.row + 1 + i, g_.column);
    screen_.put_char(kSide);
    line_.clear();
    if (marks_ != nullptr) line_ += mark_char(item);
    const std::string_view text = items_[static_cast<std::size_t>(item)];
    const auto w = static_cast<std::size_t>(g_.width);
    line_.append(text.substr(0, w));
    // Padding to the full width wipes out a longer text drawn on this line before.
    line_.append(w - std::min(w, text.size()), ' ');
    // The highlight goes on after the left side and off before the right one, so the frame itself
    // stays plain.
    if (under_cursor) screen_.highlight(true);
    screen_.put(line_);
    if (under_cursor) screen_.highlight(false);
    line_.assign(1, kSide);
    line_ += kShadow;
    screen_.put(line_);
  }

  void draw_items() {
    for (int i = 0; i < g_.visible; ++i) draw_line(i);
  }

  // Places the cursor on `line` of a page starting at `top`, redrawing what changed.
  void move_to(int top, int line) {
    // line_no_ must have its new value before anything is drawn, because draw_line compares
    // against it: the old line then comes out plain and the new one highlighted.
    const int old_line = line_no_;
    const bool scrolled = top != top_;
    top_ = top;
    line_no_ = line;
    if (scrolled) {
      draw_items();
    } else if (old_line != line_no_) {
      draw_line(old_line);
      draw_line(line_no_);
    }
  }
  // Not negative, since layout caps visible at the item count. With 30 items and 10 visible it is
  // 20.
  int last_top() const { return count() - g_.visible; }
  void show_item(int item) {
    if (item >= top_ && item < top_ + g_.visible) {
      move_to(top_, item - top_);
    } else {
      const int top = std::min(item, last_top());
      move_to(top, item - top);
    }
  }

  void down() {
    // The last item must be tested first: it also stands on the bottom line and would otherwise
    // scroll past the end.
    if (current() == count() - 1) {
      move_to(0, 0);
    } else if (line_no_ < g_.visible - 1) {
      move_to(top_, line_no_ + 1);
    } else {
      move_to(top_ + 1, line_no_);
    }
  }
  void up() {
    if (current() == 0) {
      move_to(last_top(), g_.visible - 1);
    } else if (line_no_ > 0) {
      move_to(top_, line_no_ - 1);
    } else {
      move_to(top_ - 1, line_no_);
    }
  }

  // The keys both lists use; false for a key the list leaves to its caller.
  bool extended_key(int code) {
    switch (code) {
      case scan::kHome: move_to(0, 0); return true;
      case scan::kUp: case scan::kLeft: up(); return true;
      case scan::kDown: case scan::kRight: down(); return true;
      case scan::kPgUp:
        // The first press goes to the top line of the page; from there a press turns one page
        // back, stopping at item 0.
        if (line_no_ != 0) move_to(top_, 0);
        else move_to(std::max(0, top_ - g_.visible), 0);
        return true;
      case scan::kPgDn:
        // The same towards the end: with 30 items, 10 visible and top_ 15, the next page would
        // start at 25 and is held at 20.
        if (line_no_ != g_.visible - 1) move_to(top_, g_.visible - 1);
        else move_to(std::min(top_ + g_.visible, last_top()), g_.visible - 1);
        return true;
      case scan::kEnd: move_to(last_top(), g_.visible - 1); return true;
      default: return false;
    }
  }

  void set_mark(std::uint8_t value) {
    if (static_cast<std::size_t>(current()) < marks_->size()) (*marks_)[static_cast<std::size_t>(current())] = value;
  }
  // Changes the marks of the whole list, off the page too, but redraws only the page.
  template <typename Change>
  void change_all(Change change) {
    for (std::uint8_t& m : *marks_) m = change(m);
    draw_items();
  }

  bool mark_key(int key) {
    const auto here = static_cast<std::size_t>(current());
    switch (key) {
      case ' ':
        // Only an unmarked item becomes marked; kMarkedElsewhere is cleared just as kMarked is.
        set_mark(here < marks_->size() && (*marks_)[here] == kUnmarked ? kMarked : kUnmarked);
        break;
      case '+': case 'N': set_mark(kMarked); break;
      case '-': case 'J': set_mark(kUnmarked); break;
      // Key 20 marks what is unmarked, 21 clears everything, 6 swaps marked and unmarked, and 18
      // turns marked elsewhere into marked. 20 and 6 leave marked elsewhere as it is, and the
      // cursor stays put for all four.
      case 20: change_all([](std::uint8_t m) { return m == kUnmarked ? kMarked : m; }); return true;
      case 21: change_all([](std::uint8_t) { return kUnmarked; }); return true;
      case 6:
        change_all([](std::uint8_t m) {
          return m == kUnmarked ? kMarked : m == kMarked ? kUnmarked : m;
        });
        return true;
      case 18: change_all([](std::uint8_t m) { return m == kMarkedElsewhere ? kMarked : m; }); return true;
      default: return false;
    }
    // In a list of one item down() moves nowhere and redraws nothing, so this call alone shows the
    // change.
    draw_line(line_no_);  // the new mark, before the cursor leaves the line
    down();
    return true;
  }

  // Letters compare without regard to case, so lower-case file names are found too.
  char key_of(int item) const {
    // Items past the end of keys give 0, which no typed character from 32 up can match.
    return static_cast<std::size_t>(item) < keys_.size() ? upper(keys_[static_cast<std::size_t>(item)]) : '\0';
  }
  // From a matching item the search only goes forward and stays put if nothing follows; from any
  // other item it starts at the top. With keys ABBC and the cursor on A, three presses of b lead
  // to items 1, 2 and 2.
  void letter(char typed) {
    const char c = upper(typed);
    int found = -1;
    if (key_of(current()) == c) {
      found = current();
      for (int i = current() + 1; i < count(); ++i) {
        if (key_of(i) == c) {
          found = i;
          break;
        }
      }
    } else {
      for (int i = 0; i < count() && found < 0; ++i) {
        if (key_of(i) == c) found = i;
      }
    }
    if (found >= 0) show_item(found);
  }

  // The exits of run pass through here, so later output starts without highlight and away from the
  // list. The frame stays on the screen.
  int finish(int result) {
    screen_.highlight(false);
    screen_.move_cursor(23, 1);
    screen_.flush();
    return result;
  }

  Screen& screen_;
  Geometry g_;
  std::string_view title_;
  std::vector<std::string_view> items_;
  std::string_view keys_;
  std::span<std::uint8_t>* marks_;
  std::string line_;
  int top_ = 0, line_no_ = 0;
};

// What a list reports when memory runs out: its module, note and the code for each step.
struct OutOfMemory {
  const char* module;
  const char* note;
  // items_code reports a failure to collect the texts, list_code a failure to build the ScrollList
  // from them.
  int items_code, list_code;
};
constexpr OutOfMemory kPickListOutOfMemory{kPickModule, "pl: ", kPickListMemory, kPickListMemory};
constexpr OutOfMemory kTagListOutOfMemory{kTagModule, "tl: ", kTagListMemory, kTagLineMemory};

// Memory ran out for a list: the system's words for ENOMEM, the list's module and note.
FatalEnd out_of_memory(const char* module, const char* note, int code) {
  return errorlevel_end(Status::io_error(module, ENOMEM), module, note, code);
}

// Both lists: `marks` is null for the pick list; `items` null when they could not be had.
OrEnd<int> run_list(Screen& screen, int row, int column, std::string_view title,
                    const std::vector<std::string_view>* items, std::string_view keys,
                    std::span<std::uint8_t>* marks, int width, const OutOfMemory& oom) {
  if (items == nullptr) return out_of_memory(oom.module, oom.note, oom.items_code);
  const Geometry g = layout(row, column, width, static_cast<int>(items->size()), marks != nullptr);
  // The optional lets the list be built inside the try, where copying the vector of views may
  // throw, and still be used after it.
  std::optional<ScrollList> list;
  try {
    list.emplace(screen, g, title, *items, keys, marks);
  } catch (const std::bad_alloc&) {
    return out_of_memory(oom.module, oom.note, oom.list_code);
  }
  list->draw_frame();
  return list->run();
}

}  // namespace

namespace list_detail {

OrEnd<int> run_pick_list(Screen& screen, int row, int column, std::string_view title,
                         const std::vector<std::string_view>* items, std::string_view keys, int width) {
  return run_list(screen, row, column, title, items, keys, nullptr, width, kPickListOutOfMemory);
}

OrEnd<int> run_tag_list(Screen& screen, int row, int column, std::string_view title,
                        const std::vector<std::string_view>* items, std::string_view keys,
                        std::span<std::uint8_t> marks, int width) {
  // The address of this parameter stays valid because the whole key loop runs inside the call.
  return run_list(screen, row, column, title, items, keys, &marks, width, kTagListOutOfMemory);
}

}  // namespace list_detail

void sort_names(std::vector<std::string>& names) {
  // Compares lower-cased bytes; when one name begins with the other, the longer is greater, so ABC
  // comes before abcd.
  const auto greater = [](const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int ca = std::tolower(static_cast<unsigned char>(a[i]));
      const int cb = std::tolower(static_cast<unsigned char>(b[i]));
      if (ca != cb) return ca > cb;
    }
    return a.size() > b.size();
  };
  // The indexes are signed because j ends the inner loop by stepping below 0. Five names are
  // sorted with gap 2, then with gap 1, which completes the order.
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(names.size());
  for (std::ptrdiff_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::ptrdiff_t i = gap; i < n; ++i) {
      for (std::ptrdiff_t j = i - gap; j >= 0 && greater(names[static_cast<std::size_t>(j)],
                                                          names[static_cast<std::size_t>(j + gap)]);
           j -= gap) {
        std::swap(names[static_cast<std::size_t>(j)], names[static_cast<std::size_t>(j + gap)]);
      }
    }
  }
}

OrEnd<std::string> pick_file(Screen& screen, FileSystem& fs, int row, int column, const std::string& pattern) {
  std::vector<DirEntry> found;
  // A failed search and one without matches give the same empty text, and no list is drawn.
  if (!fs.find(pattern, found).ok() || found.empty()) return std::string();
  std::vector<std::string> names;
  try {
    // The cut comes before the sort: of 300 files, the first 255 in the order find delivered them
    // are kept, not the first 255 by name.
    const std::size_t n = std::min(found.size(), static_cast<std::size_t>(kMaxFiles));
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back(found[i].name);
  } catch (const std::bad_alloc&) {
    return out_of_memory(kPickModule, "nf: ", kFileNameMemory);
  }
  sort_names(names);
  std::string keys;
  try {
    keys.reserve(names.size());
    // This has to follow the sort, since keys[i] must belong to names[i]; an empty name gets a
    // blank to hold its place.
    for (const std::string& name : names) keys += name.empty() ? ' ' : name.front();
  } catch (const std::bad_alloc&) {
    return out_of_memory(kPickModule, "nf: ", kFileKeysMemory);
  }
  OrEnd<int> chosen = pick_list(screen, row, column, pattern, std::span<const std::string>(names), keys, 14);
  if (chosen.ended()) return std::move(chosen).end();
  if (chosen.value() < 0) return std::string();
  return names[static_cast<std::size_t>(chosen.value())];
}

}  // namespace vellomar
