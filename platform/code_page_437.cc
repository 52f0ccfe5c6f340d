// Code page 437, the character set of FidoNet texts, and Unicode.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/key_decoder.h"
#include "platform/terminal_text.h"

namespace vellomar {

namespace {

// Bytes 0x80 to 0xFF. Bytes below 0x80 are ASCII: the control bytes stay control bytes.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The glyphs a DOS screen shows for the control bytes 0-31 (NUL as a blank).
constexpr std::array<char16_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char16_t kDelete = 0x2302;

bool is_printable_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

bool is_layout_control(unsigned char byte) {
  return byte == '\a' || byte == '\b' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The single and double box lines, corners and crossings of code page 437 (0xB3-0xDA).
char ascii_frame(unsigned char byte) {
  if (byte < 0xB3 || byte > 0xDA) return '?';
  if (byte == 0xB3 || byte == 0xBA) return '|';
  if (byte == 0xC4 || byte == 0xCD) return '-';
  return '+';
}

// Characters that people type for a code page 437 glyph although another code point is the
// table's: Greek beta for the sharp s, micro and mu, the ohm sign, the empty set for phi.
constexpr std::array<std::pair<char32_t, unsigned char>, 6> kAliases = {{
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x2205, 0xED}, {0x03D5, 0xED}, {0x2208, 0xEE},
}};

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string terminal_text(std::string_view bytes, TerminalCharset charset) {
  if (charset == TerminalCharset::kBytes) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Printable ASCII is itself in every character set, and record texts are mostly that:
    // a run of it is copied whole.
    std::size_t run_end = i;
    while (run_end < bytes.size() && is_printable_ascii(static_cast<unsigned char>(bytes[run_end]))) ++run_end;
    if (run_end > i) {
      out.append(bytes.substr(i, run_end - i));
      i = run_end;
      if (i == bytes.size()) break;
    }
    const char c = bytes[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    if (control && is_layout_control(byte)) {
      out.push_back(c);
    } else if (charset == TerminalCharset::kAscii) {
      out.push_back(control ? '?' : byte < 0x80 ? c : ascii_frame(byte));
    } else if (control) {
      append_utf8(out, byte == 0x7F ? kDelete : kLow[byte]);
    } else {
      append_utf8(out, cp437_to_unicode(byte));
    }
  }
  return out;
}

char32_t cp437_to_unicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

unsigned char unicode_to_cp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto* hit = std::find(kHigh.begin(), kHigh.end(), code_point);
  if (hit != kHigh.end()) return static_cast<unsigned char>(0x80 + (hit - kHigh.begin()));
  for (const auto& [alias, byte] : kAliases) {
    if (alias == code_point) return byte;
  }
  return 0;
}

}  // namespace vellomar
