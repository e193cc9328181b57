// Small drawing steps every tournament page repeats: a text at a place in a colour, and the
// closing "Press any key" prompt.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door.h"
#include "screens/box_chars.h"
#include "screens/palette.h"

namespace screens {

inline void write_at(door::Door& door, int column, int row, uint8_t attr, std::string_view text) {
  door.GotoXY(column, row);
  door.SetAttr(attr);
  door.WriteText(text);
}

// "Press any key to continue..." in yellow at (column, row), then one key of any kind.
inline void press_any_key(door::Door& door, int column, int row) {
  write_at(door, column, row, palette::kYellow, "Press any key to continue...");
  door.ReadKey();
}

}  // namespace screens
