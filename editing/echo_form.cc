/*
 * Supplies the edit form's field table and the text handling behind its long description, keeping
 * no state between calls. A field number goes through wrap_field into the cycle and through
 * form_field to its table entry. For editing, split_long_description cuts the stored text into
 * lines, description_lines_unchanged compares them with what the editor left, and
 * join_long_description rebuilds the text if they differ. form_description_lines cuts by a
 * different rule and serves display only.
 */
#include "editing/echo_form.h"

#include <algorithm>

namespace vellomar {
namespace {

// form_field indexes this table by number minus 2 (field 12, Traffic, is element 10), so the
// entries must stay in number order without gaps. A new field also needs a new kLastFormField,
// array size and case in the screen's edit_field.
constexpr std::array<FormField, 21> kFields = {{
    {2, 2, 2, "", 70, FieldKind::kText},
    {3, 3, 2, "Moderator: ", 25, FieldKind::kText},
    {4, 3, 38, "", 34, FieldKind::kAddress},
    {5, 4, 3, "email: ", 70, FieldKind::kText},
    {6, 5, 2, "CoMod:     ", 25, FieldKind::kText},
    {7, 5, 38, "", 34, FieldKind::kAddress},
    {8, 6, 3, "email: ", 70, FieldKind::kText},
    {9, 7, 2, "CoMod:     ", 25, FieldKind::kText},
    {10, 7, 38, "", 34, FieldKind::kAddress},
    {11, 8, 3, "email: ", 70, FieldKind::kText},
    {12, 9, 2, "Traffic: ", 5, FieldKind::kNumber},
    {13, 11, 2, "Notes: ", 65, FieldKind::kText},
    {14, 12, 2, "Origin: ", 28, FieldKind::kText},
    {15, 12, 38, "Group: ", 5, FieldKind::kText},
    {16, 13, 2, "Distribution: ", 55, FieldKind::kText},
    {17, 14, 2, "Gateways:     ", 55, FieldKind::kText},
    {18, 15, 2, "Messenger: ", 25, FieldKind::kText},
    {19, 15, 38, "", 34, FieldKind::kAddress},
    {20, 16, 3, "email: ", 70, FieldKind::kText},
    {21, 17, 2, "Password: ", 26, FieldKind::kText},
    {22, 17, 38, "Rule file: ", 13, FieldKind::kText},
}};

// The next word of `text` from `pos` (up to a blank or the end).
std::string_view word_at(std::string_view text, std::size_t pos) {
  // Without a further blank, find gives npos, which min turns into the end of the text. `pos` may
  // equal the text's length but not exceed it; at a blank the word is empty.
  const std::size_t end = std::min(text.find(' ', pos), text.size());
  return text.substr(pos, end - pos);
}

}  // namespace

const std::array<FormField, 21>& form_fields() { return kFields; }

const FormField& form_field(int number) {
  if (number < kFirstFormField || number > kLastFormField) return kFields[0];
  return kFields[static_cast<std::size_t>(number - kFirstFormField)];
}

int wrap_field(int number) {
  // This is no modulo: 30 gives 2 just as 23 does.
  if (number > kLastFormField) return kFirstFormField;
  if (number < kFirstFormField) return kLastFormField;
  return number;
}

std::string address_field_text(const NODE& n) { return format_address(n); }

void take_address_field(NODE& n, std::string_view text, std::uint16_t default_zone) {
  (void)parse_address(text, n, default_zone);
}

std::vector<std::string> split_long_description(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size() && static_cast<int>(lines.size()) < kDescriptionLines) {
    std::string line(text.substr(pos, kDescriptionTake));
    pos += line.size();
    if (pos < text.size() && text[pos] != ' ' && !line.empty() && line.back() != ' ') {
      // The cut divided a word: the line completes it, still within the line limit.
      const std::string_view rest = word_at(text, pos);
      const std::size_t room = kDescriptionLineLimit - line.size();
      // If 15 letters of a word remain after a 50-character cut, only 14 fit within 64; the last
      // letter opens the next line.
      const std::size_t take = std::min(rest.size(), room);
      line.append(rest.substr(0, take));
      pos += take;
    }
    // Whole further words, each after one blank, while they fit.
    // (A cut that fell just behind a blank leaves the line ending in it: no second blank.)
    while (pos < text.size()) {
      const bool blank = text[pos] == ' ';
      if (!blank && (line.empty() || line.back() != ' ')) break;
      const std::size_t start = blank ? pos + 1 : pos;
      const std::string_view next = word_at(text, start);
      // After 50 characters, a blank and a 13-letter word make exactly 64 and fit; 14 letters
      // would make 65. The break leaves `pos` on the blank, which is skipped below.
      if (line.size() + (blank ? 1 : 0) + next.size() > kDescriptionLineLimit) break;
      if (blank) line.push_back(' ');
      line.append(next);
      // With two blanks in a row `next` is empty, but `start` has already passed the first, so the
      // loop advances and both are kept.
      pos = start + next.size();
      if (next.empty() && !blank) break;
    }
    // The blank between this line and the next word belongs to neither.
    if (pos < text.size() && text[pos] == ' ') ++pos;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string join_long_description(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = std::string_view(lines[i]).substr(0, kDescriptionLineWidth);
    if (i == 0) {
      text.assign(line);
      continue;
    }
    // The limit is tested before appending, so the result can pass it: 895 characters may still
    // grow by a blank and 77 more to 973.
    if (line.empty() || text.size() >= kDescriptionBuildLimit) continue;
    text.push_back(' ');
    text.append(line);
  }
  return text;
}

bool description_lines_unchanged(const std::vector<std::string>& offered,
                                 const std::vector<std::string>& edited) {
  if (offered.size() != edited.size()) return false;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    if (edited[i] == offered[i]) continue;
    std::string_view trimmed = offered[i];
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    // Only the loss of all trailing blanks is forgiven: for an offered "abc" with two blanks
    // behind it, "abc" counts as unchanged, but "abc" with one blank as edited.
    if (edited[i] != trimmed) return false;
  }
  return true;
}

std::vector<std::string> form_description_lines(std::string_view text, int max_lines) {
  constexpr std::size_t kColumns = 55;
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size() && static_cast<int>(lines.size()) < max_lines) {
    std::string line(text.substr(pos, kColumns));
    pos += line.size();
    if (pos < text.size()) {
      const std::string_view tail = word_at(text, pos);
      // The tail has no length limit, so a line can exceed 55 characters. A cut just behind a
      // blank takes in the whole next word; one just before a blank adds nothing.
      line.append(tail);
      pos += tail.size();
      if (pos < text.size()) ++pos;  // the one blank at the break
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vellomar
