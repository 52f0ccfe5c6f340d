#pragma once
// What a terminal is given for text: record texts, file names and file contents are shown,
// never obeyed. Pure, so that the tables can be tested without a terminal.
#include <string>
#include <string_view>

namespace vellomar {

enum class TerminalCharset {
  kBytes,  // a pipe or file: the bytes as they are
  kUtf8,   // a terminal in a UTF-8 locale: code page 437 glyphs as Unicode characters
  kAscii,  // any other terminal: ASCII only
};

// Text for the terminal. Line feed, carriage return, tab, backspace and bell stay what they
// are, as our own texts lay out lines with them; every other control byte (0-31, 127, so
// ESC above all) becomes its code page 437 glyph (UTF-8) or "?" (ASCII). Bytes above 127
// become their Unicode characters (UTF-8), or on an ASCII terminal "+", "-" and "|" for the
// frame characters and "?" for the rest.
std::string terminal_text(std::string_view bytes, TerminalCharset charset);

// Appends one character as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace vellomar
