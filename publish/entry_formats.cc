#include "publish/entry_formats.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "console/prompts.h"
#include "platform/path.h"
#include "publish/field_text.h"
#include "publish/html_text.h"
#include "core/context.h"

namespace vellomar {

namespace {

constexpr std::size_t kWrapColumns = 55;
constexpr const char* kDescriptionPrefix = "\n          ";
constexpr const char* kNoDescription = "\n          No Description given";

// Writes record text either as it is or escaped for HTML, so one layout routine serves both.
class RecordWriter {
 public:
  RecordWriter(TextStream& out, bool html) : out_(out), html_(html) {}
  void text(std::string_view record_text) {
    if (!html_) {
      out_.write(record_text);
      return;
    }
    write_html_text(out_, record_text);
  }
  // A fixed field of a record, as text(field.view()) writes it.
  template <std::size_t N>
  void field(const FixedText<N>& record_field) {
    if (!html_) {
      out_.write(record_field.view());
      return;
    }
    write_html_text(out_, record_field);
  }
  void literal(std::string_view our_text) { out_.write(our_text); }
  TextStream& stream() { return out_; }

 private:
  TextStream& out_;
  bool html_;
};

bool has_address(const NODE& n) { return n.net != 0; }

// `prefix`, then `text` as fit_field() gives it, without building a string for each piece:
// a long listing writes a dozen such fields for every record.
void write_fitted(TextStream& out, std::string_view prefix, std::string_view text, std::size_t width) {
  out.write(prefix);
  out.write_fitted(text, width);
}

// "zone:net/node", ".point" behind it when there is one; nothing without an address.
void write_address(const NODE& n, TextStream& out) {
  if (!has_address(n)) return;
  out.write_number(n.zone);
  out.write(":");
  out.write_number(n.net);
  out.write("/");
  out.write_number(n.node);
  if (n.point != 0) {
    out.write(".");
    out.write_number(n.point);
  }
}

// The description consumed 55 characters a line, each line behind `prefix`, plus the tail
// of a word the cut divided.
void wrap_text(std::string_view text, std::string_view prefix, RecordWriter& w) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    w.literal(prefix);
    if (text.size() - pos <= kWrapColumns) {  // the last line, filled up with spaces
      w.text(text.substr(pos));
      w.stream().write_spaces(kWrapColumns - (text.size() - pos));
      break;
    }
    // The line and the tail of the word it cut stand next to each other in the text: they
    // go out as one piece. Words are short, so the space behind the tail is looked for here.
    std::size_t end = pos + kWrapColumns;
    while (end < text.size() && text[end] != ' ') ++end;
    w.text(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size()) ++pos;  // the one space at the break
  }
}

void description(const ECHO& e, RecordWriter& w) {
  if (e.LongDesc.empty()) {
    w.literal(kNoDescription);
  } else {
    wrap_text(e.LongDesc.view(), kDescriptionPrefix, w);
  }
}

// "%d-%s-%d": day, month abbreviation, year.
void update_date(const ECHO& e, TextStream& out) {
  out.write_number(static_cast<int>(e.update.da_day));
  out.write("-");
  out.write(month_abbreviation(e.update.da_mon));
  out.write("-");
  out.write_number(static_cast<int>(e.update.da_year));
}

// The value as "%u" followed by `unit`, or "N/A  " for none.
void unsigned_or_na(std::int32_t value, std::string_view unit, TextStream& out) {
  if (value == 0) {
    out.write("N/A  ");
  } else {
    out.write_number(static_cast<unsigned>(value));
    out.write(unit);
  }
}

// The domain behind an address ("@" + domain), or standing alone in its place.
void domain_text(const NODE& n, std::string_view without_address, RecordWriter& w) {
  if (n.domain.empty()) return;
  w.literal(has_address(n) ? "@" : without_address);
  w.text(n.domain.view());
}

void long_email(const NODE& n, RecordWriter& w) {
  if (n.email.empty()) return;
  if (has_address(n)) w.literal(", ");
  w.text(n.email.view());
}

void long_moderator_block(const ECHO& e, RecordWriter& w) {
  for (std::size_t i = 0; i < 3; ++i) {
    const NODE& m = e.Mod[i];
    if (i == 0 || !m.name.empty()) {
      if (i > 0) w.literal("\n                   ");
      w.text(m.name.view());
      w.literal(", ");
      write_address(m, w.stream());
      domain_text(m, "", w);
    }
    // A co-moderator's email shows even without a name: it then continues the line above.
    long_email(m, w);
  }
}

void long_messenger_block(const ECHO& e, RecordWriter& w) {
  const NODE& m = e.Msgr;
  if (!m.name.empty()) {
    w.text(m.name.view());
    w.literal(", ");
  }
  write_address(m, w.stream());
  domain_text(m, ", ", w);
  long_email(m, w);
}

void form_moderator_line(const NODE& m, const char* keyword, RecordWriter& w) {
  w.literal(keyword);
  w.text(m.name.view());
  if (has_address(m)) {
    w.literal(", ");
    write_address(m, w.stream());
  }
  domain_text(m, "", w);
  // Left out when empty, like every other empty part of the form.
  if (!m.email.empty()) {
    w.literal(", ");
    w.text(m.email.view());
  }
}

template <std::size_t N>
void form_field(const char* keyword, const FixedText<N>& f, RecordWriter& w) {
  if (f.empty()) return;
  w.literal(keyword);
  w.text(f.view());
}

void html_moderator(const NODE& m, RecordWriter& w) {
  w.field(m.name);
  w.literal("</td><td>");
  write_address(m, w.stream());
  if (!m.domain.empty() && has_address(m)) {
    w.literal("@");
    w.field(m.domain);
  }
  if (!m.email.empty()) {
    w.literal(", <A HREF=\"mailto:");
    w.text(m.email.view());
    w.literal("\">");
    w.text(m.email.view());
    w.literal("</A>");
  }
}

// Lines of a rule file as a text-mode fgets with an 80-byte buffer returns them: at most
// 79 characters, up to and including a line end; CR LF reads as LF.
class RuleLineReader {
 public:
  explicit RuleLineReader(File& file) : file_(file) {}
  // True once a read has run into the end of the file, like feof: a last line without a
  // line end reaches it, a last line ending in one leaves it to the next read.
  bool at_end() const { return at_end_; }
  // False when nothing was left to read.
  bool next(std::string& line) {
    line.clear();
    while (line.size() < 79) {
      int c = get();
      if (c < 0) break;
      if (c == '\r' && peek() == '\n') c = get();
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    return !line.empty();
  }

 private:
  int peek() {
    if (pos_ == got_ && !fill()) return -1;
    return buffer_[pos_];
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }
  bool fill() {
    pos_ = got_ = 0;
    if (!file_.read(std::span<std::uint8_t>(buffer_), got_).ok()) got_ = 0;
    if (got_ == 0) at_end_ = true;
    return got_ > 0;
  }

  File& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0, got_ = 0;
  bool at_end_ = false;
};

constexpr int kRulePageLines = 22;

}  // namespace

std::string node_address_text(const NODE& n) {
  StringStream text;
  write_address(n, text);
  return text.str();
}

// A damaged month shows as "???" so the date stays readable and the fault is visible.
const char* month_abbreviation(int month) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return "???";
  return kMonths[static_cast<std::size_t>(month - 1)];
}

void wrap_description(Context& ctx, TextStream& out, std::string_view line_prefix) {
  RecordWriter w(out, false);
  wrap_text(ctx.current_echo.LongDesc.view(), line_prefix, w);
}

int short_entry(Context& ctx, TextStream& out) {
  const ECHO& e = ctx.current_echo;
  write_fitted(out, "\n", e.areatag.view(), 20);
  if (!e.group.empty()) {
    out.write("(");
    out.write(cut_field(e.group.view(), 5));
    out.write(") ");
    out.write(cut_field(e.ShortDesc.view(), 52));
  } else {
    out.write(cut_field(e.ShortDesc.view(), 55));
  }
  return 0;
}

int outdated_entry(Context& ctx, TextStream& out) {
  const ECHO& e = ctx.current_echo;
  write_fitted(out, "\n", e.areatag.view(), 20);
  out.print("(Not listed since %d-%d-%d) ", e.deletion.da_mon, e.deletion.da_day, e.deletion.da_year);
  if (!e.group.empty()) {
    out.write(cut_field(e.ShortDesc.view(), 24));
    out.write(" (");
    out.write(cut_field(e.group.view(), 4));
    out.write(")");
  } else {
    out.write(cut_field(e.ShortDesc.view(), 31));
  }
  return 0;
}

int long_entry(Context& ctx, TextStream& out) {
  const ECHO& e = ctx.current_echo;
  RecordWriter w(out, false);
  write_fitted(out, "\n", e.areatag.view(), 20);
  write_fitted(out, "\n     ", e.ShortDesc.view(), 70);
  description(e, w);
  out.write("\n          Status: ");
  switch (e.ActiveStatus) {
    case kStatusActive: out.write("Active  "); break;
    case kStatusUnlisted: out.write("Unlisted"); break;
    case kStatusDeleted: out.write("Deleted "); break;
    default: break;
  }
  write_fitted(out, "\n     Origin:       ", e.OrigNetw.view(), 30);
  write_fitted(out, "    Group: ", e.group.view(), 5);
  write_fitted(out, "\n     Distribution: ", e.distribution.view(), 55);
  write_fitted(out, "\n     Gateways:     ", e.gates.view(), 55);
  write_fitted(out, "\n     Language:     ", e.space.Language.view(), 25);
  out.write("\n     # Nodes: ");
  unsigned_or_na(e.nodes, "  ", out);
  out.write("        Volume: ");
  unsigned_or_na(e.traffic, "/mo", out);
  write_fitted(out, "        Rules: ", e.RuleFile.view(), 14);
  out.write("\n     Flags:");
  write_restriction_words(out, e.RestFlag, {" <Membership Req>", " <Sysops Only>", " <Mod Perm Req>", " <Read Only>",
                                            " <Real Names Only>"});
  if (!e.RuleFile.empty()) out.write(" [Has Rules]");
  write_fitted(out, "\n     Notes: ", e.Restr.view(), 60);
  out.write("   ");
  out.write("\n     Moderators:   ");
  long_moderator_block(e, w);
  out.write("\n     Last changed: ");
  update_date(e, out);
  out.write(" by ");
  long_messenger_block(e, w);
  return 0;
}

int form_entry(Context& ctx, TextStream& out) {
  const ECHO& e = ctx.current_echo;
  RecordWriter w(out, false);
  form_field("\nFROM ", e.Msgr.email, w);
  out.write("\nTAGname ");
  out.write(e.areatag.view());
  out.write("\nTITLe   ");
  out.write(e.ShortDesc.view());
  form_moderator_line(e.Mod[0], "\nMODerator ", w);
  for (std::size_t i = 1; i < 3; ++i) {
    if (!e.Mod[i].name.empty()) form_moderator_line(e.Mod[i], "\nModerator ", w);
  }
  wrap_text(e.LongDesc.view(), "\nDESC ", w);
  if (e.nodes != 0) out.print("\nTOTalnodes %d", e.nodes);
  if (e.traffic != 0) out.print("\nVOLume %d/month", e.traffic);
  if (e.RestFlag != 0) {
    out.write("\nRESTrictions");
    write_restriction_words(out, e.RestFlag, {" /MEMber", " /SYSop", " /MOD-apvl", " /ACC", " /REAL"});
  }
  form_field("\nRESTrictions ", e.Restr, w);
  form_field("\nORIGin ", e.OrigNetw, w);
  form_field("\nDISTribution ", e.distribution, w);
  form_field("\nGROUP ", e.group, w);
  form_field("\nGATEway ", e.gates, w);
  form_field("\nRULEfile ", e.RuleFile, w);
  return 0;
}

int html_entry(Context& ctx, TextStream& out) {
  const ECHO& e = ctx.current_echo;
  RecordWriter w(out, true);
  const unsigned char first = static_cast<unsigned char>(e.areatag.first());
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  // The lines of our own text between two fields go out as one literal each: a page holds
  // tens of thousands of entries.
  out.write(letter ? "\n<p>\n<a name=\"" : "\n<p>\n<a name=\"d");
  w.field(e.areatag);
  out.write("\">"
            "\n<table border=2 CELLPADDING=2 WIDTH=95%>"
            "\n<tr><th width=30%>");
  w.field(e.areatag);
  out.write("</th><td colspan=2>");
  w.field(e.ShortDesc);
  out.write("</td></tr>"
            "\n<tr><td>Moderator:  ");
  html_moderator(e.Mod[0], w);
  for (std::size_t i = 1; i < 3; ++i) {
    if (e.Mod[i].name.empty()) continue;
    out.write("</td></tr>\n<tr><td>Moderator:  ");
    html_moderator(e.Mod[i], w);
  }
  out.write("</td></tr>"
            "\n<tr><td colspan=2 rowspan=3>");
  // A description is searched for reserved characters once, not again in each of its lines:
  // almost none has one, and then it reads the same escaped or not.
  const std::string_view long_description = e.LongDesc.view();
  RecordWriter description_writer(out, find_html_reserved(long_description) < long_description.size());
  description(e, description_writer);
  out.write(e.RestFlag != 0 ? "<br>\nRestrictions apply</td><td align=center>Group: "
                            : "<br></td><td align=center>Group: ");
  w.field(e.group);
  out.write("</td></tr>"
            "\n<tr><td align=center>Volume: ");
  unsigned_or_na(e.traffic, "/mo", out);
  out.write("</td></tr>"
            "\n<tr><td align=center>Nodes:  ");
  unsigned_or_na(e.nodes, "  ", out);
  out.write("</td></tr>"
            "\n<tr><td>Origin: ");
  w.field(e.OrigNetw);
  out.write("</td><td colspan=2>Gates:  ");
  if (!e.gates.empty()) {
    out.write("<cite>");
    w.field(e.gates);
    out.write("</cite>");
  }
  out.write("</td></tr>\n<tr><td>"
            "</td><td>Last Update: ");
  update_date(e, out);
  out.write("</td>"
            "\n<td rowspan=2 ALIGN=CENTER><A HREF=\"#top\">"
            "\n<IMG BORDER=1 SRC=\"images/up.gif\" ALT=\"Top\"></a></td></tr>"
            "\n</table><p>");
  return 0;
}

int show_rules(Context& ctx, TextStream& out, Status* why) {
  const ECHO& e = ctx.current_echo;
  ctx.screen.clear_screen();
  std::unique_ptr<File> file;
  // The name comes from submissions: only a bare name inside rulepath is ever opened.
  if (!is_plain_file_name(e.RuleFile.view())) {
    ctx.screen.clear_screen();
    return 0;
  }
  const std::string path = ctx.cfg.rulepath.str() + e.RuleFile.str();
  const Status opened = ctx.fs.open(path, OpenMode::kRead, file);
  if (!opened.ok()) {
    ctx.screen.clear_screen();
    if (why != nullptr && ctx.fs.exists(path)) *why = opened;
    return 0;
  }
  RuleLineReader reader(*file);
  std::string line;
  while (!reader.at_end()) {
    out.write("\nReading rule file \"");
    out.write(e.RuleFile.view());
    out.write("\" for area ");
    out.write(e.areatag.view());
    out.write(" \n");
    for (int i = 0; i < kRulePageLines && reader.next(line); ++i) out.write(line);
    ctx.screen.put("\n - any key - ");
    ctx.screen.flush();
    int scan = 0;
    const int key = read_dos_key(ctx.terminal, scan);
    if (key == 'Q' || key == '\'') break;
  }
  file.reset();
  ctx.screen.clear_screen();
  return 0;
}

}  // namespace vellomar
