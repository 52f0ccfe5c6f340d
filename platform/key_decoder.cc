// Terminal key sequences to DOS keys.
#include "platform/key_decoder.h"

#include <initializer_list>

#include "platform/terminal.h"

namespace vellomar {

namespace {

// Longer than any key sequence; a run without a final byte is dropped when it gets this far.
constexpr std::size_t kLongestSequence = 32;
constexpr int kShiftTab = 15;

DecodedKey keys(std::size_t consumed, std::initializer_list<int> codes) {
  DecodedKey d;
  d.keys.assign(codes);
  d.consumed = consumed;
  return d;
}

DecodedKey extended(std::size_t consumed, int scan_code) { return keys(consumed, {0, scan_code}); }

DecodedKey ignored(std::size_t consumed) { return keys(consumed, {}); }

DecodedKey need_more() {
  DecodedKey d;
  d.kind = DecodedKey::Kind::kNeedMore;
  return d;
}

// An unfinished sequence: wait for the rest while it may come, otherwise drop what is there.
DecodedKey unfinished(std::string_view pending, bool more_may_follow) {
  if (more_may_follow && pending.size() < kLongestSequence) return need_more();
  return ignored(pending.size());
}

unsigned char at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

int arrow_or_home_end(unsigned char final_byte) {
  switch (final_byte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    default: return 0;
  }
}

// VT220 style "ESC [ n ~": n selects the key; modifiers after ";" do not matter to us.
int tilde_key(std::string_view params) {
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 99) return 0;
  }
  switch (n) {
    case 1: case 7: return scan::kHome;  // 7 and 8: rxvt
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    default: break;
  }
  if (n >= 11 && n <= 15) return scan::kF1 + (n - 11);
  if (n >= 17 && n <= 21) return scan::kF1 + 5 + (n - 17);
  return 0;
}

bool is_cursor_report(std::string_view params) {
  bool seen_separator = false;
  bool digit_before = false, digit_after = false;
  for (char c : params) {
    if (c == ';' && !seen_separator) {
      seen_separator = true;
    } else if (c >= '0' && c <= '9') {
      (seen_separator ? digit_after : digit_before) = true;
    } else {
      return false;
    }
  }
  return seen_separator && digit_before && digit_after;
}

DecodedKey decode_csi(std::string_view pending, bool more_may_follow) {
  if (pending.size() == 2) return unfinished(pending, more_may_follow);
  if (pending[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A to E
    if (pending.size() == 3) return unfinished(pending, more_may_follow);
    const unsigned char f = at(pending, 3);
    return f >= 'A' && f <= 'E' ? extended(4, scan::kF1 + (f - 'A')) : ignored(4);
  }
  std::size_t i = 2;
  while (i < pending.size() && at(pending, i) >= 0x20 && at(pending, i) <= 0x3F) ++i;
  if (i == pending.size()) return unfinished(pending, more_may_follow);
  const unsigned char final_byte = at(pending, i);
  if (final_byte < 0x40 || final_byte > 0x7E) return ignored(i);  // broken: drop up to the stray byte
  const std::string_view params = pending.substr(2, i - 2);
  const std::size_t consumed = i + 1;
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') return ignored(consumed);
  if (final_byte == 'R') {
    // The answer to the ANSI probe (ESC [ row ; column R) goes on as typed bytes, the way a
    // DOS console put it into the keyboard buffer; the probe looks for its ESC.
    if (!is_cursor_report(params)) return ignored(consumed);
    DecodedKey d = ignored(consumed);
    for (std::size_t k = 0; k < consumed; ++k) d.keys.push_back(at(pending, k));
    return d;
  }
  int scan_code = 0;
  if (final_byte == '~') {
    scan_code = tilde_key(params);
  } else if (final_byte == 'Z') {
    scan_code = kShiftTab;
  } else if (final_byte == 'P' || final_byte == 'Q' || final_byte == 'S') {
    scan_code = final_byte == 'S' ? scan::kF1 + 3 : scan::kF1 + (final_byte - 'P');
  } else {
    scan_code = arrow_or_home_end(final_byte);
  }
  return scan_code != 0 ? extended(consumed, scan_code) : ignored(consumed);
}

// "ESC O x": xterm's F1-F4, and cursor keys in application mode.
DecodedKey decode_ss3(std::string_view pending, bool more_may_follow) {
  std::size_t i = 2;
  while (i < pending.size() && ((pending[i] >= '0' && pending[i] <= '9') || pending[i] == ';')) ++i;
  if (i == pending.size()) return unfinished(pending, more_may_follow);
  const unsigned char final_byte = at(pending, i);
  const std::size_t consumed = i + 1;
  if (final_byte >= 'P' && final_byte <= 'S') return extended(consumed, scan::kF1 + (final_byte - 'P'));
  if (final_byte == 'M') return keys(consumed, {13});  // keypad Enter
  const int scan_code = arrow_or_home_end(final_byte);
  return scan_code != 0 ? extended(consumed, scan_code) : ignored(consumed);
}

DecodedKey decode_escape(std::string_view pending, bool more_may_follow) {
  if (pending.size() == 1) return more_may_follow ? need_more() : keys(1, {27});
  if (pending[1] == '[') return decode_csi(pending, more_may_follow);
  if (pending[1] == 'O') return decode_ss3(pending, more_may_follow);
  // Esc followed by anything else (Esc typed twice, or Alt with a key): the Esc on its own;
  // the next byte is decoded afresh.
  return keys(1, {27});
}

DecodedKey decode_utf8(std::string_view pending, bool more_may_follow) {
  const unsigned char lead = at(pending, 0);
  std::size_t length;
  char32_t code_point;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return ignored(1);  // not a lead byte
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == pending.size()) return more_may_follow ? need_more() : ignored(i);
    if ((at(pending, i) & 0xC0) != 0x80) return ignored(i);
    code_point = code_point << 6 | (at(pending, i) & 0x3F);
  }
  // Below 0x80 only an over-long form could get here: never a key.
  const unsigned char byte = code_point >= 0x80 ? unicode_to_cp437(code_point) : 0;
  return byte >= 0x80 ? keys(length, {byte}) : ignored(length);
}

}  // namespace

DecodedKey decode_key(std::string_view pending, bool more_may_follow) {
  if (pending.empty()) return more_may_follow ? need_more() : ignored(0);
  const unsigned char first = at(pending, 0);
  switch (first) {
    case 0x1B: return decode_escape(pending, more_may_follow);
    case 0:  // the DOS form, 0 and a scan code, passes through
      if (pending.size() == 1) return more_may_follow ? need_more() : ignored(1);
      return extended(2, at(pending, 1));
    case 0x7F: return keys(1, {8});
    case '\n': return keys(1, {13});
    default: break;
  }
  if (first < 0x80) return keys(1, {first});
  return decode_utf8(pending, more_may_follow);
}

}  // namespace vellomar
