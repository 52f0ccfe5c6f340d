#pragma once
// Editors for one value of a form, in place on the screen. Each writes its label at (row,
// column), edits, and returns the key that ended the edit so that the form can move on:
// 13 Enter, 26 Ctrl-Z, 27 Esc (nothing stored), 0 Ctrl-C (nothing stored), or an extended
// key's scan code (72 Up, 80 Down, 59-68 F1-F10 ...). They step input.field_index (up
// by one for Enter and Down, down by one but never below 0 for Up) and leave the last key
// read in input.last_key. At the end of the keyboard input they see Esc.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input_state.h"
#include "console/screen.h"

namespace vellomar {

// Shown in the places of a field not yet filled (a light shade in code page 437).
inline constexpr char kFillChar = static_cast<char>(0xB0);
inline constexpr char kCheckMark = static_cast<char>(0xFB);

namespace key {
inline constexpr int kCtrlC = 3, kBackspace = 8, kTab = 9, kEnter = 13, kCtrlY = 25, kCtrlZ = 26,
                     kEsc = 27;
}  // namespace key

// A text of at most `length` characters (a longer one is cut first). The field starts right
// behind the label, or, when the label holds a line end, on the next row two columns right
// of `column`. Stored without trailing blanks.
int edit_text(Screen& screen, InputState& input, int row, int column, std::string_view label, std::string& text,
              int length);

// The same for a record's fixed-width text field (anything with str(), view() and assign()).
template <typename FixedWidthText>
  requires requires(FixedWidthText& t) {
    t.str();
    t.assign(std::string_view());
  }
int edit_text(Screen& screen, InputState& input, int row, int column, std::string_view label, FixedWidthText& text,
              int length) {
  std::string value = text.str();
  const int result = edit_text(screen, input, row, column, label, value, length);
  if (value != text.view()) text.assign(value);
  return result;
}

// Decimal digits, cut to `length` places; stored modulo 65536 (edit_number) or in 32 bits
// (edit_long). Both switch insert mode off when they start.
int edit_number(Screen& screen, InputState& input, int row, int column, std::string_view label,
                std::uint16_t& number, int length);
int edit_long(Screen& screen, InputState& input, int row, int column, std::string_view label,
              std::int32_t& number, int length);

// "Y" or "N" behind the label; Y or N (either case) sets it and ends the edit.
int edit_yes_no(Screen& screen, InputState& input, int row, int column, std::string_view label,
                bool& flag);
// The check mark (or a blank) at (row, column) and the label behind it; Y, N, the space bar
// and Del change it, the edit goes on until a moving key.
int edit_check(Screen& screen, InputState& input, int row, int column, std::string_view label,
               bool& flag);

char yes_no_char(bool flag);

}  // namespace vellomar
