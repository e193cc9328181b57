// Outside text (a drop file's fields, the command line's arguments) quoted in a message for the
// sysop's console or the board's log. Bytes a terminal could act on are written as \xNN, so an
// escape sequence planted in a drop file shows as text instead of reaching the console.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace door
