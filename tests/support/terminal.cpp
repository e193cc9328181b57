// libvterm behind the Terminal fixture. libvterm speaks UTF-8, so CP437 bytes are turned into
// the code points a BBS terminal would draw before they go in; escape sequences go in untouched.
#include "tests/support/terminal.h"

#include <vterm.h>

#include <stdexcept>

#include "door/cp437.h"

namespace test_support {
namespace {

// ANSI colour numbers (black red green yellow blue magenta cyan white) as PC colour numbers
// (black blue green cyan red magenta brown lightgrey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class FeedState { Ground, Escape, Csi };

// Answers past this many bytes are dropped: a test that never takes them keeps no pile.
constexpr std::size_t kMaxAnswers = 4096;

void collect_answer(const char* bytes, size_t size, void* user) {
  auto* answers = static_cast<std::string*>(user);
  if (answers->size() + size <= kMaxAnswers) answers->append(bytes, size);
}

}  // namespace

struct Terminal::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  int columns = 80;
  int rows = 25;
  FeedState feed_state = FeedState::Ground;
  bool escape_intermediate = false;  // the escape being fed has an intermediate byte
  std::string answers;

  // libvterm 0.1.4 writes past its argument array on a CSI with more than 16 arguments, so
  // the arguments past that many are left out, as a terminal ignores what it has no room for.
  static constexpr int kMaxCsiArgs = 16;
  int csi_args = 1;

  // Passes bytes to libvterm; with `cp437`, text bytes become the code points a CP437 terminal
  // draws, while escape sequences always go in untouched.
  void filter(std::string_view bytes, bool cp437) {
    std::string out;
    out.reserve(bytes.size() * 2);
    auto glyph = [&](char c) {
      const auto byte = static_cast<uint8_t>(c);
      if (!cp437 || door::is_cp437_control(byte)) {
        out += c;
      } else {
        door::append_utf8(out, door::kCp437ToUnicode[byte]);
      }
    };
    for (char c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      switch (feed_state) {
        case FeedState::Ground:
          if (byte == 27) feed_state = FeedState::Escape;
          glyph(c);
          break;
        case FeedState::Escape:
          if (byte == '[') {
            feed_state = FeedState::Csi;
            csi_args = 1;
            escape_intermediate = false;
            out += c;
          } else if (byte >= 0x20 && byte <= 0x2F) {
            escape_intermediate = true;
            out += c;  // an intermediate: the escape goes on (ESC ( 0 and the like)
          } else if (byte >= 0x30 && byte < 0x7F) {
            feed_state = FeedState::Ground;  // the final byte, as in ESC 7
            // The single shifts ESC N and ESC O mean nothing to a CP437 or UTF-8 terminal, but
            // libvterm applies them to the next character, splitting its UTF-8 bytes into
            // several cells; CAN cancels them instead.
            const bool single_shift = !escape_intermediate && (byte == 'N' || byte == 'O');
            out += single_shift ? '\x18' : c;
            escape_intermediate = false;
          } else if (byte < 0x20 && byte != 0x18 && byte != 0x1A && byte != 27) {
            out += c;  // a control acts and the escape goes on
          } else if (byte == 27 || byte == 0x18 || byte == 0x1A) {
            // ESC starts a new escape; CAN and SUB cancel it.
            feed_state = byte == 27 ? FeedState::Escape : FeedState::Ground;
            escape_intermediate = false;
            out += c;
          } else {
            // Anything else (DEL, a byte above 127) is text again; libvterm would read the
            // UTF-8 of its glyph as part of the escape, so the escape is cancelled first.
            feed_state = FeedState::Ground;
            escape_intermediate = false;
            out += '\x18';
            glyph(c);
          }
          break;
        case FeedState::Csi:
          if (byte == 'b') {
            // libvterm 0.1.4 loops for ever on REP (repeat the last character) when nothing
            // has been drawn yet. The door never sends it; CAN cancels the sequence instead.
            feed_state = FeedState::Ground;
            out += '\x18';
          } else if (byte >= 0x40 && byte <= 0x7E) {
            feed_state = FeedState::Ground;
            out += c;
          } else if (byte == 27) {
            feed_state = FeedState::Escape;
            out += c;
          } else if (byte == 0x18 || byte == 0x1A) {
            feed_state = FeedState::Ground;  // CAN and SUB cancel the sequence
            out += c;
          } else if (byte == ';' || byte == ':') {
            if (++csi_args <= kMaxCsiArgs) out += c;
          } else if (byte < 0x40) {
            // Parameters, intermediates, and controls a terminal acts on mid-sequence.
            if (csi_args <= kMaxCsiArgs || byte < 0x20) out += c;
          } else {
            feed_state = FeedState::Ground;
            glyph(c);
          }
          break;
      }
    }
    vterm_input_write(vt, out.data(), out.size());
  }

  VTermScreenCell cell_at(int column, int row) const {
    VTermScreenCell cell{};
    if (column < 1 || column > columns || row < 1 || row > rows) {
      throw std::out_of_range("Terminal cell outside the screen");
    }
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
};

Terminal::Terminal(int columns, int rows) : impl_(std::make_unique<Impl>()) {
  impl_->columns = columns;
  impl_->rows = rows;
  impl_->vt = vterm_new(rows, columns);
  vterm_set_utf8(impl_->vt, 1);
  // Answers to status requests are collected here rather than left in libvterm's buffer.
  vterm_output_set_callback(impl_->vt, collect_answer, &impl_->answers);
  impl_->state = vterm_obtain_state(impl_->vt);
  // Brightness is read back from the bold flag in at(), so the index must stay 0-7.
  vterm_state_set_bold_highbright(impl_->state, 0);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);
}

Terminal::~Terminal() { vterm_free(impl_->vt); }

void Terminal::feed(std::string_view cp437_bytes) { impl_->filter(cp437_bytes, true); }

void Terminal::feed_utf8(std::string_view utf8_bytes) { impl_->filter(utf8_bytes, false); }

Cell Terminal::at(int column, int row) const {
  const VTermScreenCell vc = impl_->cell_at(column, row);
  Cell cell;
  cell.ch = vc.chars[0] == 0 ? U' ' : static_cast<char32_t>(vc.chars[0]);

  int fg = 7;
  if (!VTERM_COLOR_IS_DEFAULT_FG(&vc.fg) && VTERM_COLOR_IS_INDEXED(&vc.fg)) {
    const int idx = vc.fg.indexed.idx;
    fg = idx < 8 ? kAnsiToPc[idx] : idx < 16 ? kAnsiToPc[idx - 8] + 8 : 7;
  }
  if (vc.attrs.bold && fg < 8) fg += 8;
  int bg = 0;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&vc.bg) && VTERM_COLOR_IS_INDEXED(&vc.bg)) {
    bg = kAnsiToPc[vc.bg.indexed.idx & 7];
  }
  if (vc.attrs.reverse) {
    const int shown_bg = fg & 7;
    fg = bg;
    bg = shown_bg;
  }
  cell.fg = fg;
  cell.bg = bg;
  cell.blink = vc.attrs.blink != 0;
  return cell;
}

std::string Terminal::text(int column, int row, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) door::append_utf8(out, at(column + i, row).ch);
  return out;
}

std::string Terminal::row(int row) const { return text(1, row, impl_->columns); }

int Terminal::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

int Terminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

std::string Terminal::take_answers() {
  std::string taken;
  taken.swap(impl_->answers);
  return taken;
}

char32_t cp437_glyph(uint8_t byte) { return door::kCp437ToUnicode[byte]; }

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) door::append_utf8(out, door::kCp437ToUnicode[static_cast<uint8_t>(c)]);
  return out;
}

}  // namespace test_support
