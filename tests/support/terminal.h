// A real terminal emulator (libvterm, 80x25) fed the bytes the door sends, read back cell by
// cell. It behaves like a CP437 BBS terminal: bytes 0x80-0xFE and the glyph bytes below 0x20
// (1-6, 14-26, 28-31) show their CP437 glyphs; NUL, BEL, BS, TAB, LF, VT, FF, CR and ESC stay
// controls. Feed UTF-8 output (the door's --utf8 or local mode) with feed_utf8 instead. In CP437
// mode every byte takes a cell, so cursor position reports count bytes as such a terminal does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace test_support {

struct Cell {
  char32_t ch = U' ';  // the glyph shown (Unicode code point)
  int fg = 7;          // PC colour 0-15 (bold/bright folded in)
  int bg = 0;          // PC colour 0-7
  bool blink = false;
  uint8_t attr() const { return static_cast<uint8_t>((bg << 4) | fg); }
};

class Terminal {
 public:
  Terminal(int columns = 80, int rows = 25);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void feed(std::string_view cp437_bytes);
  void feed_utf8(std::string_view utf8_bytes);

  // Columns and rows from 1, as the door counts them.
  Cell at(int column, int row) const;
  // `length` cells from (column, row) as UTF-8 text (blanks included).
  std::string text(int column, int row, int length) const;
  std::string row(int row) const;  // the whole row as UTF-8, trailing blanks kept
  int cursor_column() const;       // from 1
  int cursor_row() const;          // from 1
  // What the terminal answered to requests in the bytes fed so far (a cursor position report
  // for ESC [ 6 n, for instance), taken out so the next call gives only newer answers. A test
  // that plays a terminal which answers sends these back to the door.
  std::string take_answers();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The Unicode code point a CP437 byte shows as (box drawing, suit signs 3 to 6, blocks...).
char32_t cp437_glyph(uint8_t byte);
// UTF-8 of a sequence of CP437 bytes shown as glyphs, for comparing with Terminal::text.
std::string cp437_to_utf8(std::string_view cp437);

}  // namespace test_support
