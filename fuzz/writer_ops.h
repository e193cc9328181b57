// The writer operations the output fuzz targets share: one opcode and its arguments taken off
// the input and applied to an ANSI writer. Each target keeps its own opcodes above these for what
// only it does (flushes, raw sections, cut-off sequences).
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/ansi_writer.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// Opcodes 0 to kWriterOps - 1 are the writer's own operations.
inline constexpr uint8_t kWriterOps = 9;

// Applies writer operation `op` (below kWriterOps) with its arguments read from `in`. Raw
// sections take up to `raw_max - 1` bytes, a length each target's seeds were made for.
inline void apply_writer_op(uint8_t op, ByteReader& in, door::AnsiWriter& writer,
                            std::size_t raw_max) {
  switch (op) {
    case 0:
      writer.WriteText(in.bytes(in.byte() % 48));
      break;
    case 1:
      writer.write_raw(in.bytes(in.byte() % raw_max));
      break;
    case 2: {
      const int column = in.byte() % 90 - 5;
      const int row = in.byte() % 32 - 3;
      writer.GotoXY(column, row);
      break;
    }
    case 3:
      writer.SetAttr(in.byte());
      break;
    case 4:
      writer.SetForeground(in.byte() % 16);
      break;
    case 5:
      writer.SetBackground(in.byte() % 8);
      break;
    case 6:
      writer.WriteCentered(in.bytes(in.byte() % 90));
      break;
    case 7:
      writer.cursor_left(in.byte() % 100 - 10);
      break;
    default:
      writer.ClearScreen();
      break;
  }
}

}  // namespace fuzz
