#pragma once
// Turns the bytes a terminal sends for a key into the DOS key form. Pure, so that tables of
// xterm, VT220 and Linux console sequences can be tested directly.
#include <string_view>
#include <vector>

namespace vellomar {

struct DecodedKey {
  enum class Kind {
    kKeys,      // `keys` holds the DOS key codes (one byte, or 0 and a scan code)
    kNeedMore,  // the bytes may be the start of a longer sequence: wait briefly for more
  };
  Kind kind = Kind::kKeys;
  std::vector<int> keys;
  std::size_t consumed = 0;  // bytes of the input used
};

// `more_may_follow` is false once the short wait after the last byte has passed, so a lone
// ESC becomes Esc (27) and an unknown sequence is consumed whole and ignored.
// UTF-8 characters become their code page 437 byte where one exists (others are dropped).
// A cursor position report (ESC [ row ; column R, the answer to the ANSI probe) comes out
// as its bytes, one key each, as a DOS console typed it into the keyboard buffer.
DecodedKey decode_key(std::string_view pending, bool more_may_follow);

// Code page 437 byte to Unicode and back (0 when a character has no code page 437 byte).
char32_t cp437_to_unicode(unsigned char byte);
unsigned char unicode_to_cp437(char32_t code_point);

}  // namespace vellomar
