// Turns what a Terminal shows into an ANSI file: CP437 bytes with SGR colours, as ANSI viewers
// and ansilove read them. The screenshots in docs/ are rendered from these dumps.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/terminal.h"

namespace test_support {

// The CP437 byte that draws `glyph`, or '?' when no byte does or the only one is a byte that
// viewers act on instead of drawing: the terminal controls, and 0x1A, which ends the text of an
// ANSI file (a SAUCE record may follow it).
uint8_t cp437_byte(char32_t glyph);

// Whether two cells look the same: the same glyph in the same colours, where a blank on black
// shows nothing of its foreground.
bool looks_alike(const Cell& a, const Cell& b);

// The screen's `columns` x `rows` cells as an ANSI file. It starts with a reset to grey on black
// and sends SGR only where the shown colour changes (a bright foreground as 1;3x; a blank on
// black keeps whatever foreground is set). Each row loses its trailing blanks on black but keeps
// at least one cell, and ends with CR LF, except a row that reaches its last column: that one
// wraps by itself (ansilove wraps at once, a terminal on the next byte, which is why no row is
// left empty), and a CR LF as well would leave a blank row in ansilove. The last row has no
// CR LF, so a terminal does not scroll, and its one cell makes ansilove count it.
std::string dump_ansi(const Terminal& screen, int columns = 80, int rows = 25);

}  // namespace test_support
