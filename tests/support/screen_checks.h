// Checks of what the emulated terminal shows, for the screen tests: a run of cells against CP437
// text and a colour, and lists of such runs or of single cells' colours, each failure naming
// the cell.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "tests/support/terminal.h"

namespace test_support {

// Checks that the cells from (column, row) show the CP437 text, one byte per cell, and when
// attr >= 0 that every one of them has that attribute (background << 4 | foreground).
inline ::testing::AssertionResult cells_are(const Terminal& screen, int column, int row,
                                            std::string_view cp437, int attr = -1) {
  const std::string expected = cp437_to_utf8(cp437);
  const std::string shown = screen.text(column, row, static_cast<int>(cp437.size()));
  if (shown != expected) {
    return ::testing::AssertionFailure() << "at (" << column << ", " << row << ") shows \"" << shown
                                         << "\", expected \"" << expected << "\"";
  }
  if (attr >= 0) {
    for (int i = 0; i < static_cast<int>(cp437.size()); ++i) {
      const int got = screen.at(column + i, row).attr();
      if (got != attr) {
        return ::testing::AssertionFailure()
               << "cell (" << column + i << ", " << row << ") has attribute 0x" << std::hex << got
               << ", expected 0x" << attr;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct TextAt {
  int column, row;
  std::string_view cp437;
  int attr;  // -1: any colour
};

// cells_are for each run of the list.
inline void expect_cells(const Terminal& screen, std::span<const TextAt> runs) {
  for (const TextAt& r : runs) EXPECT_TRUE(cells_are(screen, r.column, r.row, r.cp437, r.attr));
}

struct AttrAt {
  int column, row, attr;
};

// Checks the colour of each listed cell; a failure names the cell.
inline void expect_attrs(const Terminal& screen, std::span<const AttrAt> cells) {
  for (const AttrAt& c : cells) {
    SCOPED_TRACE(::testing::Message() << c.column << "," << c.row);
    EXPECT_EQ(screen.at(c.column, c.row).attr(), c.attr);
  }
}

}  // namespace test_support
