// The ANSI writer under any sequence of operations and any text, pipe codes and escape
// sequences included, checked against a real terminal emulator: wherever the writer believes it
// knows the cursor position or the colour in force (and so leaves out a move or a colour
// change), the terminal agrees. In CP437 mode no 0xFF byte leaves it (on a raw telnet socket it
// would start a command); in UTF-8 mode the output is valid UTF-8.
//
// Input: a flags byte (bit 0 UTF-8), then operations, each an opcode byte and its arguments.
#include <cstdint>
#include <string>

#include "door/ansi_writer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/writer_ops.h"
#include "tests/support/terminal.h"

namespace {

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<uint8_t>(s[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
    if ((lead >> 3) == 30) length = 4;
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Whether the output so far ends inside an escape sequence: ESC, or ESC [ with only parameter
// and intermediate bytes after it. A cell drawn now would become part of that sequence.
class OpenSequence {
 public:
  void Follow(std::string_view bytes) {
    for (char c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte == 27) {
        state_ = 1;
      } else if (state_ == 1) {
        state_ = byte == '[' ? 2 : 0;
      } else if (state_ == 2 && !(byte >= 0x20 && byte <= 0x3F)) {
        state_ = 0;
      }
    }
  }
  bool open() const { return state_ != 0; }

 private:
  int state_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const bool utf8 = (in.byte() & 1) != 0;
  door::AnsiWriter writer(utf8 ? door::Encoding::Utf8 : door::Encoding::Cp437);
  test_support::Terminal terminal;
  OpenSequence sequence;

  auto send = [&] {
    std::string& out = writer.pending();
    sequence.Follow(out);
    if (utf8) {
      FUZZ_CHECK(valid_utf8(out));
      terminal.feed_utf8(out);
    } else {
      FUZZ_CHECK(out.find('\xFF') == std::string::npos);
      terminal.feed(out);
    }
    out.clear();
  };

  while (!in.empty()) {
    const uint8_t code = in.byte() % 10;
    if (code < fuzz::kWriterOps) {
      fuzz::apply_writer_op(code, in, writer, 48);
    } else {
      // Text that starts a sequence and stops short, as a cut-off ANSI file would.
      writer.WriteText("\x1b[");
    }
    send();

    const auto column = writer.column();
    const auto row = writer.row();
    if (column) FUZZ_CHECK(*column >= 1 && *column <= door::kScreenColumns);
    if (row) FUZZ_CHECK(*row >= 1 && *row <= door::kScreenRows);
    if (column && row) {
      FUZZ_CHECK(terminal.cursor_column() == *column);
      FUZZ_CHECK(terminal.cursor_row() == *row);
    }
    // Where the colour is known and a cell can be drawn without wrapping, draw one and see it
    // come out in that colour.
    const auto attr = writer.attr();
    if (attr && column && row && *column < door::kScreenColumns && !sequence.open()) {
      // Text may have switched the terminal to reverse-screen mode (DECSCNM), which inverts
      // every cell whatever the colour in force, or to the line-drawing character set (ESC ( 0
      // and its kin for G1 to G3), which draws "x" as a line. Both are switched back on the
      // terminal alone, which moves nothing and changes no colour.
      terminal.feed("\x1b[?5l\x1b(B\x1b)B\x1b*B\x1b+B");
      writer.write_raw("x");
      send();
      const test_support::Cell cell = terminal.at(*column, *row);
      FUZZ_CHECK(cell.ch == U'x');
      FUZZ_CHECK(cell.attr() == (*attr & 0x7F));
    }
  }
  return 0;
}
