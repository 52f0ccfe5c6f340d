/*
 * Lets the user edit one value of a form in place on a console screen: text, decimal numbers and
 * flags. Text and number fields share one key loop, run_field, which redraws the field, reads a
 * key, changes a FieldBuffer and ends in either store or discard; edited content reaches the
 * caller's variable only after a store. The two flag editors run loops of their own. Keys come in
 * through next_key, and the caller's InputState carries insert mode, the field index and the last
 * key from one editor to the next.
 */
#include "console/field_editors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "console/prompts.h"
#include "platform/terminal.h"

namespace vellomar {
namespace {

// What every editor works with: the screen it draws on and the forms' shared state.
struct Io {
  Screen& screen;
  InputState& input;
};

// The flag is needed because the two code ranges overlap: 80 is the scan code of Down and also the
// letter P, so code cannot be read without extended.
struct EditorKey {
  bool extended = false;
  int code = 0;
};

// One key for an editor; the end of the keyboard input reads as Esc.
EditorKey next_key(Io& io) {
  // Pending output goes out before the read waits, so the user sees the field as just drawn.
  io.screen.flush();
  int scan = 0;
  // This variable does not hide the namespace of the same name: a name before :: is looked up
  // among namespaces and types only, so key::kEsc below still works.
  int key;
  {
    // Ctrl-C and Ctrl-Z are the editors' own keys, not a break or a suspend.
    EditorKeys editor_keys(io.screen.terminal());
    key = read_dos_key(io.screen.terminal(), scan);
  }
  EditorKey k;
  if (key == kEndOfInput) {
    k.code = key::kEsc;
  } else if (key == 0) {
    k.extended = true;
    k.code = scan;
  } else {
    k.code = key;
  }
  io.input.last_key = k.code;
  return k;
}

void step_forward(Io& io) { ++io.input.field_index; }
// Without the test, a step back from 0 would wrap the 8-bit index to 255.
void step_back(Io& io) {
  if (io.input.field_index > 0) --io.input.field_index;
}

// The editable places of a text or number field and the keys that change them.
class FieldBuffer {
 public:
  // places_ gets its full length here and keeps it, because each insertion drops the last
  // character and each erasure appends a fill character. "12" in a field of 5 becomes 1, 2 and
  // three fill characters. A negative length counts as 0; cast directly it would turn into a huge
  // size.
  FieldBuffer(std::string_view value, int length, bool number)
      : places_(static_cast<std::size_t>(std::max(length, 0)), kFillChar), number_(number) {
    const std::size_t n = std::min(value.size(), places_.size());
    std::copy_n(value.begin(), n, places_.begin());
  }

  std::size_t cursor() const { return cursor_; }
  void set_cursor(std::size_t at) { cursor_ = clamp(at); }

  // What the screen shows: fill characters while editing, blanks once the edit has ended.
  std::string shown(bool ended) const {
    std::string s = places_;
    // A fill character that is part of the text itself cannot be told from an empty place and
    // becomes a blank too.
    if (ended) std::replace(s.begin(), s.end(), kFillChar, ' ');
    return s;
  }
  // The value to store: fill characters as blanks, trailing blanks dropped.
  std::string value() const {
    std::string s = shown(true);
    // In a field of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so everything is
    // erased and the value is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  void type(char c, bool insert) {
    if (cursor_ >= places_.size()) return;
    if (insert) {
      places_.insert(cursor_, 1, c);
      places_.pop_back();  // pushed beyond the end of the field: lost
    } else {
      places_[cursor_] = c;
    }
    set_cursor(cursor_ + 1);
  }
  void backspace(bool insert) {
    if (cursor_ == 0) return;
    --cursor_;
    if (insert) {
      places_.erase(cursor_, 1);
      places_.push_back(kFillChar);
    } else {
      // Overwrite mode leaves a blank, not a fill character, so the characters behind it keep
      // their places and text_end still counts this place as text.
      places_[cursor_] = ' ';
    }
  }
  void tab(bool insert) {
    // The subtraction cannot wrap, since the cursor never passes the size. With fewer than three
    // places left nothing is typed.
    if (!insert || places_.size() - cursor_ < 3) return;
    for (int i = 0; i < 3; ++i) type(' ', true);
  }
  void clear() {
    std::fill(places_.begin(), places_.end(), kFillChar);
    cursor_ = 0;
  }
  void del() {
    if (cursor_ >= places_.size()) return;
    places_.erase(cursor_, 1);
    places_.push_back(kFillChar);
  }
  void left() {
    if (cursor_ > 0) --cursor_;
  }
  void right() {
    if (cursor_ < text_end()) set_cursor(cursor_ + 1);
  }
  void end() { set_cursor(text_end()); }

 private:
  std::size_t text_end() const {
    const std::size_t last = places_.find_last_not_of(kFillChar);
    return last == std::string::npos ? 0 : last + 1;
  }
  // A text field lets the cursor stand behind its last place; a number field stops on it.
  std::size_t clamp(std::size_t at) const {
    // In a number field of 3 places, typing 1234 in overwrite mode gives 124: after the 3 the
    // cursor stays on the last place and the 4 replaces it.
    const std::size_t limit = number_ ? (places_.empty() ? 0 : places_.size() - 1) : places_.size();
    return std::min(at, limit);
  }

  std::string places_;
  std::size_t cursor_ = 0;
  bool number_;
};

struct FieldPlace {
  int row, column;
};

// The whole field width is written each time, so leftovers of the previous drawing are covered
// without clearing.
void draw_field(Io& io, FieldPlace at, const FieldBuffer& field, bool ended) {
  io.screen.move_cursor(at.row, at.column);
  io.screen.put(field.shown(ended));
  if (!ended) io.screen.move_cursor(at.row, at.column + static_cast<int>(field.cursor()));
}

// Only Esc and Ctrl-C discard; the other keys that end run_field store.
enum class EditEnd { kStore, kDiscard };
struct EditResult {
  EditEnd end;
  int code;
};

// The key loop shared by the text and number editors.
EditResult run_field(Io& io, FieldPlace at, FieldBuffer& field, bool number) {
  for (;;) {
    draw_field(io, at, field, false);
    const EditorKey k = next_key(io);
    const bool insert = io.input.insert_mode;
    if (k.extended) {
      switch (k.code) {
        case scan::kHome: field.set_cursor(0); continue;
        case scan::kLeft: field.left(); continue;
        case scan::kRight: field.right(); continue;
        case scan::kEnd: field.end(); continue;
        case scan::kIns: io.input.insert_mode = !io.input.insert_mode; continue;
        case scan::kDel: field.del(); continue;
        case scan::kDown: step_forward(io); return {EditEnd::kStore, k.code};
        case scan::kUp: step_back(io); return {EditEnd::kStore, k.code};
        // PgUp, PgDn, function keys and the like also store, but leave field_index alone, so the
        // form decides where to go.
        default: return {EditEnd::kStore, k.code};
      }
    }
    switch (k.code) {
      case key::kBackspace: field.backspace(insert); continue;
      case key::kTab:
        if (!number) field.tab(insert);
        continue;
      case key::kCtrlY: field.clear(); continue;
      case key::kEnter: step_forward(io); return {EditEnd::kStore, key::kEnter};
      case key::kCtrlZ: return {EditEnd::kStore, key::kCtrlZ};
      case key::kEsc: return {EditEnd::kDiscard, key::kEsc};
      case key::kCtrlC: return {EditEnd::kDiscard, 0};
      default: break;
    }
    // The control character test uses k.code, not c: where char is signed, codes from 128 up would
    // be negative here and be dropped as control characters.
    const char c = static_cast<char>(k.code);
    // Other control characters would only disturb the screen and the stored record.
    if (k.code < 32) continue;
    if (number && !std::isdigit(static_cast<unsigned char>(c))) continue;
    field.type(c, insert);
  }
}

void put_label(Io& io, int row, int column, std::string_view label) {
  io.screen.move_cursor(row, column);
  io.screen.put(label);
}

// Leading blanks skipped, digits up to the first other character; wraps at 32 bits.
std::uint32_t read_decimal(std::string_view text) {
  // A blank text gives npos, which skips the loop and yields 0. An inner blank ends the number: "1
  // 3" reads as 1.
  std::size_t i = text.find_first_not_of(' ');
  std::uint32_t n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    n = n * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return n;
}

// `stored` changes only on a store. The cursor starts on the first digit in overwrite mode, so
// typing 4 over 123 gives 423.
int edit_decimal(Io& io, int row, int column, std::string_view label, std::string shown, int length,
                 std::uint32_t& stored) {
  io.input.insert_mode = false;
  put_label(io, row, column, label);
  FieldBuffer field(shown, length, true);
  const FieldPlace at{row, column + static_cast<int>(label.size())};
  const EditResult r = run_field(io, at, field, true);
  if (r.end == EditEnd::kStore) stored = read_decimal(field.value());
  // After a discard the field is rebuilt from the initial digits. After a store the digits stay as
  // typed: 007 remains on the screen while 7 is stored.
  draw_field(io, at, r.end == EditEnd::kStore ? field : FieldBuffer(shown, length, true), true);
  return r.code;
}

}  // namespace

int edit_text(Screen& screen, InputState& input, int row, int column, std::string_view label, std::string& text, int length) {
  Io io{screen, input};
  put_label(io, row, column, label);
  FieldPlace at{row, column + static_cast<int>(label.size())};
  if (label.find('\n') != std::string_view::npos) at = {row + 1, column + 2};
  // The cut is made in the caller's string, so it remains even when the edit ends with Esc.
  if (length >= 0 && text.size() > static_cast<std::size_t>(length)) text.resize(static_cast<std::size_t>(length));
  FieldBuffer field(text, length, false);
  // Typing continues behind the existing text; if that fills the field, further characters are
  // ignored until the cursor moves back.
  field.set_cursor(text.size());
  const EditResult r = run_field(io, at, field, false);
  if (r.end == EditEnd::kStore) text = field.value();
  draw_field(io, at, FieldBuffer(text, length, false), true);
  return r.code;
}

int edit_number(Screen& screen, InputState& input, int row, int column, std::string_view label, std::uint16_t& number, int length) {
  Io io{screen, input};
  std::uint32_t value = number;
  const int result = edit_decimal(io, row, column, label, std::to_string(number), length, value);
  // Typing 70000 stores 4464, the remainder after 65536. After a discard, value still holds the
  // old number and is written back unchanged.
  number = static_cast<std::uint16_t>(value & 0xFFFFu);
  return result;
}

int edit_long(Screen& screen, InputState& input, int row, int column, std::string_view label, std::int32_t& number, int length) {
  Io io{screen, input};
  std::uint32_t value = static_cast<std::uint32_t>(number);
  const int result = edit_decimal(io, row, column, label, std::to_string(number), length, value);
  number = static_cast<std::int32_t>(value);
  return result;
}

char yes_no_char(bool flag) { return flag ? 'Y' : 'N'; }

int edit_yes_no(Screen& screen, InputState& input, int row, int column, std::string_view label, bool& flag) {
  Io io{screen, input};
  put_label(io, row, column, label);
  const int at = column + static_cast<int>(label.size());
  char shown = yes_no_char(flag);
  for (;;) {
    io.screen.move_cursor(row, at);
    io.screen.put_char(shown);
    io.screen.move_cursor(row, at);
    const EditorKey k = next_key(io);
    // -1 means the edit goes on; the codes returned are never negative.
    int result = -1;
    if (k.extended) {
      switch (k.code) {
        case scan::kUp: case scan::kLeft: step_back(io); result = k.code; break;
        case scan::kRight: case scan::kDown: step_forward(io); result = k.code; break;
        case scan::kPgUp: case scan::kPgDn: result = k.code; break;
        // Del only empties the display. The flag keeps its value, and the drawing at the end shows
        // it again.
        case scan::kDel: shown = kFillChar; break;
        default: break;
      }
    } else {
      const int upper = std::toupper(k.code);
      if (upper == 'Y' || upper == 'N') {
        flag = upper == 'Y';
        step_forward(io);
        result = upper;
      } else if (k.code == key::kEnter) {
        step_forward(io);
        result = key::kEnter;
      } else if (k.code == key::kEsc) {
        result = key::kEsc;
      }
    }
    if (result >= 0) {
      io.screen.move_cursor(row, at);
      io.screen.put_char(yes_no_char(flag));
      return result;
    }
  }
}

// Unlike the Y/N editor, this one stays on the field after a change and writes each change to the
// caller's flag at once.
int edit_check(Screen& screen, InputState& input, int row, int column, std::string_view label, bool& flag) {
  Io io{screen, input};
  io.screen.move_cursor(row, column + 1);
  io.screen.put(label);
  for (;;) {
    io.screen.move_cursor(row, column);
    io.screen.put_char(flag ? kCheckMark : ' ');
    io.screen.move_cursor(row, column);
    const EditorKey k = next_key(io);
    if (k.extended) {
      switch (k.code) {
        case scan::kUp: case scan::kLeft: step_back(io); return k.code;
        case scan::kRight: case scan::kDown: step_forward(io); return k.code;
        case scan::kPgUp: case scan::kPgDn: return k.code;
        case scan::kDel: flag = false; break;
        default: break;
      }
      continue;
    }
    switch (std::toupper(k.code)) {
      case 'Y': flag = true; break;
      case 'N': flag = false; break;
      case ' ': flag = !flag; break;
      case key::kEnter: step_forward(io); return key::kEnter;
      case key::kEsc: return key::kEsc;
      default: break;
    }
  }
}

}  // namespace vellomar
