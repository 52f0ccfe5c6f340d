// A keeper's format file is outside input: any bytes may stand where "%TAG.20" is expected.
// The input is the format file; it is loaded as LIST LIKE loads it and every kind of echo
// record goes through it, with passwords shown and hidden.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/echo_record.h"
#include "core/text_stream.h"
#include "fuzz/fuzz_support.h"
#include "publish/format_file.h"
#include "core/context.h"

namespace vellomar {
namespace {

// No field of the ordinary echo holds this byte except the password, so its absence in the
// output proves the password stayed hidden.
constexpr char kPasswordMark = '\x7f';

NODE node(const char* name, const char* email, std::uint16_t zone, std::uint16_t net, std::uint16_t number,
          std::uint16_t point, const char* domain) {
  NODE n;
  n.name.assign(name);
  n.email.assign(email);
  n.zone = zone;
  n.net = net;
  n.node = number;
  n.point = point;
  n.domain.assign(domain);
  return n;
}

ECHO ordinary_echo() {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign("FUZZ.ECHO");
  e.ShortDesc.assign("Format codes under test");
  e.Restr.assign("Sysops only, real names");
  e.Msgr = node("Mona Keeper", "mona@example.org", 2, 250, 100, 5, "fidonet");
  e.Mod[0] = node("Ray Moderator", "ray@example.org", 2, 250, 101, 0, "fidonet");
  e.Mod[1] = node("Co Moderator", "", 0, 0, 0, 0, "internet");
  e.Mod[2] = node("Third Moderator", "third@example.org", 1, 65535, 65535, 65535, "");
  e.RestFlag = kRestMembers | kRestSysops | kRestModApproval | kRestReadOnly | kRestRealNames;
  e.creation = {2004, 5, 1};
  e.update = {26, 31, 12};
  e.nodes = 42;
  e.traffic = -1;  // shown as an unsigned number
  e.OrigNetw.assign("FidoNet");
  e.group.assign("TECH");
  e.distribution.assign("Zone 2 backbone");
  e.gates.assign("Internet gateway");
  e.RuleFile.assign("FUZZ.RUL");
  e.key.assign("key");
  e.password.assign(std::string("pass") + kPasswordMark + "word");
  e.space.Language.assign("English");
  e.LongDesc.assign(
      "A long description that wraps over several lines of the format file's description "
      "block, with words of different lengths and an_overlong_word_that_cannot_be_broken_at_any_space_at_all.");
  return e;
}

// Every text field filled to its end with no terminator, as an old or damaged file may
// leave them; dates and numbers at their extremes.
ECHO full_echo() {
  ECHO e = ordinary_echo();
  const auto fill = [](auto& text, char c) { text.raw.fill(c); };
  fill(e.areatag, 'A');
  fill(e.ShortDesc, 'S');
  fill(e.Restr, 'R');
  fill(e.OrigNetw, 'O');
  fill(e.group, 'G');
  fill(e.distribution, 'D');
  fill(e.gates, 'W');
  fill(e.RuleFile, 'F');
  fill(e.key, 'K');
  fill(e.password, 'P');
  fill(e.space.Language, 'L');
  fill(e.LongDesc, 'x');
  for (NODE* n : {&e.Msgr, &e.Mod[0], &e.Mod[1], &e.Mod[2], &e.Mod[3], &e.Mod[4]}) {
    fill(n->name, 'N');
    fill(n->email, 'E');
    fill(n->domain, 'M');
  }
  e.creation = {-32768, -128, -128};
  e.update = {32767, 127, 127};
  e.nodes = INT32_MIN;
  e.traffic = INT32_MAX;
  e.RestFlag = 0xFF;
  return e;
}

ECHO empty_echo() { return ECHO{}; }

std::string write_through(testing::TestContext& t, const FormatBuffer& format, const ECHO& e, bool show) {
  Context& ctx = *t.ctx;
  ctx.current_echo = e;
  ctx.switches.show_passwords = show;
  StringStream out;
  fuzzing::require(like_entry(ctx, format, out) == 0, "like_entry returns 0");
  fuzzing::require(ctx.current_echo == e, "writing an entry leaves the current echo as it was");
  return out.str();
}

void write_all(testing::TestContext& t, const FormatBuffer& format, const std::array<ECHO, 3>& echoes) {
  const std::string_view text = format.text;
  for (const ECHO& e : echoes) {
    const std::string shown = write_through(t, format, e, true);
    const std::string hidden = write_through(t, format, e, false);
    if (text.find('%') == std::string_view::npos) {
      fuzzing::require(shown == text && hidden == text, "a text without field codes is written as it is");
    }
  }
  if (text.find(kPasswordMark) == std::string_view::npos) {
    const std::string hidden = write_through(t, format, echoes[0], false);
    fuzzing::require(hidden.find(kPasswordMark) == std::string::npos, "the password stays hidden");
  }
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  static const std::array<ECHO, 3> echoes = {ordinary_echo(), full_echo(), empty_echo()};
  testing::TestContext& t = fuzzing::fresh_context();
  const std::string_view input = fuzzing::as_text(data, size);
  t.write("FUZZ.FMT", input);

  FormatBuffer format;
  const int loaded = load_format(*t.ctx, format, "FUZZ");  // ".FMT" is added on the retry
  fuzzing::require((loaded == 0) == !input.empty(), "a format file loads exactly when it holds a byte");
  fuzzing::require(format.text.size() <= kFormatBufferSize, "the format text fits its buffer");
  if (loaded != 0) return 0;

  // As loaded from the file, and as any text (longer, CR LF kept) a buffer might hold.
  FormatBuffer unbounded{std::string(input)};
  for (const FormatBuffer* buffer : {&format, &unbounded}) write_all(t, *buffer, echoes);
  return 0;
}
