// The caller's screen as the door believes it is, so that only what changes is sent. The writer
// (AnsiWriter) keeps producing its full stream; ShadowScreen plays that stream onto the screen
// it should give (glyph and colours of every cell, the cursor, the colour in force, line wrap)
// and, at each flush, sends only the cells that differ from what the terminal already shows,
// reached by the cheapest cursor moves and coloured with the fewest ANSI.SYS colour codes.
//
// Only what every ANSI terminal does alike is played: glyphs, CR, LF and BS, cursor positions
// and moves, clearing the screen and the rest of a line, colours (bold, blink, 30-37, 40-47) and
// the line wrap switch. Anything else (a glyph that would wrap past column 80, a scroll, an
// unknown sequence, a sysop's ANSI file) goes out exactly as written, and the screen is then
// taken as unknown until the next clear screen made with known colours: in between the stream
// is the writer's own, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "door/types.h"

namespace door {

class ShadowScreen {
 public:
  // The colours a cell is drawn in: ANSI colour numbers 0-7 and the bold (bright) and blink
  // flags; exactly what the colour codes 0, 1, 5, 30-37 and 40-47 can set.
  struct Pen {
    bool bold = false;
    bool blink = false;
    uint8_t fg = 7;
    uint8_t bg = 0;
    bool operator==(const Pen&) const = default;
  };
  struct Cell {
    char32_t glyph = U' ';  // the CP437 byte, or the code point with UTF-8 output
    Pen pen;
  };
  using Grid = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

  explicit ShadowScreen(Encoding encoding) : encoding_(encoding) {}

  // Turns the writer's bytes since the last call into the bytes to send, appended to `out`.
  void render(std::string_view stream, std::string& out);
  // The caller's screen may be damaged (line noise): the next render sends all of it.
  void forget();
  // While on, bytes go out as they are and are not played (a sysop's ANSI file); the screen is
  // unknown after.
  void set_raw(bool raw) { raw_ = raw; }
  // The stream from now on is in `encoding`; the screen is taken as unknown until the next clear.
  void set_encoding(Encoding encoding);

  // Whether the door currently sends changes only (else the writer's stream goes out as is).
  bool tracking() const { return tracking_; }

  // The same glyph in the same colours.
  static bool look_same(const Cell& a, const Cell& b);

 private:
  struct Cursor {
    int row = 1;
    int column = 1;
    bool certain = false;  // false: unknown (after a clear, which some terminals home)
    bool pending = false;  // a glyph went into column 80 with wrap on; the next one wraps
  };
  // The colour in force, as known from the stream: every part known and nothing else (reverse,
  // underline...) possibly on, or not known at all.
  struct PenState {
    std::optional<bool> bold, blink;
    std::optional<int> fg, bg;
    bool clean = false;
    std::optional<Pen> known() const;
  };
  enum class TokenKind { Glyph, Control, Csi, Escape, Broken };
  struct Token {
    TokenKind kind = TokenKind::Broken;
    std::size_t length = 0;
    char32_t glyph = 0;       // Glyph
    uint8_t control = 0;      // Control
    std::string_view params;  // Csi: between "ESC [" and the final byte
    char final_byte = 0;      // Csi and Escape
    bool well_formed = false;
  };

  // Splits the next token off `bytes`; nullopt when `bytes` ends inside one.
  std::optional<Token> next_token(std::string_view bytes) const;
  bool play(const Token& token);         // false: the token cannot be played
  void track(const Token& token);        // follows the state through bytes sent as they are
  void send_changes(std::string& out);   // the cells that differ, then the cursor and wrap
  void sync_for_raw(std::string& out);   // also the exact colour, before bytes sent as they are
  void stop_tracking(std::string& out);  // syncs, then sends bytes as they are from here

  Encoding encoding_;
  bool tracking_ = false;     // want_ is known: changes only are sent
  bool shown_known_ = false;  // shown_ is what the terminal shows
  bool raw_ = false;
  bool exotic_ = false;  // a sequence that may leave the terminal in a state not followed
  std::string carry_;    // the start of a token the last stream ended inside
  bool carry_sent_ = false;

  Grid want_{};
  Cursor want_cursor_;
  Pen want_pen_;
  bool want_wrap_ = true;

  Grid shown_{};
  std::optional<Pen> shown_pen_;
  std::optional<std::pair<int, int>> shown_cursor_;  // row and column, when known
  bool shown_wrap_ = true;

  PenState raw_pen_;  // while not tracking: the colour the stream leaves in force
};

}  // namespace door
