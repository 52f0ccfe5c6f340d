/*
 * Turns a format text into the printed form of the current echo. load_format() reads the file into
 * a buffer that is replaced only on success, and like_entry() then walks that text: plain runs go
 * out unchanged, and each "%" is handed to scan_field_code(), whose result FormatWriter looks up
 * in the keyword table and writes from the record. The field codes are views into the buffer, so
 * the buffer must stay unchanged while an entry is written. Nothing is kept between entries, so
 * one loaded buffer can serve any number of them.
 */
#include "publish/format_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/format.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/field_text.h"
#include "core/context.h"

namespace vellomar {

namespace {

// The submission keywords in their table order; a code applies every one it begins with.
enum class Keyword {
  kTag, kTitl, kDesc, kMod, kCoMod, kPass, kTot, kVol, kRest, kOrig, kDist, kGate, kSeen,
  kPath, kKill, kGroup, kRule, kFrom, kDashes, kAddr, kAddr2, kCrea, kUpda, kMsgr, kMsga,
  kHelp, kTraf, kArea, kOption, kNote, kMod2, kMod3, kAddr3, kLang, kMods,
};

struct KeywordEntry {
  std::string_view word;
  Keyword keyword;
};

// Some words begin others: "MOD2" matches both "Mod" and "Mod2", and "ADDR3" both "Addr" and
// "Addr3". The short forms therefore check for the longer ones in FormatWriter, and a new word
// that extends an existing one needs the same check, or its code writes two fields.
constexpr std::array<KeywordEntry, 35> kKeywords = {{
    {"Tag", Keyword::kTag},       {"Titl", Keyword::kTitl},     {"Desc", Keyword::kDesc},
    {"Mod", Keyword::kMod},       {"CoMod", Keyword::kCoMod},   {"Pass", Keyword::kPass},
    {"Tot", Keyword::kTot},       {"Vol", Keyword::kVol},       {"Rest", Keyword::kRest},
    {"Orig", Keyword::kOrig},     {"Dist", Keyword::kDist},     {"Gate", Keyword::kGate},
    {"Seen", Keyword::kSeen},     {"Path", Keyword::kPath},     {"Kill", Keyword::kKill},
    {"Group", Keyword::kGroup},   {"Rule", Keyword::kRule},     {"From", Keyword::kFrom},
    {"---", Keyword::kDashes},    {"Addr", Keyword::kAddr},     {"Addr2", Keyword::kAddr2},
    {"Crea", Keyword::kCrea},     {"Upda", Keyword::kUpda},     {"Msgr", Keyword::kMsgr},
    {"Msga", Keyword::kMsga},     {"Help", Keyword::kHelp},     {"Traf", Keyword::kTraf},
    {"Area", Keyword::kArea},     {"Option", Keyword::kOption}, {"Note", Keyword::kNote},
    {"Mod2", Keyword::kMod2},     {"Mod3", Keyword::kMod3},     {"Addr3", Keyword::kAddr3},
    {"Lang", Keyword::kLang},     {"Mods", Keyword::kMods},
}};

constexpr std::size_t kDefaultDescWidth = 55;
// A width beyond any sensible column counts as this many columns.
constexpr std::size_t kMaxWidth = 9999;

// Of the digits just 2 and 3 belong to a code, because keywords end in them; "%TAG5" is the code
// "TAG" followed by the plain text "5".
bool is_code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '2' || c == '3';
}


// A missing width and a width of 0 differ: without one a text field is written at its own length,
// with 0 it is cut to nothing.
struct FieldCode {
  std::string_view code;
  std::optional<std::size_t> width;
};

bool code_begins(const FieldCode& f, std::string_view word) { return starts_with_ignoring_case(f.code, word); }

class FormatWriter {
 public:
  FormatWriter(const Context& ctx, TextStream& out) : ctx_(ctx), e_(ctx.current_echo), out_(out) {}

  // Codes may be longer than their keyword, so "%TITLE" works as "Titl". A code that matches no
  // word, the empty one included, writes nothing.
  void apply(const FieldCode& f) {
    for (const KeywordEntry& k : kKeywords) {
      if (starts_with_ignoring_case(f.code, k.word)) apply(k.keyword, f);
    }
  }

 private:
  void field(std::string_view text, const FieldCode& f) {
    if (f.width) {
      out_.write(fit_field(text, *f.width));
    } else {
      out_.write(text);
    }
  }

  // The width is also the precision, so numbers are filled with zeros on the left: 42 with ".5"
  // gives "00042". Unlike text, a number longer than the width is not cut. A negative value
  // appears as its unsigned counterpart.
  void number(std::int32_t value, const FieldCode& f) {
    const unsigned v = static_cast<unsigned>(value);
    if (f.width) {
      const int n = static_cast<int>(*f.width);
      out_.write(format_text("%-*.*u", n, n, v));
    } else {
      out_.write(format_text("%u", v));
    }
  }

  void apply(Keyword k, const FieldCode& f) {
    switch (k) {
      case Keyword::kTag: field(e_.areatag.view(), f); break;
      case Keyword::kTitl: field(e_.ShortDesc.view(), f); break;
      // Here the width is the wrap column, not the length of the whole field.
      case Keyword::kDesc: description(f.width.value_or(kDefaultDescWidth)); break;
      case Keyword::kMod:
        if (!code_begins(f, "MOD2") && !code_begins(f, "MOD3") && !code_begins(f, "MODS")) {
          field(e_.Mod[0].name.view(), f);
        }
        break;
      case Keyword::kCoMod:
      case Keyword::kMod2: field(e_.Mod[1].name.view(), f); break;
      case Keyword::kMod3: field(e_.Mod[2].name.view(), f); break;
      case Keyword::kPass:
        // With the switch off nothing is written, not even the spaces of a given width.
        if (ctx_.switches.show_passwords) field(e_.password.view(), f);
        break;
      case Keyword::kTot: number(e_.nodes, f); break;
      case Keyword::kVol: number(e_.traffic, f); break;
      case Keyword::kRest: field(flag_words(), f); break;
      case Keyword::kOrig: field(e_.OrigNetw.view(), f); break;
      case Keyword::kDist: field(e_.distribution.view(), f); break;
      case Keyword::kGate: field(e_.gates.view(), f); break;
      case Keyword::kGroup: field(e_.group.view(), f); break;
      case Keyword::kRule: field(e_.RuleFile.view(), f); break;
      case Keyword::kNote: field(e_.Restr.view(), f); break;
      case Keyword::kLang: field(e_.space.Language.view(), f); break;
      case Keyword::kMsgr: field(e_.Msgr.name.view(), f); break;
      case Keyword::kAddr:
        if (!code_begins(f, "ADDR2") && !code_begins(f, "ADDR3")) address_block(e_.Mod[0]);
        break;
      case Keyword::kAddr2: address_block(e_.Mod[1]); break;
      case Keyword::kAddr3: address_block(e_.Mod[2]); break;
      case Keyword::kMsga: address_block(e_.Msgr); break;
      // Dates, address blocks and the moderator block ignore a width. Creation is written as
      // month/day/year in numbers, the update as day-month-year with the month's name.
      case Keyword::kCrea:
        out_.print("%d/%d/%d", e_.creation.da_mon, e_.creation.da_day, e_.creation.da_year);
        break;
      case Keyword::kUpda:
        out_.print("%d-%s-%d", e_.update.da_day, month_abbreviation(e_.update.da_mon), e_.update.da_year);
        break;
      case Keyword::kMods: moderator_block(); break;
      // These words are accepted but have no output, so their codes vanish from the entry.
      case Keyword::kSeen: case Keyword::kPath: case Keyword::kKill: case Keyword::kFrom:
      case Keyword::kDashes: case Keyword::kHelp: case Keyword::kTraf: case Keyword::kArea:
      case Keyword::kOption:
        break;
    }
  }

  std::string flag_words() const {
    std::string words = restriction_words(
        e_.RestFlag, {" <Membership Req>", " <Sysops Only>", " <Mod Perm Req>", " <Read Only>", " <Real Names>"});
    if (!e_.RuleFile.empty()) words += " [Has Rules]";
    return words;
  }

  // Address, then the domain ("@" behind an address, alone without one).
  void address_and_domain(const NODE& n) {
    out_.write(node_address_text(n));
    if (!n.domain.empty()) {
      // A node with net 0 has an empty address text, so the "@" would stand in front of the domain
      // with nothing before it.
      if (n.net != 0) out_.write("@");
      out_.write(n.domain.view());
    }
  }

  void address_block(const NODE& n) {
    address_and_domain(n);
    email(n);
  }

  void email(const NODE& n) {
    if (n.email.empty()) return;
    out_.write(", ");
    out_.write(n.email.view());
  }

  void moderator_block() {
    for (std::size_t i = 0; i < 3; ++i) {
      const NODE& m = e_.Mod[i];
      if (!m.name.empty()) {
        out_.write(i == 0 ? "\nModerators: " : "\n            ");
        out_.write(m.name.view());
        if (m.net != 0) out_.write(", ");
        address_and_domain(m);
      }
      email(m);
    }
    out_.write("\n");
  }

  // Each line takes `width` characters and then the rest of the word up to the next space, so
  // lines may run past the column. With width 10, "The quick brown fox" gives "The quick " plus
  // "brown", then "fox" filled up to 10. The last line gets no line end.
  void description(std::size_t width) {
    const std::string_view text = e_.LongDesc.view();
    if (text.empty()) {
      out_.write("       No Description given\n");
      return;
    }
    std::size_t pos = 0;
    while (true) {
      const std::string_view line = text.substr(pos, width);
      out_.write("       ");
      out_.write(fit_field(line, width));
      pos += line.size();
      if (pos < text.size()) {
        const std::size_t space = text.find(' ', pos);
        const std::size_t tail_end = space == std::string_view::npos ? text.size() : space;
        out_.write(text.substr(pos, tail_end - pos));
        pos = tail_end;
      }
      if (pos >= text.size()) break;
      out_.write("\n");
      // This step also guarantees progress when the width is 0, where each line holds just the
      // word up to the next space. As `pos` was still below the size, it ends at the size at most,
      // which substr() accepts.
      ++pos;  // the space at the break
    }
  }

  const Context& ctx_;
  const ECHO& e_;
  TextStream& out_;
};

// Reads "CODE" and an optional ".digits" behind a "%"; `pos` moves past them.
FieldCode scan_field_code(std::string_view text, std::size_t& pos) {
  FieldCode f;
  const std::size_t start = pos;
  while (pos < text.size() && is_code_char(text[pos])) ++pos;
  f.code = text.substr(start, pos - start);
  // The dot is consumed even when no digits follow, and the width then stays unset.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t width = 0;
    bool digits = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Limiting at every digit keeps the product small however many digits there are: "123456"
      // reaches 1234, then stays at 9999, and all its digits are still consumed.
      width = std::min(kMaxWidth, width * 10 + static_cast<std::size_t>(text[pos] - '0'));
      digits = true;
      ++pos;
    }
    if (digits) f.width = width;
  }
  return f;
}

// Up to `limit` characters as a text-mode read gives them: CR LF reads as LF.
std::string read_text(File& file, std::size_t limit) {
  std::string raw;
  std::array<std::uint8_t, 1024> chunk{};
  // Twice the limit covers a text made only of CR LF pairs, one more shows the last pair.
  while (raw.size() < 2 * limit + 1) {
    std::size_t got = 0;
    const std::size_t want = std::min(chunk.size(), 2 * limit + 1 - raw.size());
    // A failed read ends the loop just as the end of the file does; what was read before it is
    // kept.
    if (!file.read(std::span<std::uint8_t>(chunk.data(), want), got).ok() || got == 0) break;
    raw.append(reinterpret_cast<const char*>(chunk.data()), got);
  }
  std::string text;
  for (std::size_t i = 0; i < raw.size() && text.size() < limit; ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

}  // namespace

int load_format(Context& ctx, FormatBuffer& buffer, const std::string& name, Status* why) {
  std::unique_ptr<File> file;
  Status s = ctx.fs.open(name, OpenMode::kRead, file);
  // A dot anywhere in `name`, a folder part included, prevents the second try.
  if (!s.ok() && name.find('.') == std::string::npos) {
    // The name as given is reported unless only the missing file sent us to NAME.FMT.
    const Status with_extension = ctx.fs.open(name + ".FMT", OpenMode::kRead, file);
    // If the plain name exists but cannot be opened, and the ".FMT" file fails too, the first
    // error is the one reported.
    if (s.is_not_found()) s = with_extension;
    if (with_extension.ok()) s = with_extension;
  }
  if (!s.ok()) {
    if (why != nullptr) *why = s;
    return 1;
  }
  std::string text = read_text(*file, kFormatBufferSize);
  // An empty file fails without setting `why`, since opening it worked.
  if (text.empty()) return 1;
  buffer.text = std::move(text);
  return 0;
}

int like_entry(Context& ctx, const FormatBuffer& buffer, TextStream& out) {
  const std::string_view text = buffer.text;
  FormatWriter writer(ctx, out);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t percent = text.find('%', pos);
    if (percent == std::string_view::npos) {
      out.write(text.substr(pos));
      break;
    }
    out.write(text.substr(pos, percent - pos));
    pos = percent + 1;
    // "%%" stands for one percent sign; this is tested before the scan, which would find an empty
    // code and drop the "%".
    if (pos < text.size() && text[pos] == '%') {
      out.write("%");
      ++pos;
      continue;
    }
    const FieldCode f = scan_field_code(text, pos);
    // A code that starts with three dashes ends the layout, and whatever follows it in the file is
    // not written.
    if (f.code.substr(0, 3) == "---") break;
    writer.apply(f);
  }
  return 0;
}

}  // namespace vellomar
