#pragma once
// The pieces of the edit screen that need no screen: where each field sits and how wide it
// is, the order the fields are visited in, the address fields as text, and the long
// description cut into editable lines and joined again.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/echo_record.h"

namespace vellomar {

// The fields of the form, numbered as the editors count them; the tag (edited with F1) has
// no number in the cycle, so the cycle runs from 2 to 22.
inline constexpr int kFirstFormField = 2, kLastFormField = 22;

enum class FieldKind { kText, kAddress, kNumber };

struct FormField {
  int number;
  int row, column;
  const char* label;
  int width;
  FieldKind kind;
};

// The 21 fields in their cycle order.
const std::array<FormField, 21>& form_fields();
// The field with that number (2-22); field 2 for any other number.
const FormField& form_field(int number);
// The field number the editors left behind, brought back into the cycle: past 22 is 2,
// before 2 is 22.
int wrap_field(int number);

// An address field: offered as format_address makes it, and parsed back into the same
// NODE (name and email stay); `default_zone` is the zone of the configured list keeper.
std::string address_field_text(const NODE& n);
void take_address_field(NODE& n, std::string_view text, std::uint16_t default_zone);

// The long description editor's lines.
inline constexpr int kDescriptionLines = 15;
inline constexpr std::size_t kDescriptionTake = 50, kDescriptionLineLimit = 64;
inline constexpr std::size_t kDescriptionLineWidth = 77;
inline constexpr std::size_t kDescriptionBuildLimit = 896;
inline constexpr std::size_t kDescriptionClear = 1000;

// At most 15 lines of at most 64 characters: each line takes the next 50 characters, then
// the rest of a word the cut divided, then further whole words (each after one blank)
// while the line stays within 64; a word that does not fit starts the next line.
std::vector<std::string> split_long_description(std::string_view text);
// Line 1, then every further non-empty line after one blank, each cut to 77 characters,
// appended only while the text so far is shorter than 896 characters.
std::string join_long_description(const std::vector<std::string>& lines);
// True when no line differs from the one the split offered; a line the editor stored
// without its trailing blanks counts as not edited. The caller then keeps the description
// as it was: the rebuild would change text nobody edited (a blank inside a word longer than
// a line, the text behind the fifteenth line or the 896th character, a trailing blank).
bool description_lines_unchanged(const std::vector<std::string>& offered,
                                 const std::vector<std::string>& edited);

// The description as the form shows it: each line the next 55 characters and the rest of a
// word the cut divided; at most `max_lines` lines.
std::vector<std::string> form_description_lines(std::string_view text, int max_lines);

}  // namespace vellomar
