#include "door/ansi_writer.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "door/cp437.h"

namespace door {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The mode list of a DEC private mode set or reset (ESC [ ? 7 ; 25 h), or nullopt for any other
// sequence.
std::optional<std::string_view> private_modes(uint8_t final_byte, std::string_view params) {
  if (final_byte != 'h' && final_byte != 'l') return std::nullopt;
  if (params.empty() || params[0] != '?') return std::nullopt;
  return params.substr(1);
}

// Whether every mode of a ';'-separated list passes `test`.
template <class Test>
bool all_modes(std::string_view modes, Test&& test) {
  while (!modes.empty()) {
    const std::size_t end = std::min(modes.find(';'), modes.size());
    if (!test(modes.substr(0, end))) return false;
    modes.remove_prefix(std::min(end + 1, modes.size()));
  }
  return true;
}

// Whether a CSI sequence leaves the cursor where it was: colours, erase in line, and the mode
// switches for line wrap (?7) and cursor visibility (?25). Other modes may move it (origin
// mode homes the cursor, column mode clears the screen).
bool keeps_cursor(uint8_t final_byte, std::string_view params) {
  if (final_byte == 'm' || final_byte == 'K') return true;
  const std::optional<std::string_view> modes = private_modes(final_byte, params);
  return modes && all_modes(*modes, [](std::string_view m) { return m == "7" || m == "25"; });
}

// Whether a CSI sequence may change how the terminal reads cursor positions: origin mode (?6),
// which makes rows count from the top of the scrolling region, and the scrolling region itself
// (the final 'r', which also restores private modes on some terminals).
bool may_move_origin(uint8_t final_byte, std::string_view params) {
  if (final_byte == 'r') return true;
  const std::optional<std::string_view> modes = private_modes(final_byte, params);
  return modes && !all_modes(*modes, [](std::string_view m) { return m != "6"; });
}

}  // namespace

// The door's positions are absolute rows of the whole screen. After text that may have set
// origin mode or a scrolling region, both are put back before the door positions the cursor:
// otherwise every row would land below the region's top and the screen would be drawn wrong.
void AnsiWriter::reset_origin() {
  if (!origin_unsure_) return;
  out_ += "\x1b[r\x1b[?6l";  // whole-screen region, origin mode off; both home the cursor
  origin_unsure_ = false;
  forget();
}

void AnsiWriter::ClearScreen() {
  close_sequence();
  reset_origin();
  flush_colour();  // the screen is cleared to the background in force
  out_ += "\x1b[2J\x1b[H";
  double_width_ = false;  // every line a clear screen erases is single width again
  column_ = 1;
  row_ = 1;
}

void AnsiWriter::GotoXY(int column, int row) {
  column = std::clamp(column, 1, kScreenColumns);
  row = std::clamp(row, 1, kScreenRows);
  close_sequence();
  reset_origin();
  if (column_ == column && row_ == row) return;
  char buf[24];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
  out_ += buf;
  if (column <= last_sure_column()) {
    column_ = column;
    row_ = row;
  } else {
    forget();  // on a double-width line the cursor stopped short of it
  }
}

// Colour changes wait for the next cell drawn (or the next clear): a change that is changed
// again before anything shows it costs no bytes, and two changes in a row go out as one SGR.
void AnsiWriter::SetAttr(uint8_t attr) {
  close_sequence();
  pending_.bright = (attr & 0x08) != 0;
  pending_.fg = kPcToAnsi[attr & 0x07];
  pending_.bg = kPcToAnsi[(attr >> 4) & 0x07];
}

void AnsiWriter::SetForeground(int fg) {
  close_sequence();
  pending_.bright = (fg & 0x08) != 0;
  pending_.fg = kPcToAnsi[fg & 0x07];
}

void AnsiWriter::SetBackground(int bg) {
  close_sequence();
  pending_.bg = kPcToAnsi[bg & 0x07];
}

void AnsiWriter::flush_colour() {
  if (!pending_.bright && !pending_.fg && !pending_.bg) return;
  out_ += sgr_transition(sgr_, pending_.bright, pending_.fg, pending_.bg);
  pending_ = SgrState{};
}

std::optional<uint8_t> AnsiWriter::attr() const {
  SgrState shown = sgr_;
  sgr_transition(shown, pending_.bright, pending_.fg, pending_.bg);
  return shown.attr();
}

void AnsiWriter::WriteText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '|' && esc_ == EscState::Ground && i + 2 < text.size() &&
        hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      SetAttr(static_cast<uint8_t>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
      continue;
    }
    put(static_cast<uint8_t>(text[i]));
  }
}

void AnsiWriter::write_raw(std::string_view text) {
  for (char c : text) put(static_cast<uint8_t>(c));
}

void AnsiWriter::WriteCentered(std::string_view text) {
  // Every byte counts, attribute codes included.
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 1000));
  const int column = std::max(1, (kScreenColumns - length) / 2);
  close_sequence();
  if (row_) {
    GotoXY(column, *row_);
  } else {
    // The row is not known: go to the start of this line, then right.
    out_ += '\r';
    if (column > 1) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\x1b[%dC", column - 1);
      out_ += buf;
    }
    if (column <= last_sure_column()) {
      column_ = column;
    } else {
      column_.reset();
    }
  }
  WriteText(text);
}

void AnsiWriter::cursor_left(int cells) {
  if (cells <= 0) return;
  close_sequence();
  if (cells <= 4) {
    out_.append(static_cast<std::size_t>(cells), '\b');
  } else {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\x1b[%dD", cells);
    out_ += buf;
  }
  if (column_) column_ = std::max(1, *column_ - cells);
}

void AnsiWriter::put(uint8_t byte) {
  flush_colour();  // set only between sequences, so this never lands inside one
  bool in_sequence = false;
  switch (esc_) {
    case EscState::Ground:
      break;
    case EscState::Escape:
      in_sequence = put_in_escape(byte);
      break;
    case EscState::Csi:
      in_sequence = put_in_csi(byte);
      break;
  }
  if (!in_sequence) put_glyph(byte);
}

bool AnsiWriter::put_in_escape(uint8_t byte) {
  if (byte == '[') {
    esc_ = EscState::Csi;
    csi_params_.clear();
    csi_tainted_ = false;
    csi_intermediate_ = false;
    out_ += '[';
    return true;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    // An intermediate (ESC ( 0, ESC # 6): the escape goes on to its final byte.
    out_ += static_cast<char>(byte);
    if (esc_intermediates_.size() < 2) esc_intermediates_ += static_cast<char>(byte);
    unsure();
    return true;
  }
  if (byte >= 0x30 && byte < 0x7F) {
    // The final byte (save or restore the cursor, reset, a character set...): nothing is
    // certain after it. Restoring a cursor saved while origin mode was on turns origin mode
    // back on. ESC # 3, 4 and 6 make the cursor's line double width, with half the columns,
    // and scrolling carries that line anywhere on the screen.
    esc_ = EscState::Ground;
    out_ += static_cast<char>(byte);
    if (esc_intermediates_.empty() && byte == '8' && origin_touched_) origin_unsure_ = true;
    if (esc_intermediates_ == "#" && (byte == '3' || byte == '4' || byte == '6')) {
      double_width_ = true;
    }
    unsure();
    return true;
  }
  if (byte == 0x18 || byte == 0x1A) {
    // CAN and SUB cancel the sequence: what follows is text again.
    esc_ = EscState::Ground;
    unsure();
    return false;
  }
  if (byte < 0x20) {
    // Terminals act on a control inside a sequence and go on with the sequence (or drop it,
    // for some): either way what the screen shows is no longer known. ESC starts it afresh.
    out_ += static_cast<char>(byte);
    if (byte == 27) start_escape();
    unsure();
    return true;
  }
  esc_ = EscState::Ground;
  unsure();
  return false;
}

bool AnsiWriter::put_in_csi(uint8_t byte) {
  if (byte >= 0x40 && byte <= 0x7E) {
    out_ += static_cast<char>(byte);
    end_csi(byte);
    return true;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    csi_intermediate_ = true;
    csi_tainted_ = true;  // not an SGR the door can follow
    out_ += static_cast<char>(byte);
    return true;
  }
  // Digits, ';' and ':' anywhere among the parameters; a private marker (< = > ?) only first.
  // Anything else is a sequence terminals parse differently.
  const bool parameter =
      (byte >= 0x30 && byte <= 0x3B) || (byte >= 0x3C && byte <= 0x3F && csi_params_.empty());
  if (parameter && !csi_intermediate_) {
    if (csi_params_.size() < kMaxCsiParams) {
      csi_params_ += static_cast<char>(byte);
    } else {
      csi_tainted_ = true;  // too long to follow
    }
    out_ += static_cast<char>(byte);
    return true;
  }
  if (byte == 27) {
    start_escape();  // a new sequence cancels this one
    out_ += '\x1b';
    unsure();
    return true;
  }
  if (byte < 0x20) {
    out_ += static_cast<char>(byte);
    csi_tainted_ = true;
    unsure();
    return true;
  }
  // Not part of a sequence (or a parameter after an intermediate): the sequence is broken, and
  // terminals differ on what they make of it.
  esc_ = EscState::Ground;
  unsure();
  return false;
}

void AnsiWriter::start_escape() {
  esc_ = EscState::Escape;
  esc_intermediates_.clear();
}

void AnsiWriter::close_sequence() {
  // A sequence the text left open is cancelled by the ESC of the one about to be sent; what it
  // did to the screen meanwhile is not known.
  if (esc_ == EscState::Ground) return;
  esc_ = EscState::Ground;
  unsure();
}

void AnsiWriter::end_csi(uint8_t final_byte) {
  esc_ = EscState::Ground;
  if (final_byte == 'm') {
    if (csi_tainted_) {
      sgr_ = SgrState{};
    } else {
      apply_sgr(sgr_, csi_params_);
    }
  }
  if (may_move_origin(final_byte, csi_params_)) {
    origin_unsure_ = true;
    origin_touched_ = true;
  }
  if (csi_tainted_ || !keeps_cursor(final_byte, csi_params_)) forget();
}

void AnsiWriter::put_glyph(uint8_t byte) {
  if (is_cp437_control(byte)) {
    out_ += static_cast<char>(byte);
    switch (byte) {
      case 27:
        start_escape();
        break;
      case '\r':
        column_ = 1;
        break;
      case '\n':
        // Some terminals add a CR to a LF; the column only stays certain when it is already 1.
        row_.reset();
        if (column_ != 1) column_.reset();
        break;
      case '\b':
        if (column_ && *column_ > 1) --*column_;
        break;
      case 9:
      case 11:
      case 12:
        forget();
        break;
      default:  // NUL, BEL
        break;
    }
    return;
  }
  if (encoding_ == Encoding::Utf8) {
    append_utf8(out_, kCp437ToUnicode[byte]);
  } else {
    // 255 would start a telnet command on a raw socket; it draws as a blank anyway.
    out_ += byte == 0xFF ? ' ' : static_cast<char>(byte);
  }
  if (column_) {
    // Whether the cursor wraps after the last column differs between terminals.
    if (*column_ >= last_sure_column()) {
      forget();
    } else {
      ++*column_;
    }
  }
}

}  // namespace door
