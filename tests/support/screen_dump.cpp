/*
 * Walks the screen row by row, turning each glyph back into a byte and sending colours when those
 * last sent no longer fit. Dump and comparison share one blank test, so a foreground the dump
 * drops is one the comparison ignores.
 */
#include "tests/support/screen_dump.h"

#include "door/cp437.h"

namespace test_support {
namespace {

// SGR numbers count colours in ANSI order (red is 1); PC attributes have blue as 1.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kEndOfText = 0x1A;

bool is_blank(const Cell& cell) { return cell.ch == U' ' && cell.bg == 0; }

std::string sgr(int fg, int bg) {
  // The leading 0 clears an earlier bold: colour 12 on 1 gives 0;1;31;44, and 4 on 1 after it
  // gives 0;31;44.
  std::string out = "\x1b[0;";
  if (fg >= 8) out += "1;";
  out += "3" + std::to_string(kPcToAnsi[fg & 7]) + ";4" + std::to_string(kPcToAnsi[bg & 7]) + "m";
  return out;
}

}  // namespace

bool looks_alike(const Cell& a, const Cell& b) {
  if (is_blank(a) || is_blank(b)) return is_blank(a) && is_blank(b);
  return a.ch == b.ch && a.attr() == b.attr();
}

uint8_t cp437_byte(char32_t glyph) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (door::kCp437ToUnicode[b] == glyph && !door::is_cp437_control(byte) && byte != kEndOfText)
      return byte;
  }
  return '?';
}

std::string dump_ansi(const Terminal& screen, int columns, int rows) {
  std::string out = "\x1b[0m";
  int fg = 7;
  int bg = 0;
  for (int row = 1; row <= rows; ++row) {
    int used = columns;
    while (used > 1 && is_blank(screen.at(used, row))) --used;
    for (int column = 1; column <= used; ++column) {
      const Cell cell = screen.at(column, row);
      // fg and bg hold the colours last sent, not the previous cell's, so a skipped blank cannot
      // hide a later change.
      if (cell.bg != bg || (cell.fg != fg && !is_blank(cell))) {
        fg = cell.fg;
        bg = cell.bg;
        out += sgr(fg, bg);
      }
      out += static_cast<char>(cp437_byte(cell.ch));
    }
    if (row < rows && used < columns) out += "\r\n";
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace test_support
