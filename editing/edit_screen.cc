#include "editing/edit_screen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/field_editors.h"
#include "console/pick_lists.h"
#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/history.h"
#include "core/text_stream.h"
#include "editing/echo_form.h"
#include "publish/entry_formats.h"
#include "publish/field_text.h"

namespace vellomar {
namespace {

namespace colour {
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
              kLightGrey = 7, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11, kLightRed = 12,
              kYellow = 14, kWhite = 15;
}  // namespace colour

constexpr int kQuestionRow = 23;
constexpr int kHelpRow = 24;
constexpr int kDescriptionFirstRow = 18;
constexpr int kFormDescriptionLines = 6;
constexpr int kTagWidth = 35;
constexpr std::size_t kImportNameWidth = 15;
constexpr std::size_t kImportLineLimit = 79;     // a line of the import file, its line end included
constexpr std::size_t kImportDescriptionLimit = 996;

// Extended keys the form acts on, by scan code.
constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67;

void in_colour(Context& ctx, int foreground) { ctx.screen.set_colours(foreground, colour::kBlack); }

void label(Context& ctx, std::string_view text) {
  in_colour(ctx, colour::kLightGrey);
  ctx.screen.put(text);
}

void value(Context& ctx, int foreground, std::string_view text) {
  in_colour(ctx, foreground);
  ctx.screen.put(text);
}

// A row of the form starts on a new line; on a terminal the cursor is then placed on the
// row itself, so that a row too long for the screen (every flag set) cannot push the rows
// below it down.
void start_row(Context& ctx, int row, std::string_view text) {
  ctx.screen.put("\n");
  ctx.screen.move_cursor(row, 1);
  label(ctx, text);
}

void end_row(Context& ctx) { ctx.screen.clear_to_eol(); }

std::string date_text(const date& d) {
  return std::to_string(d.da_mon) + "/" + std::to_string(d.da_day) + "/" + std::to_string(d.da_year) + " ";
}

// A person's address as the form shows it behind the name.
std::string address_shown(const NODE& n) {
  std::string text;
  if (n.net != 0) {
    text = std::to_string(n.zone) + ":" + std::to_string(n.net) + "/" + std::to_string(n.node);
    if (n.point != 0) text += "." + std::to_string(n.point);
  }
  if (!n.domain.empty()) {
    text += n.net != 0 ? "@" : "";
    text += n.domain.view();
    text += "  ";
  }
  return text;
}

void person_rows(Context& ctx, int row, std::string_view title, const NODE& n) {
  start_row(ctx, row, title);
  value(ctx, colour::kGreen, fit_field(n.name.view(), 25));
  value(ctx, colour::kGreen, address_shown(n));
  end_row(ctx);
  start_row(ctx, row + 1, "  email: ");
  value(ctx, colour::kGreen, fit_field(n.email.view(), 70));
  end_row(ctx);
}

void draw_form(Context& ctx, const ECHO& e) {
  Screen& s = ctx.screen;
  s.move_cursor(1, 1);
  value(ctx, colour::kYellow, fit_field(e.areatag.view(), 35));
  label(ctx, "     Listed: ");
  value(ctx, colour::kMagenta, date_text(e.creation));
  if (e.ActiveStatus == kStatusDeleted) {
    label(ctx, "  Deleted: ");
    value(ctx, colour::kMagenta, date_text(e.deletion));
    end_row(ctx);
  } else {
    end_row(ctx);
    if (e.space.WarnCount != 0) {
      s.move_cursor(1, 61);
      label(ctx, "Warnings: ");
      value(ctx, colour::kRed, std::to_string(e.space.WarnCount));
    }
  }

  start_row(ctx, 2, " ");
  value(ctx, colour::kLightCyan, fit_field(e.ShortDesc.view(), 70));
  end_row(ctx);
  person_rows(ctx, 3, " Moderator: ", e.Mod[0]);
  person_rows(ctx, 5, " CoMod:     ", e.Mod[1]);
  person_rows(ctx, 7, " CoMod:     ", e.Mod[2]);

  start_row(ctx, 9, " Traffic: ");
  if (e.traffic != 0) {
    std::string number = std::to_string(static_cast<std::uint32_t>(e.traffic));
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    value(ctx, colour::kBrown, number + "/mo             ");
  } else {
    value(ctx, colour::kBrown, "     /mo             ");
  }
  label(ctx, "      Last Update: ");
  value(ctx, colour::kMagenta, date_text(e.update));
  if (e.ActiveStatus == kStatusActive) {
    value(ctx, colour::kLightGreen, "(Active)  ");
  } else if (e.ActiveStatus == kStatusUnlisted) {
    value(ctx, colour::kBlue, "(Unlisted)");
  } else if (e.ActiveStatus == kStatusDeleted) {
    value(ctx, colour::kLightRed, "(Deleted) ");
  }
  end_row(ctx);

  start_row(ctx, 10, " Flags: ");
  in_colour(ctx, colour::kLightRed);
  static constexpr const char* kWords[] = {"<Membership Req> ", "<Sysops Only> ", "<Mod Perm Req> ",
                                           "<Read Only> ", "<Real Names> "};
  for (int bit = 0; bit < 5; ++bit) {
    if (e.RestFlag & (1u << bit)) s.put(kWords[bit]);
  }
  if (!e.RuleFile.empty()) s.put("[Has Rules] ");
  end_row(ctx);

  start_row(ctx, 11, " Notes: ");
  value(ctx, colour::kBrown, fit_field(e.Restr.view(), 65) + "   ");
  end_row(ctx);
  start_row(ctx, 12, " Origin: ");
  value(ctx, colour::kBrown, fit_field(e.OrigNetw.view(), 28));
  label(ctx, "Group: ");
  value(ctx, colour::kBrown, fit_field(e.group.view(), 5));
  end_row(ctx);
  start_row(ctx, 13, " Distribution: ");
  value(ctx, colour::kBrown, fit_field(e.distribution.view(), 55));
  end_row(ctx);
  start_row(ctx, 14, " Gateways:     ");
  value(ctx, colour::kBrown, fit_field(e.gates.view(), 55));
  end_row(ctx);
  person_rows(ctx, 15, " Messenger: ", e.Msgr);
  start_row(ctx, 17, " Password: ");
  value(ctx, colour::kLightBlue, fit_field(e.password.view(), 26));
  label(ctx, "Rule file: ");
  value(ctx, colour::kWhite, fit_field(e.RuleFile.view(), 14));
  end_row(ctx);

  const std::vector<std::string> lines = form_description_lines(e.LongDesc.view(), kFormDescriptionLines);
  for (int i = 0; i < kFormDescriptionLines; ++i) {
    start_row(ctx, kDescriptionFirstRow + i, "");
    if (static_cast<std::size_t>(i) < lines.size()) value(ctx, colour::kCyan, "    " + lines[static_cast<std::size_t>(i)]);
    end_row(ctx);
  }
  start_row(ctx, kHelpRow, "");
  value(ctx, colour::kYellow, "F1-Tag F2-Status F3-Upd F4-Desc F5-Rules F6-Subm F7-Flags F8-ImpDesc F9-WarnCnt");
  in_colour(ctx, colour::kLightGrey);
}

// A record text edited up to `width` places. Only a real change is stored: a field filled
// to its last byte, or holding trailing blanks, is shown cut but left as it was.
template <std::size_t N>
int edit_record_text(Context& ctx, int row, int column, std::string_view label_text, FixedText<N>& text, int width) {
  std::string before(text.view().substr(0, std::min(text.size(), static_cast<std::size_t>(width))));
  before.erase(before.find_last_not_of(' ') + 1);
  std::string edited = before;
  const int key = edit_text(ctx.screen, ctx.input, row, column, label_text, edited, width);
  if (edited != before) text.assign(edited);
  return key;
}

int edit_address(Context& ctx, const FormField& f, NODE& n) {
  const std::string before = address_field_text(n);
  std::string edited = before;
  const int key = edit_text(ctx.screen, ctx.input, f.row, f.column, f.label, edited, f.width);
  if (edited != before) take_address_field(n, edited, ctx.cfg.ListKeeper.zone);
  return key;
}

// The number the field showed: the first `width` characters of the stored number's digits.
std::uint32_t shown_number(std::int32_t number, int width) {
  const std::string digits = std::to_string(number).substr(0, static_cast<std::size_t>(width));
  std::uint32_t n = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

int edit_traffic(Context& ctx, const FormField& f, std::int32_t& traffic) {
  std::int32_t edited = traffic;
  in_colour(ctx, colour::kBrown);
  const int key = edit_long(ctx.screen, ctx.input, f.row, f.column, f.label, edited, f.width);
  // A number wider than the field, passed over unchanged, keeps all its digits.
  if (static_cast<std::uint32_t>(edited) != shown_number(traffic, f.width)) traffic = edited;
  return key;
}

int edit_field(Context& ctx, ECHO& e, int number) {
  const FormField& f = form_field(number);
  in_colour(ctx, colour::kWhite);
  auto text = [&](auto& field) { return edit_record_text(ctx, f.row, f.column, f.label, field, f.width); };
  switch (number) {
    case 2: return text(e.ShortDesc);
    case 3: return text(e.Mod[0].name);
    case 4: return edit_address(ctx, f, e.Mod[0]);
    case 5: return text(e.Mod[0].email);
    case 6: return text(e.Mod[1].name);
    case 7: return edit_address(ctx, f, e.Mod[1]);
    case 8: return text(e.Mod[1].email);
    case 9: return text(e.Mod[2].name);
    case 10: return edit_address(ctx, f, e.Mod[2]);
    case 11: return text(e.Mod[2].email);
    case 12: return edit_traffic(ctx, f, e.traffic);
    case 13: return text(e.Restr);
    case 14: return text(e.OrigNetw);
    case 15: return text(e.group);
    case 16: return text(e.distribution);
    case 17: return text(e.gates);
    case 18: return text(e.Msgr.name);
    case 19: return edit_address(ctx, f, e.Msgr);
    case 20: return text(e.Msgr.email);
    case 21: return text(e.password);
    default: return text(e.RuleFile);
  }
}

// A question on row 23, in green on a cleared line.
OrEnd<bool> ask_on_question_row(Context& ctx, std::string_view question) {
  ctx.screen.move_cursor(kQuestionRow, 1);
  in_colour(ctx, colour::kGreen);
  ctx.screen.clear_to_eol();
  OrEnd<bool> yes = asked_yes(*ctx.prompt, question);
  in_colour(ctx, colour::kLightGrey);
  return yes;
}

// The work echo into the current echo, and in database mode into its record.
void save(Context& ctx, EditMode mode) {
  if (mode == EditMode::kEntry) {
    ctx.current_echo = ctx.work_echo;
    return;
  }
  if (save_work_echo(ctx) != 0) log_activity(ctx, "Error saving echo %s", ctx.work_echo.areatag.str().c_str());
}

void stamp_update(Context& ctx) {
  ctx.work_echo.update = today(ctx);
  log_activity(ctx, "Updating area %s", ctx.work_echo.areatag.str().c_str());
}

// Announce and notify, each unless declined.
MaybeEnd announce_and_notify(Context& ctx) {
  OrEnd<bool> announce = asked_yes(*ctx.prompt, "Announce the update (Y/n)?");
  if (announce.ended()) return std::move(announce).end();
  if (announce.value()) ctx.follow_up->announce(ctx);
  OrEnd<bool> notify = asked_yes(*ctx.prompt, "Notify the moderator (Y/n)?");
  if (notify.ended()) return std::move(notify).end();
  if (notify.value()) ctx.follow_up->notify(ctx);
  return Done{};
}

MaybeEnd forward_and_rules(Context& ctx) {
  ctx.follow_up->forward(ctx);
  if (ctx.current_echo.RuleFile.empty()) return Done{};
  OrEnd<bool> rules = asked_yes(*ctx.prompt, "Submit rules for this submission (Y/n)?");
  if (rules.ended()) return std::move(rules).end();
  if (rules.value()) ctx.follow_up->submit_rules(ctx);
  return Done{};
}

MaybeEnd update_entry(Context& ctx, EditMode mode) {
  OrEnd<bool> update = ask_on_question_row(ctx, "Update this entry (Y/n)?  ");
  if (update.ended()) return std::move(update).end();
  if (!update.value()) return Done{};
  stamp_update(ctx);
  // The history names the echo as it stands in the database, before this save, as F6 does.
  write_history(ctx, "updated", ctx.cfg.ListKeeper.name.view());
  ctx.work_echo.ActiveStatus = kStatusActive;
  save(ctx, mode);
  MaybeEnd told = announce_and_notify(ctx);
  if (told.ended()) return told;
  OrEnd<bool> forward = asked_yes(*ctx.prompt, "Forward this submission (Y/n)?");
  if (forward.ended()) return std::move(forward).end();
  if (forward.value()) return forward_and_rules(ctx);
  return Done{};
}

MaybeEnd submit_entry(Context& ctx, EditMode mode) {
  OrEnd<bool> forward = ask_on_question_row(ctx, "Forward this submission (Y/n)?");
  if (forward.ended()) return std::move(forward).end();
  if (!forward.value()) return Done{};
  save(ctx, mode);
  MaybeEnd sent = forward_and_rules(ctx);
  if (sent.ended()) return sent;
  OrEnd<bool> update = asked_yes(*ctx.prompt, "Update this entry (Y/n)?  ");
  if (update.ended()) return std::move(update).end();
  if (!update.value()) return Done{};
  // The new date reaches the record when the changes are saved on leaving.
  stamp_update(ctx);
  write_history(ctx, "updated", ctx.cfg.ListKeeper.name.view());
  return announce_and_notify(ctx);
}

OrEnd<int> toggle_flag(Context& ctx) {
  ctx.screen.move_cursor(kQuestionRow, 1);
  in_colour(ctx, colour::kGreen);
  ctx.screen.clear_to_eol();
  OrEnd<int> answer =
      ctx.prompt->ask("Toggle 1-Members; 2-Sysops; 3-Approval; 4-ReadOnly; 5-RealNames:", "123450\r");
  in_colour(ctx, colour::kLightGrey);
  if (answer.ended()) return answer;
  if (answer.value() >= 1 && answer.value() <= 5) {
    ctx.work_echo.RestFlag = static_cast<std::uint8_t>(ctx.work_echo.RestFlag ^ (1u << (answer.value() - 1)));
  }
  return 0;
}

void show_rule_file(Context& ctx) {
  // The pager shows the current echo's rule file; here it is the work echo's, which may
  // have been changed on the form and not saved yet.
  const ECHO stored = ctx.current_echo;
  ctx.current_echo = ctx.work_echo;
  ScreenStream out(ctx.screen);
  Status why;
  (void)show_rules(ctx, out, &why);
  ctx.current_echo = stored;
  if (!why.ok()) {
    // A rule file that is there but cannot be read (a FIFO, a folder) is said, and stays on
    // the screen until a key, since the form is drawn over it next.
    ctx.screen.move_cursor(kQuestionRow, 1);
    ctx.screen.put("Cannot open " + why.message());
    ctx.screen.put("\n - any key - ");
    (void)wait_for_key(ctx.terminal);
  }
}

// An editor off the field cycle (the tag, the warning count, a file name) must not move the
// form's current field.
template <typename Edit>
void off_cycle(Context& ctx, Edit edit) {
  const std::uint8_t field = ctx.input.field_index;
  edit();
  ctx.input.field_index = field;
}

// The record before or after the current one as the new current echo. False when there is
// none or it cannot be read.
bool page(Context& ctx, int direction) {
  const std::int64_t position = ctx.db.position();
  if (position < static_cast<std::int64_t>(kEchoSize)) return false;
  const std::int64_t here = position / static_cast<std::int64_t>(kEchoSize) - 1;
  const std::int64_t wanted = here + direction;
  if (wanted < 0 || wanted >= static_cast<std::int64_t>(record_count(ctx))) return false;
  return read_echo(ctx, static_cast<std::uint32_t>(wanted)) == 0;
}

}  // namespace

void empty_keyboard(Context& ctx) { empty_keyboard(ctx.terminal); }

void edit_long_description(Context& ctx) {
  ECHO& e = ctx.work_echo;
  std::vector<std::string> lines = split_long_description(e.LongDesc.view());
  lines.resize(kDescriptionLines);
  const std::vector<std::string> offered = lines;
  ctx.screen.move_cursor(8, 1);
  in_colour(ctx, colour::kLightGrey);
  ctx.screen.put("(F4 to end description edit)        \n");
  for (const std::string& line : lines) ctx.screen.put("> " + fit_field(line, 77) + "\n");
  int at = 0;
  for (;;) {
    ctx.input.field_index = static_cast<std::uint8_t>(at);
    const int key = edit_text(ctx.screen, ctx.input, at + 9, 1, "> ", lines[static_cast<std::size_t>(at)],
                              static_cast<int>(kDescriptionLineWidth));
    // Esc ends the editor too: at the end of the keyboard input the editors see nothing else.
    if (key == kF4 || key == key::kEsc) break;
    if (key == scan::kUp && at == 0) {
      at = kDescriptionLines - 1;  // the editors stop at 0; the lines go round
    } else {
      at = ctx.input.field_index >= kDescriptionLines ? 0 : ctx.input.field_index;
    }
  }
  // Opening and closing the editor without an edit leaves the description byte for byte.
  if (!description_lines_unchanged(offered, lines)) {
    const std::string text = join_long_description(lines);
    std::fill_n(e.LongDesc.raw.begin(), kDescriptionClear, '\0');
    e.LongDesc.assign(text);
  }
  ctx.screen.clear_screen();
}

namespace {

// Lines of a text file as a C text-mode read of at most 79 characters a line gives them:
// a longer line comes in pieces; CR LF reads as one line end.
class ImportLines {
 public:
  explicit ImportLines(File& file) : file_(file) {}
  bool next(std::string& line) {
    line.clear();
    while (line.size() < kImportLineLimit) {
      if (at_ == got_ && !fill()) break;
      const char c = static_cast<char>(buffer_[at_++]);
      if (c == '\r' && peek() == '\n') continue;
      line.push_back(c);
      if (c == '\n') break;
    }
    return !line.empty();
  }

 private:
  bool fill() {
    at_ = got_ = 0;
    if (ended_) return false;
    if (!file_.read(buffer_, got_).ok() || got_ == 0) ended_ = true;
    return got_ > 0;
  }
  int peek() {
    if (at_ == got_ && !fill()) return -1;
    return buffer_[at_];
  }
  File& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t at_ = 0, got_ = 0;
  bool ended_ = false;
};

}  // namespace

OrEnd<int> load_description(Context& ctx) {
  std::string name;
  const int row = std::max(ctx.screen.cursor_row() - 2, 1);
  off_cycle(ctx, [&] { (void)edit_text(ctx.screen, ctx.input, row, 35, "Import file: ", name, kImportNameWidth); });
  if (name.find_first_of("*?") != std::string::npos) {
    OrEnd<std::string> chosen = pick_file(ctx.screen, ctx.fs, 2, 25, name);
    if (chosen.ended()) return std::move(chosen).end();
    name = chosen.value();
  }
  if (name.empty()) return 0;
  ctx.screen.move_cursor(kQuestionRow, 1);
  OrEnd<bool> import = asked_yes(*ctx.prompt, "Import file into description (Y/n)?");
  if (import.ended()) return std::move(import).end();
  if (!import.value()) return 0;

  std::unique_ptr<File> file;
  if (!ctx.fs.open(name, OpenMode::kRead, file).ok()) return 0;
  ECHO& e = ctx.work_echo;
  std::fill_n(e.LongDesc.raw.begin(), kDescriptionClear, '\0');
  std::string description;
  ImportLines lines(*file);
  std::string line;
  while (lines.next(line)) {
    // Only a real line end goes: a piece of a long line or a last line without one keeps
    // every character, so no imported text is lost.
    if (line.back() == '\n') line.pop_back();
    ctx.screen.put("\n" + fit_field(line, std::max<std::size_t>(line.size(), 50)));
    OrEnd<int> answer = ctx.prompt->ask("Keep/discard line (K/d)?", "KD\r");
    if (answer.ended()) return std::move(answer).end();
    if (answer.value() == 2) continue;
    ctx.screen.put("\r" + line);
    if (!line.empty() && description.size() + line.size() < kImportDescriptionLimit) {
      description += " " + line;
    }
  }
  e.LongDesc.assign(description);
  ctx.screen.clear_screen();
  return 0;
}

OrEnd<int> edit_screen(Context& ctx, EditMode mode) {
  ctx.screen.clear_screen();
  empty_keyboard(ctx);
  ctx.input.field_index = kFirstFormField;
  ctx.work_echo = ctx.current_echo;
  log_activity(ctx, "Editing echo %s", ctx.work_echo.areatag.str().c_str());
  ECHO& e = ctx.work_echo;
  for (;;) {
    draw_form(ctx, e);
    const int field = wrap_field(ctx.input.field_index);
    ctx.input.field_index = static_cast<std::uint8_t>(field);
    const int key = edit_field(ctx, e, field);
    ctx.input.field_index = static_cast<std::uint8_t>(wrap_field(ctx.input.field_index));
    bool clear = true;
    switch (key) {
      case key::kEsc:
      case scan::kPgUp:
      case scan::kPgDn: {
        if (!(ctx.work_echo == ctx.current_echo)) {
          OrEnd<bool> keep = ask_on_question_row(ctx, "Save changes (Y/n)?");
          if (keep.ended()) return std::move(keep).end();
          if (keep.value()) save(ctx, mode);
        }
        if (key == key::kEsc) {
          ctx.screen.clear_screen();
          return 0;
        }
        if (mode == EditMode::kEntry || !page(ctx, key == scan::kPgUp ? -1 : 1)) {
          ctx.screen.clear_screen();
          return 1;
        }
        ctx.work_echo = ctx.current_echo;
        break;
      }
      case kF1:
        off_cycle(ctx, [&] { (void)edit_record_text(ctx, 1, 1, "", e.areatag, kTagWidth); });
        break;
      case kF2:
        e.ActiveStatus = static_cast<std::int8_t>((e.ActiveStatus + 1) % 3);
        if (e.ActiveStatus == kStatusDeleted) e.deletion = today(ctx);
        clear = false;
        break;
      case kF3: {
        MaybeEnd done = update_entry(ctx, mode);
        if (done.ended()) return std::move(done).end();
        break;
      }
      case kF4:
        ctx.screen.clear_screen();
        off_cycle(ctx, [&] { edit_long_description(ctx); });
        break;
      case kF5:
        show_rule_file(ctx);
        break;
      case kF6: {
        MaybeEnd done = submit_entry(ctx, mode);
        if (done.ended()) return std::move(done).end();
        break;
      }
      case kF7: {
        OrEnd<int> toggled = toggle_flag(ctx);
        if (toggled.ended()) return toggled;
        break;
      }
      case kF8: {
        OrEnd<int> loaded = load_description(ctx);
        if (loaded.ended()) return loaded;
        break;
      }
      case kF9:
        off_cycle(ctx, [&] {
          (void)edit_number(ctx.screen, ctx.input, 1, 61, "Warnings: ", e.space.WarnCount, 4);
        });
        break;
      default:
        clear = false;
        break;
    }
    if (clear) ctx.screen.clear_screen();
  }
}

}  // namespace vellomar
