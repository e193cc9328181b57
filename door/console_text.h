// Outside text (a drop file's fields, the command line's arguments) quoted in a message for the
// sysop's console or the board's log. Bytes a terminal could act on are written as \xNN, so an
// escape sequence planted in a drop file shows as text instead of reaching the console.
#pragma once

#include <string>
#include <string_view>

#include "door/cp437.h"

namespace door {

// Printable ASCII stays as it is; every other byte (controls, DEL, and 0x80-0xFF, which an 8-bit
// console may take as C1 controls) becomes \xNN with two lower-case hexadecimal digits.
inline std::string console_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// console_text between double quotes.
inline std::string quoted_for_console(std::string_view text) {
  return "\"" + console_text(text) + "\"";
}

// A caller's CP437 text (a name) for a sysop's terminal or log, appended to out: letters of the
// high half as their glyphs in UTF-8, printable ASCII as it is, and every control byte (C0, DEL),
// '"' and '\\' as \xNN, so the text can neither move a cursor nor fake a line or a quote of its
// own.
inline void append_cp437_escaped(std::string& out, std::string_view cp437) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else if (byte >= 0x80) {
      append_utf8(out, kCp437ToUnicode[byte]);
    } else {
      out += c;
    }
  }
}

// append_cp437_escaped between double quotes.
inline std::string quoted_cp437(std::string_view cp437) {
  std::string out = "\"";
  append_cp437_escaped(out, cp437);
  out += '"';
  return out;
}

}  // namespace door
