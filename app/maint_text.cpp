/*
 * Turns CP437 bytes and possibly malformed UTF-8 into text that JSON and HTML can hold. Input is
 * walked byte by byte: syntax characters are escaped, CP437 bytes go through the door's Unicode
 * table, and the rest is copied. The console and date functions hand their work straight to the
 * door and engine helpers.
 */
#include "app/maint_text.h"

#include <cmath>
#include <cstdio>

#include "base/utf8.h"
#include "door/console_text.h"
#include "door/cp437.h"

namespace app {
namespace {

// The first 128 bytes keep their ASCII meaning in these texts; only the high half is CP437.
bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void append_hex_escape(std::string& out, const char* prefix, unsigned char byte) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%s%02x", prefix, static_cast<unsigned>(byte));
  out += buf;
}

}  // namespace

std::string cp437_glyph_utf8(unsigned char byte) {
  std::string out;
  door::append_utf8(out, door::kCp437ToUnicode[byte]);
  return out;
}

std::string json_string(std::string_view cp437) {
  std::string out = "\"";
  for (const char c : cp437) {
    // Plain char may be signed, so without this cast 0x82 could be negative, which would break the
    // range tests and the table index below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (is_control(byte)) {
      append_hex_escape(out, "\\u00", byte);
    } else if (byte >= 0x80) {
      door::append_utf8(out, door::kCp437ToUnicode[byte]);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string json_utf8_string(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += utf8[i++];
    } else if (is_control(byte)) {
      append_hex_escape(out, "\\u00", byte);
      ++i;
    } else if (byte < 0x80) {
      out += utf8[i++];
    } else if (const base::Utf8Decoded c = base::decode_utf8(utf8.substr(i));
               c.status == base::Utf8Status::Char) {
      out.append(utf8.substr(i, c.length));
      i += c.length;
    } else {
      // Each byte that starts no whole character stands for one replacement character.
      out += "\\ufffd";
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string html_text(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control bytes need no case of their own, since the glyph table gives them a visible
        // character.
        out += cp437_glyph_utf8(static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string quoted_name(std::string_view cp437) { return door::quoted_cp437(cp437); }

std::string iso_date(engine::CalendarDate date) { return engine::format_yyyy_mm_dd(date); }

std::string iso_month(engine::CalendarDate date) { return engine::format_yyyy_mm(date); }

}  // namespace app
