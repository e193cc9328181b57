// Text for maintenance output: player names are CP437 bytes that came from callers, so they are
// turned into UTF-8 and escaped before they reach a sysop's terminal, a JSON document or a web
// page. Dates come out in ISO 8601 form, which sorts and parses everywhere.
#pragma once

#include <string>
#include <string_view>

#include "engine/calendar_date.h"
#include "records/record_checks.h"

namespace app {

// A CP437 byte as UTF-8: its glyph for 0x80-0xFF and the glyph bytes below 0x20, plain ASCII
// for the rest. NUL shows as a blank.
std::string cp437_glyph_utf8(unsigned char byte);

// A JSON string literal, quotes included: '"' and '\' escaped, control bytes (below 0x20 and
// 0x7F) as \u00XX, CP437 high bytes as their Unicode characters, so the result is valid UTF-8.
std::string json_string(std::string_view cp437);

// A JSON string literal of text that should be UTF-8 (a file path): '"', '\' and control bytes
// escaped as above, well-formed UTF-8 kept, and each byte that is not as \ufffd, so the
// document stays valid whatever the bytes.
std::string json_utf8_string(std::string_view utf8);

// Text for an HTML element or attribute: every byte through its CP437 glyph (so control bytes
// become visible signs, never raw controls), then & < > " ' as character references.
std::string html_text(std::string_view cp437);

// A name for a console line, in double quotes: CP437 high bytes as UTF-8, and any control byte,
// quote or backslash as \xNN, so a name can neither move the cursor nor fake a line break.
std::string quoted_name(std::string_view cp437);

// "2025-09-13"; "2025-09"; empty when the value is no calendar date (NaN, out of range).
std::string iso_date(engine::CalendarDate date);
std::string iso_month(engine::CalendarDate date);
// The ISO date when the value is one, else the number itself ("nan", "1e+300").
using records::date_text;

}  // namespace app
