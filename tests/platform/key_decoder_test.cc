/*
 * Pins down how raw terminal input becomes DOS key codes. decode_key looks at the start of a
 * buffer and reports the keys found, how many bytes they used, or that it needs more; the caller
 * says whether more bytes may still arrive. Escape sequences turn into a zero followed by a scan
 * code, and UTF-8 text into code page 437 bytes. The last tests check the code page tables in both
 * directions.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal.h"

namespace vellomar {
namespace {

// Makes key bytes readable in failure messages. The number after \x is decimal, so 0xC3 prints as
// \x195.
std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative and print as a negative number
    // without this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "ESC";
    } else if (b < 0x20 || b >= 0x7F) {
      out += "\\x" + std::to_string(b);
    } else {
      out += c;
    }
  }
  return out;
}

// bytes is a std::string because the DOS form holds a NUL. An empty keys list means the input is
// used up but yields no key.
struct Case {
  std::string bytes;
  std::vector<int> keys;
};

// Requires that the input is used to its last byte, so it suits only cases holding exactly one key
// or one ignored sequence.
void expect_complete(const Case& c, bool more_may_follow) {
  const DecodedKey d = decode_key(c.bytes, more_may_follow);
  EXPECT_EQ(d.kind, DecodedKey::Kind::kKeys) << printable(c.bytes);
  EXPECT_EQ(d.keys, c.keys) << printable(c.bytes);
  EXPECT_EQ(d.consumed, c.bytes.size()) << printable(c.bytes);
}

// Extended keys are two values, 0 and then the scan code, as DOS programs read them. F1 to F10 are
// consecutive: F5 is 59 + 4 = 63.
const std::vector<int> kF1 = {0, 59}, kF5 = {0, 63}, kF10 = {0, 68}, kUp = {0, 72},
                       kDown = {0, 80}, kLeft = {0, 75}, kRight = {0, 77}, kHome = {0, 71},
                       kEnd = {0, 79}, kPgUp = {0, 73}, kPgDn = {0, 81}, kIns = {0, 82},
                       kDel = {0, 83};

TEST(DecodeKey, TerminalSequencesBecomeDosScanCodes) {
  const Case cases[] = {
      // xterm
      {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
      {"\x1b[H", kHome}, {"\x1b[F", kEnd}, {"\x1bOP", kF1}, {"\x1bOQ", {0, 60}},
      {"\x1bOR", {0, 61}}, {"\x1bOS", {0, 62}}, {"\x1b[15~", kF5}, {"\x1b[17~", {0, 64}},
      {"\x1b[21~", kF10},
      // application cursor mode (SS3)
      {"\x1bOA", kUp}, {"\x1bOD", kLeft}, {"\x1bOH", kHome}, {"\x1bOF", kEnd},
      // VT220 and tmux
      {"\x1b[1~", kHome}, {"\x1b[2~", kIns}, {"\x1b[3~", kDel}, {"\x1b[4~", kEnd},
      {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn}, {"\x1b[11~", kF1}, {"\x1b[12~", {0, 60}},
      {"\x1b[20~", {0, 67}},
      // rxvt Home and End
      {"\x1b[7~", kHome}, {"\x1b[8~", kEnd},
      // the Linux console
      {"\x1b[[A", kF1}, {"\x1b[[B", {0, 60}}, {"\x1b[[E", kF5},
      // modifiers do not change the key
      {"\x1b[1;5A", kUp}, {"\x1b[1;2D", kLeft}, {"\x1b[3;5~", kDel}, {"\x1b[1;2P", kF1},
      {"\x1b[15;2~", kF5}, {"\x1bO5P", kF1},
      {"\x1b[Z", {0, 15}},  // Shift-Tab
  };
  // A finished sequence must decode at once and in the same way, whether or not more input may
  // follow.
  for (const Case& c : cases) {
    expect_complete(c, true);
    expect_complete(c, false);
  }
}

// CR and LF both give Enter (13), and DEL and BS both give Backspace (8). A DOS pair passes
// unchanged: 'H' is 72, the scan code for Up. Its length is given because the NUL would otherwise
// end the string.
TEST(DecodeKey, OrdinaryBytes) {
  const Case cases[] = {
      {"a", {'a'}}, {"\r", {13}}, {"\n", {13}}, {"\x7f", {8}}, {"\b", {8}},
      {"\x03", {3}}, {"\t", {9}}, {std::string("\0H", 2), kUp},  // the DOS form passes
      {std::string("\0;", 2), kF1},
  };
  for (const Case& c : cases) expect_complete(c, true);
}

TEST(DecodeKey, OnlyTheFirstKeyIsTaken) {
  const DecodedKey d = decode_key("\x1b[Ax", true);
  EXPECT_EQ(d.keys, kUp);
  // Only the three sequence bytes are used; the x stays in the buffer for the next call.
  EXPECT_EQ(d.consumed, 3u);
  const DecodedKey e = decode_key("ab", true);
  EXPECT_EQ(e.keys, std::vector<int>{'a'});
  EXPECT_EQ(e.consumed, 1u);
}

TEST(DecodeKey, LoneEscWaitsThenIsEsc) {
  // A single ESC may be the key itself or the start of a sequence, so only the end of the wait can
  // decide.
  EXPECT_EQ(decode_key("\x1b", true).kind, DecodedKey::Kind::kNeedMore);
  expect_complete({"\x1b", {27}}, false);
  // Esc pressed twice: the first one is a key of its own.
  const DecodedKey d = decode_key("\x1b\x1b", true);
  EXPECT_EQ(d.keys, std::vector<int>{27});
  EXPECT_EQ(d.consumed, 1u);
  // ESC before a letter is not read as an Alt combination: Esc is delivered and the x remains.
  const DecodedKey alt = decode_key("\x1bx", true);
  EXPECT_EQ(alt.keys, std::vector<int>{27});
  EXPECT_EQ(alt.consumed, 1u);
}

// The list includes UTF-8 characters cut short as well as escape sequences. Dropping a fragment
// whole keeps its tail from being taken for typed characters later.
TEST(DecodeKey, PartialSequencesAskForMore) {
  const char* partial[] = {"\x1b[", "\x1b[1", "\x1b[15", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3",
                           "\xe2\x96", "\xf0\x9f\x98"};
  for (const char* p : partial) {
    EXPECT_EQ(decode_key(p, true).kind, DecodedKey::Kind::kNeedMore) << printable(p);
    // After the wait, nothing more comes: the fragment is dropped whole.
    const DecodedKey d = decode_key(p, false);
    EXPECT_EQ(d.kind, DecodedKey::Kind::kKeys) << printable(p);
    EXPECT_TRUE(d.keys.empty()) << printable(p);
    EXPECT_EQ(d.consumed, std::string_view(p).size()) << printable(p);
  }
  // A lone NUL is the first half of a DOS pair, so the scan code must still come.
  EXPECT_EQ(decode_key(std::string(1, '\0'), true).kind, DecodedKey::Kind::kNeedMore);
}

TEST(DecodeKey, UnknownSequencesAreSwallowedWhole) {
  const char* unknown[] = {"\x1b[99~", "\x1b[24~", "\x1b[E", "\x1b[?1;2c", "\x1b[<0;10;5M",
                           "\x1b[[Z", "\x1bOx", "\x1b[1;2;3;4;5;6X"};
  for (const char* u : unknown) {
    // The added k shows where decoding stops: for ESC[99~k five bytes are used and the k is left
    // as the next key.
    const std::string bytes = std::string(u) + "k";
    const DecodedKey d = decode_key(bytes, true);
    EXPECT_EQ(d.kind, DecodedKey::Kind::kKeys) << printable(u);
    EXPECT_TRUE(d.keys.empty()) << printable(u);
    EXPECT_EQ(d.consumed, std::string_view(u).size()) << printable(u);
  }
}

TEST(DecodeKey, EndlessSequenceIsDroppedInsteadOfWaitingForever) {
  // These 42 bytes have no final letter. Even with more input possible the decoder must give up,
  // or a caller would go on collecting for ever.
  const std::string runaway = "\x1b[" + std::string(40, '1');
  const DecodedKey d = decode_key(runaway, true);
  EXPECT_EQ(d.kind, DecodedKey::Kind::kKeys);
  EXPECT_TRUE(d.keys.empty());
  EXPECT_EQ(d.consumed, runaway.size());
}

// An exception to swallowing sequences that are no key: the cursor report is handed on as eight
// separate values, so code that asked for the position can read the reply.
TEST(DecodeKey, CursorReportReachesTheProbeAsTypedBytes) {
  const std::string report = "\x1b[24;80R";
  const DecodedKey d = decode_key(report, true);
  std::vector<int> expected;
  for (char c : report) expected.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(d.keys, expected);
  EXPECT_EQ(d.consumed, report.size());
}

// Characters with no code page byte give no key but still use all their bytes; otherwise the rest
// would be met again as stray bytes.
TEST(DecodeKey, Utf8BecomesCodePage437) {
  const Case cases[] = {
      {"\xc3\xa9", {0x82}},          // é
      {"\xc3\x87", {0x80}},          // Ç
      {"\xc3\x9f", {0xE1}},          // ß
      {"\xce\xb2", {0xE1}},          // Greek beta, typed for the same glyph
      {"\xe2\x96\x91", {0xB0}},      // light shade
      {"\xe2\x88\x9a", {0xFB}},      // square root, the check mark
      {"\xc2\xa0", {0xFF}},          // no-break space
      {"\xe2\x82\xac", {}},          // the euro sign has no byte: ignored
      {"\xf0\x9f\x98\x80", {}},      // nor has an emoji
      {"\xe0\x81\x81", {}},          // an over-long 'A' is no key
  };
  for (const Case& c : cases) expect_complete(c, true);
}

// The broken lead byte goes alone, so the x typed after it survives as the next key.
TEST(DecodeKey, BrokenUtf8IsDroppedUpToTheStrayByte) {
  const DecodedKey d = decode_key("\xc3x", true);
  EXPECT_TRUE(d.keys.empty());
  EXPECT_EQ(d.consumed, 1u);
  const DecodedKey e = decode_key("\x80", true);
  EXPECT_TRUE(e.keys.empty());
  EXPECT_EQ(e.consumed, 1u);
}

TEST(CodePage437, EveryHighByteRoundTrips) {
  // b is an int because an unsigned char could never exceed 0xFF and the loop would not end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t u = cp437_to_unicode(static_cast<unsigned char>(b));
    // Below U+00A0 lie only ASCII and control codes, which no high byte may map to.
    EXPECT_GE(u, 0xA0u) << b;
    EXPECT_EQ(unicode_to_cp437(u), b) << b;
  }
}

// A round trip would still pass if two table entries were swapped, so fixed glyphs tie bytes to
// their characters.
TEST(CodePage437, KnownGlyphs) {
  EXPECT_EQ(cp437_to_unicode(0xB3), U'\u2502');
  EXPECT_EQ(cp437_to_unicode(0xC9), U'\u2554');
  EXPECT_EQ(cp437_to_unicode(0xD5), U'\u2552');
  EXPECT_EQ(cp437_to_unicode(0xFB), U'\u221A');
  EXPECT_EQ(cp437_to_unicode(0xE5), U'\u03C3');
  EXPECT_EQ(cp437_to_unicode(0x9E), U'\u20A7');
  EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
}

TEST(CodePage437, ControlAndAsciiStayThemselves) {
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(b)), static_cast<char32_t>(b));
    EXPECT_EQ(unicode_to_cp437(static_cast<char32_t>(b)), b);
  }
  // 0 is the answer for a character without a byte. U+0080 must give it too, and not slip through
  // as byte 0x80, which is a letter in this code page.
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), 0);
  EXPECT_EQ(unicode_to_cp437(U'\u0080'), 0);
}

}  // namespace
}  // namespace vellomar
