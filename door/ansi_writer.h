// The bytes of caller output: cursor moves, colours, text in CP437 or UTF-8. It remembers what
// the terminal shows (attribute, cursor position) so that nothing already in force is sent
// again, and follows the escape sequences written through text so that memory stays true.
// Pure: it only appends to its pending buffer, which Door sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/sgr.h"

namespace door {

class AnsiWriter {
 public:
  explicit AnsiWriter(Encoding encoding) : encoding_(encoding) {}
  // Text written from now on goes out in this encoding (once the caller's terminal is known).
  void set_encoding(Encoding encoding) { encoding_ = encoding; }
  Encoding encoding() const { return encoding_; }

  void ClearScreen();
  void GotoXY(int column, int row);  // clamped to the screen
  void SetAttr(uint8_t attr);
  void SetForeground(int fg);
  void SetBackground(int bg);
  // Text with "|" + two hex digits as attribute codes; escape sequences pass through.
  void WriteText(std::string_view text);
  // Text as it is: no attribute codes (echoed keys, names in messages, line ends).
  void write_raw(std::string_view text);
  void WriteCentered(std::string_view text);
  void cursor_left(int cells);

  std::string& pending() { return out_; }
  // The attribute the next cell drawn will have, when it is known.
  std::optional<uint8_t> attr() const;
  std::optional<int> column() const { return column_; }
  std::optional<int> row() const { return row_; }

 private:
  enum class EscState { Ground, Escape, Csi };
  static constexpr std::size_t kMaxCsiParams = 64;

  // One byte of caller text, by the state of the escape sequence it may be part of. The
  // handlers of the sequence states give false when the byte ends the sequence and is to be
  // drawn as text.
  void put(uint8_t byte);
  bool put_in_escape(uint8_t byte);
  bool put_in_csi(uint8_t byte);
  void put_glyph(uint8_t byte);  // outside a sequence (ESC starts one)
  void start_escape();           // after an ESC
  void end_csi(uint8_t final_byte);
  void close_sequence();
  void flush_colour();  // sends the colour change asked for since the last cell drawn
  void reset_origin();  // puts back whole-screen addressing when text may have changed it
  // The last column the cursor is sure to reach: while text may have made a line double width,
  // that line has half the columns and the cursor stops at its last one.
  int last_sure_column() const { return double_width_ ? kScreenColumns / 2 : kScreenColumns; }
  void forget() {
    column_.reset();
    row_.reset();
  }
  void unsure() {
    forget();
    sgr_ = SgrState{};
  }

  Encoding encoding_;
  std::string out_;
  SgrState sgr_;
  SgrState pending_;  // the parts SetAttr and friends asked for, not sent yet
  std::optional<int> column_;
  std::optional<int> row_;
  EscState esc_ = EscState::Ground;
  std::string esc_intermediates_;  // of the escape being followed (ESC ( 0, ESC # 6), cut short
  std::string csi_params_;
  bool csi_tainted_ = false;  // an SGR that ends this sequence cannot be followed
  bool csi_intermediate_ = false;
  bool origin_unsure_ = false;   // text may have set origin mode or a scrolling region
  bool origin_touched_ = false;  // text has done so at least once (a saved cursor may restore it)
  bool double_width_ = false;    // text may have made a line double width since the last clear
};

}  // namespace door
