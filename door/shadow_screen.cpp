// ShadowScreen: plays the writer's stream onto the screen it should give and sends the
// difference. The encoder works row by row, left to right, and for each changed cell picks the
// cheapest way there (a position, a move, CR and LF, or writing again the few unchanged cells in
// between), the cheapest colour change (with a reset when that is shorter), and erases the rest
// of a line when that beats writing its blanks. A clear screen is sent instead when it makes the
// whole change shorter, or when the terminal's screen is not known.
#include "door/shadow_screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/utf8.h"
#include "door/cp437.h"
#include "door/sgr.h"

namespace door {
namespace {

using Pen = ShadowScreen::Pen;
using Cell = ShadowScreen::Cell;
using Grid = ShadowScreen::Grid;

// A token longer than this is not one the door wrote itself; it is sent as it is.
constexpr std::size_t kMaxToken = 256;

// An erased cell keeps the whole pen in force, as libvterm does (on a real terminal only the
// background shows).
Cell blank_cell(const Pen& pen) { return Cell{U' ', pen}; }

// The numeric parameters of a CSI sequence ("" and empty parts read as 0); nullopt when the
// parameters are not plain numbers.
std::optional<std::vector<int>> numbers(std::string_view params) {
  std::vector<int> out;
  const bool plain = for_each_csi_number(params, [&out](int n) {
    out.push_back(n);
    return true;
  });
  if (!plain) return std::nullopt;
  return out;
}

// Applies an SGR's parameters to a known pen; false when one of them is not a colour code the
// shadow follows (the pen is then left as it was).
bool apply_sgr(Pen& pen, std::string_view params) {
  Pen next = pen;
  const bool followed = for_each_csi_number(params, [&next](int n) {
    if (n == 0) {
      next = Pen{};
    } else if (n == 1) {
      next.bold = true;
    } else if (n == 22) {
      next.bold = false;
    } else if (n == 5) {
      next.blink = true;
    } else if (n == 25) {
      next.blink = false;
    } else if (const std::optional<SgrColour> c = sgr_colour(n)) {
      (c->background ? next.bg : next.fg) = static_cast<uint8_t>(c->colour);
    } else if (n == 24 || n == 27 || n == 28 || n == 29) {
      // Underline, reverse, hidden and strike off: none of them is ever on in a known pen.
    } else {
      return false;
    }
    return true;
  });
  if (!followed) return false;
  pen = next;
  return true;
}

// The cheapest SGR (ANSI.SYS codes only: 0, 1, 5, 30-37, 40-47) from `from` (unknown when
// nullopt) to `want`, and `from` becomes `want`.
std::string sgr_to(std::optional<Pen>& from, const Pen& want) {
  auto join = [](const std::vector<int>& params) {
    if (params.empty()) return std::string();
    std::string s = "\x1b[";
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i > 0) s += ';';
      s += std::to_string(params[i]);
    }
    return s + "m";
  };
  // From a reset: the default pen, then what differs from it.
  std::vector<int> params{0};
  if (want.bold) params.push_back(1);
  if (want.blink) params.push_back(5);
  if (want.fg != 7) params.push_back(30 + want.fg);
  if (want.bg != 0) params.push_back(40 + want.bg);
  std::string best = join(params);
  // Step by step, where nothing has to be switched off (ANSI.SYS has no code for that).
  if (from && (!from->bold || want.bold) && (!from->blink || want.blink)) {
    params.clear();
    if (want.bold && !from->bold) params.push_back(1);
    if (want.blink && !from->blink) params.push_back(5);
    if (want.fg != from->fg) params.push_back(30 + want.fg);
    if (want.bg != from->bg) params.push_back(40 + want.bg);
    std::string step = join(params);
    if (step.size() <= best.size()) best = std::move(step);
  }
  from = want;
  return best;
}

// Writes the cells of `want` into a terminal believed to show `shown`, keeping `shown`, the
// pen and the cursor up to date.
class Encoder {
 public:
  Encoder(Encoding encoding, Grid& shown, std::optional<Pen> pen, bool wrap,
          std::optional<std::pair<int, int>> cursor)
      : encoding_(encoding), shown_(shown), pen_(pen), wrap_(wrap), cursor_(cursor) {}

  std::string out;

  std::optional<Pen> pen() const { return pen_; }
  bool wrap() const { return wrap_; }
  std::optional<std::pair<int, int>> cursor() const { return cursor_; }

  // Clears to blanks in `pen`.
  void clear(const Pen& pen) {
    out += sgr_to(pen_, pen);
    out += "\x1b[2J";
    for (auto& row : shown_) row.fill(blank_cell(*pen_));
    cursor_.reset();  // homed by some terminals, left in place by others
    last_col80_row_ = 0;
  }

  // Sends every cell of `want` that does not look like what is shown.
  void cells(const Grid& want) {
    for (int r = 1; r <= kScreenRows; ++r) {
      const auto& wrow = want[static_cast<std::size_t>(r - 1)];
      for (int c = 1; c <= kScreenColumns; ++c) {
        if (ShadowScreen::look_same(shown_at(r, c), wrow[static_cast<std::size_t>(c - 1)])) {
          continue;
        }
        if (erase_beats(want, r, c)) {
          move_to(want, r, c);
          out += sgr_to(pen_, wrow[static_cast<std::size_t>(c - 1)].pen);
          out += "\x1b[K";
          for (int x = c; x <= kScreenColumns; ++x) shown_at(r, x) = blank_cell(*pen_);
          last_col80_row_ = 0;
          break;
        }
        move_to(want, r, c);
        write(want, r, c);
      }
    }
  }

  void set_wrap(bool on) {
    if (wrap_ == on) return;
    out += on ? "\x1b[?7h" : "\x1b[?7l";
    wrap_ = on;
  }

  // Leaves the cursor at (row, column); with `pending`, as a terminal leaves it after a glyph
  // written into column 80 with wrap on.
  void place(const Grid& want, int row, int column, bool pending) {
    if (pending) {
      if (last_col80_row_ == row) return;
      move_to(want, row, kScreenColumns);
      write(want, row, kScreenColumns, true);
      return;
    }
    move_to(want, row, column);
  }

  void set_pen(const Pen& pen) { out += sgr_to(pen_, pen); }

 private:
  Cell& shown_at(int r, int c) {
    return shown_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }
  static const Cell& at(const Grid& g, int r, int c) {
    return g[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }

  void append_glyph(std::string& s, char32_t glyph) const {
    if (encoding_ == Encoding::Utf8) {
      append_utf8(s, glyph);
    } else {
      s += static_cast<char>(glyph);
    }
  }

  // Whether erasing from (r, c) to the end of the row is cheaper than writing its changes: the
  // rest of the row is to be blank in one background.
  bool erase_beats(const Grid& want, int r, int c) const {
    const Cell blank = at(want, r, c);
    if (blank.glyph != U' ') return false;
    int changed = 0, runs = 0;
    bool in_run = false;
    for (int x = c; x <= kScreenColumns; ++x) {
      const Cell& w = at(want, r, x);
      if (!ShadowScreen::look_same(w, blank)) return false;
      const bool differs = !ShadowScreen::look_same(
          shown_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(x - 1)], w);
      if (differs) ++changed;
      if (differs && !in_run) ++runs;
      in_run = differs;
    }
    return 3 < changed + (runs - 1) * 3;
  }

  void write(const Grid& want, int r, int c, bool keep_wrap = false) {
    const Cell& w = at(want, r, c);
    out += sgr_to(pen_, w.pen);
    // The last cell of the screen is written with wrap off, so no terminal scrolls for it.
    const bool last_cell = r == kScreenRows && c == kScreenColumns && wrap_ && !keep_wrap;
    if (last_cell) out += "\x1b[?7l";
    append_glyph(out, w.glyph);
    if (last_cell) out += "\x1b[?7h";
    shown_at(r, c) = Cell{w.glyph, *pen_};
    if (c < kScreenColumns) {
      cursor_ = std::pair{r, c + 1};
      last_col80_row_ = 0;
    } else {
      // Terminals differ on where the cursor is after the last column: only a position is sure.
      cursor_.reset();
      last_col80_row_ = last_cell ? 0 : r;
    }
  }

  // The bytes and pen of writing the wanted cells [from, to) of row r again, from pen `pen`.
  std::size_t rewrite_cost(const Grid& want, int r, int from, int to, std::size_t limit) const {
    std::optional<Pen> pen = pen_;
    std::size_t cost = 0;
    std::string glyph;
    for (int x = from; x < to && cost <= limit; ++x) {
      const Cell& w = at(want, r, x);
      cost += sgr_to(pen, w.pen).size();
      glyph.clear();
      append_glyph(glyph, w.glyph);
      cost += glyph.size();
    }
    return cost;
  }

  static std::string csi(int n, char final_byte) {
    char buf[16];
    if (n == 1) {
      std::snprintf(buf, sizeof buf, "\x1b[%c", final_byte);
    } else {
      std::snprintf(buf, sizeof buf, "\x1b[%d%c", n, final_byte);
    }
    return buf;
  }

  static std::string cup(int r, int c) {
    char buf[24];
    if (c == 1) {
      if (r == 1) return "\x1b[H";
      std::snprintf(buf, sizeof buf, "\x1b[%dH", r);
    } else {
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", r, c);
    }
    return buf;
  }

  struct Plan {
    std::string moves;
    int rewrite_from = 0;  // then write cells [rewrite_from, column) of the row again
    std::size_t cost = 0;
  };

  void move_to(const Grid& want, int r, int c) {
    if (cursor_ && cursor_->first == r && cursor_->second == c) return;
    Plan best{cup(r, c), 0, cup(r, c).size()};
    auto consider = [&](const std::string& moves, int from_column) {
      // From column `from_column` of row r, after `moves`: step right or left to c.
      const auto try_plan = [&](std::string m, int rewrite_from) {
        std::size_t cost = m.size();
        if (rewrite_from > 0) {
          if (cost >= best.cost) return;
          cost += rewrite_cost(want, r, rewrite_from, c, best.cost - cost);
        }
        if (cost < best.cost) best = Plan{std::move(m), rewrite_from, cost};
      };
      if (from_column == c) {
        try_plan(moves, 0);
      } else if (from_column < c) {
        try_plan(moves + csi(c - from_column, 'C'), 0);
        try_plan(moves, from_column);
      } else {
        if (from_column - c <= 4) try_plan(moves + std::string(from_column - c, '\b'), 0);
        try_plan(moves + csi(from_column - c, 'D'), 0);
      }
    };
    if (cursor_) {
      const auto [row, column] = *cursor_;
      std::string vertical;
      if (r > row) vertical = csi(r - row, 'B');
      if (r < row) vertical = csi(row - r, 'A');
      consider(vertical, column);
      // CR, then LF down (never past the last row, where LF would scroll).
      if (r >= row && c < column) consider("\r" + std::string(r - row, '\n'), 1);
      if (r > row) consider("\r" + std::string(r - row, '\n'), 1);
    }
    out += best.moves;
    if (best.rewrite_from > 0) {
      cursor_ = std::pair{r, best.rewrite_from};
      for (int x = best.rewrite_from; x < c; ++x) write(want, r, x);
    }
    cursor_ = std::pair{r, c};
    last_col80_row_ = 0;
  }

  Encoding encoding_;
  Grid& shown_;
  std::optional<Pen> pen_;
  bool wrap_;
  std::optional<std::pair<int, int>> cursor_;
  int last_col80_row_ = 0;  // the last thing written was the glyph in column 80 of this row
};

}  // namespace

bool ShadowScreen::look_same(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.pen == b.pen;
}

std::optional<ShadowScreen::Pen> ShadowScreen::PenState::known() const {
  if (!clean || !bold || !blink || !fg || !bg) return std::nullopt;
  return Pen{*bold, *blink, static_cast<uint8_t>(*fg), static_cast<uint8_t>(*bg)};
}

void ShadowScreen::set_encoding(Encoding encoding) {
  if (encoding == encoding_) return;
  encoding_ = encoding;
  if (!tracking_) return;
  // The cells hold glyphs in the encoding before; what the terminal shows stays as it is.
  tracking_ = false;
  shown_known_ = false;
  shown_cursor_.reset();
  raw_pen_ = PenState{};
  if (shown_pen_) {
    raw_pen_ = PenState{shown_pen_->bold, shown_pen_->blink, shown_pen_->fg, shown_pen_->bg, true};
  }
}

void ShadowScreen::forget() {
  shown_known_ = false;
  shown_pen_.reset();
  shown_cursor_.reset();
}

std::optional<ShadowScreen::Token> ShadowScreen::next_token(std::string_view bytes) const {
  Token t;
  const auto b0 = static_cast<uint8_t>(bytes[0]);
  const auto incomplete = [&]() -> std::optional<Token> {
    if (bytes.size() <= kMaxToken) return std::nullopt;
    t.kind = TokenKind::Broken;
    t.length = bytes.size();
    return t;
  };
  if (b0 == 27) {
    if (bytes.size() < 2) return incomplete();
    const auto b1 = static_cast<uint8_t>(bytes[1]);
    if (b1 == '[') {
      std::size_t i = 2;
      while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
      const std::size_t params_end = i;
      while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
      if (i >= bytes.size()) return incomplete();
      const auto fin = static_cast<uint8_t>(bytes[i]);
      if (fin < 0x40 || fin > 0x7E) {
        t.kind = TokenKind::Broken;
        t.length = i;
        return t;
      }
      t.kind = TokenKind::Csi;
      t.length = i + 1;
      t.final_byte = static_cast<char>(fin);
      t.params = bytes.substr(2, params_end - 2);
      std::string_view p = t.params;
      if (!p.empty() && p[0] == '?') p.remove_prefix(1);
      t.well_formed = params_end == i && p.size() <= 32 &&
                      std::all_of(p.begin(), p.end(),
                                  [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
      return t;
    }
    std::size_t i = 1;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i >= bytes.size()) return incomplete();
    const auto fin = static_cast<uint8_t>(bytes[i]);
    if (fin >= 0x30 && fin <= 0x7E) {
      t.kind = TokenKind::Escape;
      t.length = i + 1;
      t.final_byte = static_cast<char>(fin);
      return t;
    }
    t.kind = TokenKind::Broken;
    t.length = i;
    return t;
  }
  const bool control = encoding_ == Encoding::Utf8 ? b0 < 0x20 || b0 == 0x7F : is_cp437_control(b0);
  if (control) {
    t.kind = TokenKind::Control;
    t.length = 1;
    t.control = b0;
    return t;
  }
  if (encoding_ == Encoding::Utf8 && b0 >= 0x80) {
    const base::Utf8Decoded got = base::decode_utf8(bytes);
    if (got.status == base::Utf8Status::Incomplete) return incomplete();
    if (got.status == base::Utf8Status::Invalid) {
      // One byte at a time: the bytes after it are looked at again as tokens of their own.
      t.kind = TokenKind::Broken;
      t.length = 1;
      return t;
    }
    t.kind = TokenKind::Glyph;
    t.length = got.length;
    t.glyph = got.code_point;
    return t;
  }
  t.kind = TokenKind::Glyph;
  t.length = 1;
  t.glyph = b0;
  return t;
}

bool ShadowScreen::play(const Token& token) {
  Cursor& cur = want_cursor_;
  const bool placed = cur.certain && !cur.pending;
  auto cell = [this](int r, int c) -> Cell& {
    return want_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  };
  switch (token.kind) {
    case TokenKind::Glyph:
      if (!placed) return false;
      cell(cur.row, cur.column) = Cell{token.glyph, want_pen_};
      if (cur.column < kScreenColumns) {
        ++cur.column;
      } else if (want_wrap_) {
        cur.pending = true;
      }
      return true;
    case TokenKind::Control:
      if (!placed) return false;
      switch (token.control) {
        case '\r':
          cur.column = 1;
          return true;
        case '\n':
          // Some terminals add a CR to a LF, and the last row would scroll.
          if (cur.column != 1 || cur.row == kScreenRows) return false;
          ++cur.row;
          return true;
        case '\b':
          cur.column = std::max(1, cur.column - 1);
          return true;
        default:
          return false;
      }
    case TokenKind::Csi:
      break;
    default:
      return false;
  }
  if (!token.well_formed) return false;
  const bool is_private = !token.params.empty() && token.params[0] == '?';
  if (is_private) {
    if ((token.final_byte != 'h' && token.final_byte != 'l') || token.params != "?7" ||
        cur.pending) {
      return false;
    }
    want_wrap_ = token.final_byte == 'h';
    return true;
  }
  if (token.final_byte == 'm') return apply_sgr(want_pen_, token.params);
  const std::optional<std::vector<int>> n = numbers(token.params);
  if (!n) return false;
  const int first = (*n)[0];
  const int count = std::max(first, 1);
  switch (token.final_byte) {
    case 'H':
    case 'f':
      if (n->size() > 2) return false;
      cur.row = std::clamp(first, 1, kScreenRows);
      cur.column = std::clamp(n->size() > 1 ? (*n)[1] : 1, 1, kScreenColumns);
      cur.certain = true;
      cur.pending = false;
      return true;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      if (!placed || n->size() > 1) return false;
      if (token.final_byte == 'A') cur.row = std::max(1, cur.row - count);
      if (token.final_byte == 'B') cur.row = std::min(kScreenRows, cur.row + count);
      if (token.final_byte == 'C') cur.column = std::min(kScreenColumns, cur.column + count);
      if (token.final_byte == 'D') cur.column = std::max(1, cur.column - count);
      return true;
    case 'J':
      if (token.params != "2") return false;
      for (auto& row : want_) row.fill(blank_cell(want_pen_));
      cur.certain = false;
      cur.pending = false;
      return true;
    case 'K':
      if (!placed || first != 0 || n->size() > 1) return false;
      for (int c = cur.column; c <= kScreenColumns; ++c) cell(cur.row, c) = blank_cell(want_pen_);
      return true;
    default:
      return false;
  }
}

void ShadowScreen::track(const Token& token) {
  PenState& pen = raw_pen_;
  switch (token.kind) {
    case TokenKind::Glyph:
      return;
    case TokenKind::Control:
      // Shift out and in switch character sets on some terminals.
      if (token.control == 14 || token.control == 15) exotic_ = true;
      return;
    case TokenKind::Escape:
      pen = PenState{};  // ESC 8 restores colours saved at some unknown time
      if (token.final_byte != '7' && token.final_byte != '8') exotic_ = true;
      return;
    case TokenKind::Broken:
      pen = PenState{};
      exotic_ = true;
      return;
    case TokenKind::Csi:
      break;
  }
  const bool is_private = !token.params.empty() && token.params[0] == '?';
  if (!token.well_formed) {
    if (token.final_byte == 'm') pen = PenState{};
    exotic_ = true;
    return;
  }
  if (is_private) {
    if (token.final_byte == 'h' || token.final_byte == 'l') {
      if (token.params == "?7") {
        want_wrap_ = shown_wrap_ = token.final_byte == 'h';
        return;
      }
      if (token.params == "?25") return;
    }
    exotic_ = true;
    return;
  }
  if (token.final_byte == 'm') {
    const bool followed = for_each_csi_number(token.params, [&pen](int n) {
      if (n == 0) {
        pen = PenState{false, false, 7, 0, true};
      } else if (n == 1 || n == 22) {
        pen.bold = n == 1;
      } else if (n == 5 || n == 25) {
        pen.blink = n == 5;
      } else if (const std::optional<SgrColour> c = sgr_colour(n)) {
        (c->background ? pen.bg : pen.fg) = c->colour;
      } else if (n == 24 || n == 27 || n == 28 || n == 29) {
      } else {
        return false;
      }
      return true;
    });
    if (!followed) pen = PenState{};
    return;
  }
  // Modes and scrolling regions last; other sequences only move the cursor or change cells,
  // which the next clear screen puts right.
  if (token.final_byte == 'h' || token.final_byte == 'l' || token.final_byte == 'r') {
    exotic_ = true;
  }
}

void ShadowScreen::send_changes(std::string& out) {
  const std::optional<std::pair<int, int>> cursor = shown_cursor_;
  // The most common colours of the blanks: what a clear screen would give.
  int counts[256] = {};
  const auto index = [](const Pen& p) {
    return (p.bold ? 128 : 0) | (p.blink ? 64 : 0) | ((p.fg & 7) << 3) | (p.bg & 7);
  };
  for (const auto& row : want_) {
    for (const Cell& c : row) {
      if (c.glyph == U' ') ++counts[index(c.pen)];
    }
  }
  const auto most = static_cast<int>(std::max_element(counts, counts + 256) - counts);
  const Pen clear_pen{(most & 128) != 0, (most & 64) != 0, static_cast<uint8_t>((most >> 3) & 7),
                      static_cast<uint8_t>(most & 7)};
  auto finish = [&](Encoder& e) {
    e.set_wrap(want_wrap_);
    if (want_cursor_.certain) {
      e.place(want_, want_cursor_.row, want_cursor_.column, want_cursor_.pending);
    }
  };
  Grid cleared;
  Encoder by_clear(encoding_, cleared, shown_pen_, shown_wrap_, cursor);
  by_clear.clear(clear_pen);
  by_clear.cells(want_);
  finish(by_clear);
  Encoder* best = &by_clear;

  Grid diffed;
  std::optional<Encoder> by_diff;
  if (shown_known_) {
    diffed = shown_;
    by_diff.emplace(encoding_, diffed, shown_pen_, shown_wrap_, cursor);
    by_diff->cells(want_);
    finish(*by_diff);
    if (by_diff->out.size() <= by_clear.out.size()) best = &*by_diff;
  }
  out += best->out;
  shown_ = best == &by_clear ? cleared : diffed;
  shown_pen_ = best->pen();
  shown_wrap_ = best->wrap();
  shown_known_ = true;
  shown_cursor_ = best->cursor();
}

void ShadowScreen::sync_for_raw(std::string& out) {
  send_changes(out);
  Encoder e(encoding_, shown_, shown_pen_, shown_wrap_, std::nullopt);
  e.set_pen(want_pen_);
  out += e.out;
  shown_pen_ = want_pen_;
}

void ShadowScreen::stop_tracking(std::string& out) {
  sync_for_raw(out);
  tracking_ = false;
  shown_known_ = false;
  shown_cursor_.reset();
  raw_pen_ = PenState{want_pen_.bold, want_pen_.blink, want_pen_.fg, want_pen_.bg, true};
}

void ShadowScreen::render(std::string_view stream, std::string& out) {
  std::string joined;
  std::string_view rest = stream;
  std::size_t already_sent = 0;  // bytes at the front of `rest` that went out last time
  if (!carry_.empty()) {
    joined = carry_ + std::string(stream);
    rest = joined;
    if (carry_sent_) already_sent = carry_.size();
    carry_.clear();
  }
  auto send = [&](std::string_view bytes) {
    const std::size_t skip = std::min(already_sent, bytes.size());
    out.append(bytes.substr(skip));
    already_sent -= skip;
  };
  while (!rest.empty()) {
    if (tracking_ && raw_) stop_tracking(out);
    const std::optional<Token> token = next_token(rest);
    if (!token) {
      carry_ = std::string(rest);
      carry_sent_ = !tracking_;
      if (carry_sent_) send(rest);
      break;
    }
    const std::string_view bytes = rest.substr(0, token->length);
    if (tracking_) {
      if (!play(*token)) {
        stop_tracking(out);
        send(bytes);
        track(*token);
      } else {
        already_sent = already_sent > bytes.size() ? already_sent - bytes.size() : 0;
      }
    } else if (token->kind == TokenKind::Csi && token->final_byte == 'J' && token->params == "2" &&
               !raw_ && !exotic_ && raw_pen_.known() && already_sent == 0) {
      // A clear screen in known colours: from here the screen is known again.
      tracking_ = true;
      want_pen_ = *raw_pen_.known();
      for (auto& row : want_) row.fill(blank_cell(want_pen_));
      want_cursor_ = Cursor{};
      shown_pen_ = want_pen_;
      shown_wrap_ = want_wrap_;
      shown_known_ = false;
      shown_cursor_.reset();
    } else {
      send(bytes);
      track(*token);
    }
    rest.remove_prefix(token->length);
  }
  if (tracking_) send_changes(out);
}

}  // namespace door
