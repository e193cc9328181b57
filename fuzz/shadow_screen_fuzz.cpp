// The shadow screen under any sequence of writer operations, text with escape sequences, raw
// sections, forgotten screens and flushes at any point: fed into two terminal emulators, the
// stream as drawn and what the shadow sends for it give the same cells (glyph, colours, blink)
// after every flush, and the same cursor wherever the writer knows where the cursor is.
//
// Input: a flags byte (bit 0 UTF-8, bit 1 start from a cleared screen in known colours), then
// operations, each an opcode byte and its arguments.
#include <cstdint>
#include <string>

#include "door/ansi_writer.h"
#include "door/shadow_screen.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/writer_ops.h"
#include "tests/support/terminal.h"

namespace {

bool same_cells(const test_support::Terminal& a, const test_support::Terminal& b) {
  for (int row = 1; row <= door::kScreenRows; ++row) {
    for (int column = 1; column <= door::kScreenColumns; ++column) {
      const test_support::Cell x = a.at(column, row);
      const test_support::Cell y = b.at(column, row);
      if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const uint8_t flags = in.byte();
  const bool utf8 = (flags & 1) != 0;
  const door::Encoding encoding = utf8 ? door::Encoding::Utf8 : door::Encoding::Cp437;
  door::AnsiWriter writer(encoding);
  door::ShadowScreen shadow(encoding);
  test_support::Terminal full;
  test_support::Terminal sent;

  auto flush = [&] {
    std::string& stream = writer.pending();
    std::string out;
    shadow.render(stream, out);
    if (utf8) {
      full.feed_utf8(stream);
      sent.feed_utf8(out);
    } else {
      full.feed(stream);
      sent.feed(out);
    }
    stream.clear();
    FUZZ_CHECK(same_cells(full, sent));
    if (writer.column() && writer.row()) {
      FUZZ_CHECK(full.cursor_column() == sent.cursor_column());
      FUZZ_CHECK(full.cursor_row() == sent.cursor_row());
    }
  };

  if ((flags & 2) != 0) {
    writer.SetAttr(0x07);
    writer.ClearScreen();
    flush();
  }
  while (!in.empty()) {
    const uint8_t code = in.byte() % 14;
    if (code < fuzz::kWriterOps) {
      fuzz::apply_writer_op(code, in, writer, 90);
      continue;
    }
    switch (code) {
      case 9:
      case 10:
        flush();
        break;
      case 11:
        flush();
        shadow.forget();
        break;
      case 12:
        // A sysop's file: flushed before and after, sent as it is.
        flush();
        shadow.set_raw(true);
        writer.WriteText(in.bytes(in.byte() % 64));
        flush();
        shadow.set_raw(false);
        break;
      default:
        writer.WriteText(std::string(static_cast<std::size_t>(in.byte() % 80), 'x'));
        break;
    }
  }
  flush();
  return 0;
}
