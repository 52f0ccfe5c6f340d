#include "netmail/submission_reader.h"

#include <array>
#include <string>

#include "netmail/control_lines.h"
#include "netmail/line_reader.h"
#include "netmail/text_scan.h"
#include "platform/path.h"

namespace vellomar {
namespace {

// Longest values the form may give, in characters.
constexpr std::size_t kTagLimit = 35, kTitleLimit = 55, kRestrLimit = 65, kOrigLimit = 29, kDistLimit = 55,
                      kGateLimit = 35, kGroupLimit = 5, kRuleLimit = 13, kLangLimit = 25, kPasswordLimit = 35,
                      kNameLimit = 35, kDescLineLimit = 128;
// A description that has reached this length takes no further lines.
constexpr std::size_t kDescFull = 896;

enum class Action {
  kTag, kTitl, kDesc, kMod, kPass, kTot, kVol, kRest, kOrig, kDist, kGate, kKill, kGroup, kRule, kFrom,
  kHelp, kOption, kLang,
  kAccepted,  // a known keyword without effect
};

struct KeywordEntry {
  std::string_view word;
  Action action;
};

// Searched in this order: the first entry that begins the line's keyword wins, so some
// entries (Addr2, Mod2, Mods ...) are never reached; they are kept so the list stays whole.
constexpr std::array<KeywordEntry, 35> kKeywords = {{
    {"Tag", Action::kTag},         {"Titl", Action::kTitl},       {"Desc", Action::kDesc},
    {"Mod", Action::kMod},         {"CoMod", Action::kMod},       {"Pass", Action::kPass},
    {"Tot", Action::kTot},         {"Vol", Action::kVol},         {"Rest", Action::kRest},
    {"Orig", Action::kOrig},       {"Dist", Action::kDist},       {"Gate", Action::kGate},
    {"Seen", Action::kAccepted},   {"Path", Action::kAccepted},   {"Kill", Action::kKill},
    {"Group", Action::kGroup},     {"Rule", Action::kRule},       {"From", Action::kFrom},
    {"---", Action::kAccepted},    {"Addr", Action::kAccepted},   {"Addr2", Action::kAccepted},
    {"Crea", Action::kAccepted},   {"Upda", Action::kAccepted},   {"Msgr", Action::kAccepted},
    {"Msga", Action::kAccepted},   {"Help", Action::kHelp},       {"Traf", Action::kVol},
    {"Area", Action::kTag},        {"Option", Action::kOption},   {"Note", Action::kAccepted},
    {"Mod2", Action::kAccepted},   {"Mod3", Action::kAccepted},   {"Addr3", Action::kAccepted},
    {"Lang", Action::kLang},       {"Mods", Action::kAccepted},
}};

// Header lines that mail gateways put into the text; compared with the whole keyword.
constexpr std::array<std::string_view, 3> kGatewayWords = {"Apparently-to:", "Subject:", "Organization:"};

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 6> kRestSwitches = {{
    {"/MEM", kRestMembers},
    {"/SYS", kRestSysops},
    {"/MOD", kRestModApproval},
    {"/READ", kRestReadOnly},
    {"/ACC", kRestReadOnly},
    {"/REA", kRestRealNames},
}};

const KeywordEntry* find_keyword(std::string_view keyword) {
  for (const KeywordEntry& entry : kKeywords) {
    if (starts_with_ignoring_case(keyword, entry.word)) return &entry;
  }
  return nullptr;
}

bool is_gateway_word(std::string_view keyword) {
  for (std::string_view word : kGatewayWords) {
    if (equal_ignoring_case(keyword, word)) return true;
  }
  return false;
}

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

template <std::size_t N>
void set_text(FixedText<N>& field, std::string_view value, std::size_t limit) {
  field.assign_clean(value.substr(0, limit));
}

// The fields of a moderator or messenger value: "%[^,\t]%*c %[^,\t]%*c %[^,\t]". Each runs
// to the next comma or tab; that one character and the blanks after it are passed over.
struct Fields {
  std::array<std::string_view, 3> field{};
  int count = 0;
};
Fields split_fields(std::string_view value) {
  Fields out;
  TextScanner scan(value);
  for (std::string_view& field : out.field) {
    if (out.count > 0) {
      if (!scan.any_char()) break;
      scan.skip_space();
    }
    if (!scan.run_until(",\t\r\n", field)) break;
    ++out.count;
  }
  return out;
}

// A field with a slash is a node address, one with an at sign an email address, any other
// the person's name.
void put_field(std::string_view field, NODE& person, std::uint16_t keeper_zone) {
  if (field.find('/') != std::string_view::npos) {
    parse_address(field, person, keeper_zone);
  } else if (field.find('@') != std::string_view::npos) {
    person.email.assign_clean(field);
  } else {
    set_text(person.name, field, kNameLimit);
  }
}

void put_fields(std::string_view value, NODE& person, std::uint16_t keeper_zone) {
  const Fields fields = split_fields(value);
  for (int i = 0; i < fields.count; ++i) put_field(fields.field[static_cast<std::size_t>(i)], person, keeper_zone);
}

// Unit words "We..." and "Da..." turn a weekly or daily count into a monthly one, in signed
// 32-bit arithmetic that wraps and truncates as the stored field does.
std::int32_t monthly_traffic(std::string_view value) {
  TextScanner scan(value);
  std::int32_t number = 0;
  if (!scan.number(number)) return 0;  // no number: the field says nothing, so 0
  std::string_view unit;
  if (!scan.literal('/') || !scan.word(unit)) return number;
  std::uint32_t per_year = 0;
  if (starts_with_ignoring_case(unit, "We")) {
    per_year = 52;
  } else if (starts_with_ignoring_case(unit, "Da")) {
    per_year = 365;
  } else {
    return number;
  }
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) * per_year);
  return product / 12;
}

class FormReader {
 public:
  FormReader(std::uint16_t keeper_zone, MessageHeader& header, ECHO& work, MessageState& state, ReaderNotes& notes)
      : keeper_zone_(keeper_zone), header_(header), work_(work), state_(state), notes_(notes) {}

  void start() {
    work_.clear();
    NODE& sender = work_.Msgr;
    sender.name.assign_clean(header_.from_name.view());
    sender.zone = header_.orig_zone != 0 ? header_.orig_zone : keeper_zone_;
    sender.net = header_.orig_net;
    sender.node = header_.orig_node;
  }

  // False at the tear line, which ends the form.
  bool line(std::string_view text) {
    line_ = text;
    if (text.empty()) return true;
    if (text[0] == kControlLineStart) {
      read_submission_control_line(text, header_, work_.Msgr);
      return true;
    }
    const FormLine form = split_form_line(text);
    if (form.keyword.starts_with("---")) return false;
    if (form.keyword.size() < 3) return true;
    if (const KeywordEntry* entry = find_keyword(form.keyword)) {
      apply(entry->action, form.value);
    } else if (!is_gateway_word(form.keyword)) {
      invalid("Invalid keyword: ", form.keyword);
    }
    return true;
  }

 private:
  void apply(Action action, std::string_view value) {
    switch (action) {
      case Action::kTag: apply_tag(value, work_); break;
      case Action::kTitl: set_text(work_.ShortDesc, value, kTitleLimit); break;
      case Action::kDesc: add_description(value); break;
      case Action::kMod: add_moderator(value); break;
      case Action::kPass: apply_pass(value, work_, state_); break;
      case Action::kTot: work_.nodes = leading_long(value); break;
      case Action::kVol: work_.traffic = monthly_traffic(value); break;
      case Action::kRest: add_restrictions(value); break;
      case Action::kOrig: set_text(work_.OrigNetw, value, kOrigLimit); break;
      case Action::kDist: set_text(work_.distribution, value, kDistLimit); break;
      case Action::kGate: set_text(work_.gates, value, kGateLimit); break;
      case Action::kKill: notes_.log("Tried to use obsolete KILL keyword"); break;
      case Action::kGroup: set_text(work_.group, value, kGroupLimit); break;
      case Action::kRule: set_rule_file(value); break;
      case Action::kFrom: apply_from(value, keeper_zone_, header_, work_, notes_); break;
      case Action::kHelp: state_.help = true; break;
      case Action::kOption:
        if (equal_ignoring_case(value, "HOLD")) state_.extra_attribute = kAttrHold;
        break;
      case Action::kLang: set_text(work_.space.Language, value, kLangLimit); break;
      case Action::kAccepted: break;
    }
  }

  void add_description(std::string_view value) {
    if (work_.LongDesc.size() >= kDescFull) return;
    std::string text = work_.LongDesc.str();
    text += ' ';
    text += value.substr(0, kDescLineLimit);
    work_.LongDesc.assign(text);
  }

  void add_moderator(std::string_view value) {
    if (state_.moderator_count < 0 || state_.moderator_count >= kMaxSubmittedModerators) return;
    put_fields(value, work_.Mod[static_cast<std::size_t>(state_.moderator_count)], keeper_zone_);
    ++state_.moderator_count;  // a line without fields still takes its slot
  }

  void add_restrictions(std::string_view value) {
    // A leading backslash gives flags without a note. ("" rather than a null view: the copy
    // behind set_text must never be handed a null pointer.)
    const bool flags_only = !value.empty() && value[0] == '\\';
    set_text(work_.Restr, flags_only ? std::string_view("") : value, kRestrLimit);
    for (const auto& [word, bit] : kRestSwitches) {
      if (value.find(word) != std::string_view::npos) work_.RestFlag |= bit;
    }
    if (value.find("/NONE") != std::string_view::npos) work_.RestFlag = kRestClearAll;
  }

  // A rule file name from a message names a file in the rules folder: anything that could
  // reach another folder is refused as an error of the form, and the name stays unset.
  void set_rule_file(std::string_view value) {
    const std::string_view name = value.substr(0, kRuleLimit);
    if (!name.empty() && !is_plain_file_name(name)) {
      invalid("Invalid rule file name: ", name);
      return;
    }
    set_text(work_.RuleFile, name, kRuleLimit);
  }

  // The line goes into the error list as "\n> line" and "\nwhat word"; the log gets
  // "what word". Beyond ten errors only the log line remains.
  void invalid(std::string_view what, std::string_view word) {
    const std::string message = std::string(what).append(word);
    notes_.log(message);
    state_.add_error(std::string("\n> ").append(line_), "\n" + message);
  }

 private:
  std::uint16_t keeper_zone_;
  MessageHeader& header_;
  ECHO& work_;
  MessageState& state_;
  ReaderNotes& notes_;
  std::string_view line_;  // the line being read
};

}  // namespace

FormLine split_form_line(std::string_view line) {
  FormLine out;
  std::size_t at = 0;
  while (at < line.size() && is_scan_space(line[at])) ++at;
  const std::size_t start = at;
  while (at < line.size() && !is_scan_space(line[at])) ++at;
  out.keyword = line.substr(start, at - start);
  // Blanks, tabs, control and non-ASCII bytes between keyword and value are passed over.
  while (at < line.size() && (line[at] < '!' || line[at] > '~')) ++at;
  std::string_view value = line.substr(at);
  value = value.substr(0, value.find_first_of("\r\n"));
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  out.value = value;
  return out;
}

void apply_tag(std::string_view value, ECHO& work) {
  work.areatag.assign_clean(upper_case(value.substr(0, kTagLimit)));
}

void apply_pass(std::string_view value, ECHO& work, MessageState& state) {
  state.new_password.clear();
  // "%[^,], %35s": the text up to the first comma, then the word after the comma.
  TextScanner scan(value);
  std::string_view password, new_password;
  if (!scan.run_until(",", password)) return;
  set_text(work.password, password, kPasswordLimit);
  if (scan.literal(',') && scan.word(new_password)) {
    state.new_password = std::string(new_password.substr(0, kNewPasswordLimit));
  }
}

void apply_from(std::string_view value, std::uint16_t keeper_zone, MessageHeader& header, ECHO& work,
                ReaderNotes& notes) {
  NODE& sender = work.Msgr;
  put_fields(value, sender, keeper_zone);
  header.from_name.assign_clean(sender.name.view().substr(0, kNameLimit));
  header.orig_zone = sender.zone;
  header.orig_net = sender.net;
  header.orig_node = sender.node;
  notes.console(" from " + std::to_string(sender.net) + "/" + std::to_string(sender.node));
}

int read_submission(std::string_view text, std::uint16_t keeper_zone, MessageHeader& header, ECHO& work,
                    MessageState& state, ReaderNotes& notes) {
  FormReader reader(keeper_zone, header, work, state, notes);
  reader.start();
  LineReader lines(text);
  std::string_view line;
  while (lines.next(line) && reader.line(line)) {
  }
  return work.areatag.empty() ? 1 : 0;
}

}  // namespace vellomar
