#include "imports/elist_entry.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "imports/line_scan.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr std::size_t kItemLimit = kElistItemBuffer - 1;
constexpr std::size_t kDescriptionLine = 80;
constexpr std::size_t kLongDescriptionRoom = 890;

bool begins(std::string_view line, std::string_view label) { return line.substr(0, label.size()) == label; }
bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

std::int32_t clamp_to_32_bits(double value) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

void trim_trailing_blanks(auto& field) {
  std::string_view text = field.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  field.assign_clean(std::string(text));  // the blanks cut off leave zero bytes, as in a record cleared first
}

// The line in hand and whether a row has taken it; a search for a label looks at a line
// no row took before reading on, so an entry without its optional line loses nothing.
class Cursor {
 public:
  explicit Cursor(TextLines& lines) : lines_(lines) {}
  bool next() {
    taken = true;
    return lines_.next(line);
  }
  // Leaves the first line beginning with `label` in hand; false at the end of the input.
  bool find(std::string_view label) {
    if (!taken && begins(line, label)) return true;
    do {
      if (!next()) return false;
    } while (!begins(line, label));
    return true;
  }
  std::string line;
  bool taken = true;

 private:
  TextLines& lines_;
};

// "%[^,\t]%*c %[^,\t]%*c %[^,\t]" behind `label`: up to three items, each cut to 79.
void scan_items(std::string_view line, std::string_view label, std::array<std::string, 3>& items) {
  for (auto& item : items) item.clear();
  LineScan scan(line);
  if (!scan.literal(label)) return;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && !(scan.skip_char() && scan.literal(" "))) return;
    if (!scan.item_until(",\t", kItemLimit, items[i])) return;
  }
}

// An item with "/" is the address, one with "@" the email, anything else the name.
void take_items(const std::array<std::string, 3>& items, NODE& n, std::uint16_t keeper_zone) {
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (contains(item, "/")) {
      (void)parse_address(item, n, keeper_zone);
    } else if (contains(item, "@")) {
      n.email.assign(item);
    } else {
      n.name.assign(item);
    }
  }
}

bool read_tag_and_description(Cursor& c, ECHO& e) {
  do {
    if (!c.next()) return false;
  } while (begins(c.line, "|"));
  LineScan scan(c.line);
  std::string tag, key;
  if (scan.word(e.areatag.raw.size() - 1, tag)) e.areatag.assign(tag);
  if (scan.word(e.key.raw.size() - 1, key)) e.key.assign(key);
  if (!c.next()) return false;
  if (begins(c.line, "*") && !c.next()) return false;
  if (begins(c.line, "!") && !c.next()) return false;
  e.ShortDesc.assign(std::string_view(c.line).substr(0, 55));
  return true;
}

bool read_long_description(Cursor& c, ECHO& e) {
  std::string text;
  while (true) {
    if (!c.next()) return false;
    if (begins(c.line, "Origin:")) break;
    if (contains(c.line, "Status:") || text.size() >= kLongDescriptionRoom) continue;
    text.append(std::string_view(c.line).substr(0, kDescriptionLine));
    text.push_back(' ');
  }
  e.LongDesc.assign(text);
  return true;
}

// The origin is a column of 35 characters, so the group label stands behind it.
void read_origin(std::string_view line, ECHO& e) {
  LineScan scan(line);
  std::string origin, group;
  if (scan.literal("Origin: ") && scan.text_until("\n", 35, origin)) e.OrigNetw.assign(origin);
  if (contains(line, "Group: ") && scan.literal(" Group: ") && scan.text_until("\n", 5, group)) {
    e.group.assign(group);
  }
}

// Whether the line was the distribution line.
bool read_distribution(std::string_view line, ECHO& e) {
  LineScan scan(line);
  std::string text;
  if (!(scan.literal("Distribution: ") && scan.text_until("\n", 55, text))) return false;
  e.distribution.assign(text);
  return true;
}

void read_labelled(std::string_view line, std::string_view label, std::size_t width, auto& field) {
  LineScan scan(line);
  std::string text;
  if (scan.literal(label) && scan.text_until("\n", width, text)) field.assign(text);
}

std::int32_t traffic_per_month(std::int32_t volume, std::string_view unit) {
  if (starts_with_ignoring_case(unit, "we")) return clamp_to_32_bits(volume * 4.33);
  if (starts_with_ignoring_case(unit, "da")) return clamp_to_32_bits(volume * 30.0);
  return volume;
}

// "# Nodes: N", then behind the first "V" "Volume: V/unit", then behind the first "R" after
// that "Rule File: NAME".
void read_counts(std::string_view line, ECHO& e) {
  LineScan nodes(line);
  std::int32_t count = 0;
  if (nodes.literal("# Nodes: ") && nodes.number(count)) e.nodes = count;
  const std::size_t v = line.find('V');
  if (v != std::string_view::npos) {
    LineScan volume(line.substr(v));
    std::int32_t amount = 0;
    std::string unit;
    if (volume.literal("Volume: ") && volume.number(amount)) {
      e.traffic = amount;
      if (volume.literal("/") && volume.word(kItemLimit, unit)) e.traffic = traffic_per_month(amount, unit);
    }
  }
  // Our choice: a line without a volume may still name its rule file.
  const std::size_t r = line.find('R', v == std::string_view::npos ? 0 : v);
  if (r != std::string_view::npos) read_labelled(line.substr(r), "Rule File: ", 12, e.RuleFile);
}

void read_flags(std::string_view line, ECHO& e) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 5> kFlags = {{
      {"<Mem", kRestMembers},
      {"<Sys", kRestSysops},
      {"<Mod", kRestModApproval},
      {"<Read", kRestReadOnly},
      {"<Real", kRestRealNames},
  }};
  for (const auto& [text, bit] : kFlags) {
    if (contains(line, text)) e.RestFlag |= bit;
  }
  if (contains(line, "<From")) e.group.assign("Z2");
  e.Restr.clear();
}

bool read_moderators(Cursor& c, ElistInput& in, ECHO& e, std::uint16_t keeper_zone) {
  if (begins(c.line, "Moderators:")) {
    scan_items(c.line, "Moderators: ", in.items);
    if (!in.items[0].empty()) take_items(in.items, e.Mod[in.moderators++], keeper_zone);
  } else {
    c.taken = false;  // perhaps already the "Last changed:" line
  }
  if (!c.taken && begins(c.line, "Last changed:")) return true;
  while (true) {
    if (!c.next()) return false;
    if (begins(c.line, "Last changed:")) return true;
    if (in.moderators >= kElistModerators) continue;
    const bool labelled = begins(c.line, "Moderators:");
    scan_items(c.line, labelled ? "Moderators: " : " ", in.items);
    take_items(in.items, e.Mod[in.moderators++], keeper_zone);
  }
}

int month_number(std::string_view letters) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (equal_ignoring_case(letters, kMonths[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

void read_last_changed(std::string_view line, ElistInput& in, ECHO& e, std::uint16_t keeper_zone) {
  LineScan scan(line);
  std::int32_t day = 0, year = 0;
  std::string month;
  if (scan.literal("Last changed: ") && scan.number(day)) e.update.da_day = static_cast<std::int8_t>(day);
  if (scan.skip_run("- ") && scan.chars(3, month)) e.update.da_mon = static_cast<std::int8_t>(month_number(month));
  // Our choice: a line without a year leaves the year unset instead of making it 2000.
  if (scan.skip_run("- ") && scan.number(year)) e.update.da_year = static_cast<std::int16_t>(normalize_year(year));
  if (!scan.literal(" by")) return;
  scan_items(scan.rest(), " ", in.items);
  take_items(in.items, e.Msgr, keeper_zone);
}

}  // namespace

int read_elist_entry(ElistInput& input, ECHO& echo, const date& today, std::uint16_t keeper_zone) {
  for (auto& item : input.items) item.clear();
  input.moderators = 0;
  echo.clear();
  Cursor c(input.lines);
  if (!read_tag_and_description(c, echo) || !read_long_description(c, echo)) return 1;
  read_origin(c.line, echo);
  if (!c.next()) return 1;
  c.taken = read_distribution(c.line, echo);
  if (!c.find("Gateways:")) return 1;
  read_labelled(c.line, "Gateways: ", 35, echo.gates);
  if (!c.next()) return 1;
  c.taken = begins(c.line, "Language:");
  if (c.taken) read_labelled(c.line, "Language: ", 25, echo.space.Language);
  if (!c.find("# Nodes:")) return 1;
  read_counts(c.line, echo);
  if (!c.next()) return 1;
  read_flags(c.line, echo);
  if (contains(c.line, "Flags") && !c.next()) return 1;
  if (const std::size_t notes = c.line.find("Notes: "); notes != std::string::npos) {
    echo.Restr.assign(std::string_view(c.line).substr(notes + 7, 71));
    if (!c.next()) return 1;
  }
  if (!read_moderators(c, input, echo, keeper_zone)) return 1;
  read_last_changed(c.line, input, echo, keeper_zone);
  echo.creation = today;
  trim_trailing_blanks(echo.ShortDesc);
  trim_trailing_blanks(echo.areatag);
  trim_trailing_blanks(echo.distribution);
  trim_trailing_blanks(echo.gates);
  trim_trailing_blanks(echo.OrigNetw);
  trim_trailing_blanks(echo.group);
  trim_trailing_blanks(echo.Restr);
  trim_trailing_blanks(echo.RuleFile);  // our choice: a padded name would never match its file
  return 0;
}

}  // namespace vellomar
