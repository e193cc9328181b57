// Bytes the caller is sent. A whole game of a real daily deal (13 September 2025, site value
// 12345) is played through the game session over FakeDoor (the real door writing into a libvterm
// terminal), with a simple player: each card goes to the pin nearest its rank that takes it,
// reached by the fewest keys, or is taken as a miss; every 25 moves the caller asks for a full
// redraw (R). For every key three figures are set side by side: the stream as drawn (what
// --full-redraw sends), what the door sends (only the cells that changed), and the least a
// terminal needs for the change (the changed cells, a cursor move for each run of them the
// cursor does not reach by writing, an SGR for each change of colour along the way). FakeDoor
// checks after every key that both streams give the same screen. The bytes sent are also parsed
// for waste: SGRs that leave the colours as they were, SGRs straight after another SGR, cursor
// moves to where the cursor is, and cursor moves followed by another move before anything is
// written (a move down then right is one of those, and often the cheapest).
//
//   pinvale_output_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_main.h"
#include "door/ansi_writer.h"
#include "engine/daily_seed.h"
#include "engine/deck.h"
#include "engine/pinvale.h"
#include "screens/play/board.h"
#include "screens/play/game.h"
#include "screens/play/scoresheet.h"
#include "screens/screens.h"
#include "tests/support/fake_door.h"

namespace bench {
namespace {

constexpr int kColumns = door::kScreenColumns;
constexpr int kRows = door::kScreenRows;

// --- what the screen shows ---

struct Shown {
  char32_t ch = U' ';
  int fg = 7;
  int bg = 0;
  bool operator==(const Shown&) const = default;
};

using Screen = std::array<std::array<Shown, kColumns + 1>, kRows + 1>;  // [row][column], from 1

Screen snapshot(const test_support::Terminal& t) {
  Screen s{};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const test_support::Cell c = t.at(column, row);
      s[row][column] = Shown{c.ch, c.fg, c.bg};
    }
  }
  return s;
}

int digits(int n) { return n >= 10 ? 2 : 1; }

// The shortest SGR from one pair of PC colours to another: bold for the bright half, 3x, 4x.
int sgr_cost(int fg_from, int bg_from, int fg_to, int bg_to) {
  int params = 0, chars = 0;
  if ((fg_from >= 8) != (fg_to >= 8)) ++params, chars += fg_to >= 8 ? 1 : 2;  // "1" or "22"
  if (fg_from % 8 != fg_to % 8) ++params, chars += 2;
  if (bg_from != bg_to) ++params, chars += 2;
  return params == 0 ? 0 : 3 + chars + (params - 1);  // ESC [ ... m
}

// The least bytes that turn screen `before` into `after`, from cursor (row, column) and colours
// (fg, bg): changed cells are written in runs along the rows; reaching a run costs a cursor move
// unless the cursor is there already, and every change of colour costs its SGR.
std::size_t least_bytes(const Screen& before, const Screen& after, int row, int column, int fg,
                        int bg) {
  std::size_t bytes = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Shown& want = after[r][c];
      if (before[r][c] == want) continue;
      if (r != row || c != column) {
        const int forward = r == row && c > column ? c - column : 0;
        const int cup = 4 + digits(r) + digits(c);                // ESC [ r ; c H
        const int cuf = forward > 0 ? 3 + digits(forward) : cup;  // ESC [ n C
        bytes += static_cast<std::size_t>(std::min(cup, cuf));
        row = r, column = c;
      }
      if (want.ch != U' ' || want.bg != bg) {
        bytes += static_cast<std::size_t>(sgr_cost(fg, bg, want.fg, want.bg));
        fg = want.fg, bg = want.bg;
      }
      bytes += 1;
      ++column;
    }
  }
  return bytes;
}

// --- what the door sent ---

struct Waste {
  std::size_t sgr_no_change = 0;     // SGRs after which the colours are what they were
  std::size_t sgr_back_to_back = 0;  // SGRs with only another SGR since the last text
  std::size_t move_in_place = 0;     // cursor moves to where the cursor already is
  std::size_t move_overwritten = 0;  // cursor moves followed by another move before any text
  std::size_t wasted_bytes = 0;      // the bytes those sequences could have saved
  // Card faces begin with "\e[0m\e[31;47m" or "\e[0m\e[30;47m", always both sequences, by the
  // card face's own rules; those pairs are counted here and not as waste.
  std::size_t face_prefixes = 0;
  void operator+=(const Waste& o) {
    face_prefixes += o.face_prefixes;
    sgr_no_change += o.sgr_no_change, sgr_back_to_back += o.sgr_back_to_back;
    move_in_place += o.move_in_place, move_overwritten += o.move_overwritten;
    wasted_bytes += o.wasted_bytes;
  }
};

// Shows bytes with escapes and controls visible, for the --show-waste examples.
std::string visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 27) {
      out += "\\e";
    } else if (b < 32 || b >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

bool show_waste = false;  // --show-waste: print the first few wasteful sequences of each kind

// Follows the cursor and the SGR state through the bytes the door sends.
class SentParser {
 public:
  Waste feed(const std::string& bytes) {
    Waste waste;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 27 && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end >= bytes.size()) break;
        const Waste was = waste;
        if (bytes.compare(i, 7, "\x1b[0m\x1b[3") == 0 && i + 12 <= bytes.size() &&
            (bytes[i + 7] == '0' || bytes[i + 7] == '1') && bytes.compare(i + 8, 4, ";47m") == 0) {
          // A card face's fixed opening: both sequences, as sent, and no waste counted.
          Waste ignored;
          sequence("0", 'm', 4, ignored);
          sequence(bytes.substr(i + 6, 5), 'm', 8, ignored);
          ++waste.face_prefixes;
          i += 11;
          continue;
        }
        sequence(bytes.substr(i + 2, end - i - 2), bytes[end], end - i + 1, waste);
        if (show_waste && waste.wasted_bytes != was.wasted_bytes) {
          const char* what = waste.sgr_no_change != was.sgr_no_change         ? "sgr=same"
                             : waste.sgr_back_to_back != was.sgr_back_to_back ? "sgr+sgr"
                             : waste.move_in_place != was.move_in_place       ? "move=here"
                                                                              : "move+move";
          if (shown_[what]++ < 4) {
            const std::size_t from = i >= 90 ? i - 90 : 0;
            std::printf("%-9s ...%s[%s]\n", what, visible(bytes.substr(from, i - from)).c_str(),
                        visible(bytes.substr(i, end - i + 1)).c_str());
          }
        }
        i = end;
      } else if (b == '\r') {
        column_ = 1, last_ = Last::Text;
      } else if (b == '\n') {
        row_ = std::min(row_ + 1, kRows), last_ = Last::Text;
      } else if (b == 8) {
        column_ = std::max(column_ - 1, 1);
      } else if (b >= 32 || (b >= 1 && b <= 6)) {
        column_ = std::min(column_ + 1, kColumns + 1), last_ = Last::Text;
      }
    }
    return waste;
  }

 private:
  enum class Last { Text, Sgr, Move };

  struct Attr {
    int fg = 7, bg = 0;
    bool bold = false, blink = false;
    bool operator==(const Attr&) const = default;
  };

  static std::vector<int> params_of(const std::string& p) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (const char c : p) {
      if (c == ';') {
        out.push_back(any ? value : 0), value = 0, any = false;
      } else if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0'), any = true;
      }
    }
    out.push_back(any ? value : 0);
    return out;
  }

  void sequence(const std::string& p, char final, std::size_t length, Waste& waste) {
    const std::vector<int> n = params_of(p);
    if (final == 'm') {
      Attr next = attr_;
      for (const int v : n) {
        if (v == 0)
          next = Attr{};
        else if (v == 1)
          next.bold = true;
        else if (v == 22)
          next.bold = false;
        else if (v == 5)
          next.blink = true;
        else if (v == 25)
          next.blink = false;
        else if (v >= 30 && v <= 37)
          next.fg = v - 30;
        else if (v >= 40 && v <= 47)
          next.bg = v - 40;
      }
      if (known_attr_ && next == attr_) {
        ++waste.sgr_no_change, waste.wasted_bytes += length;
      } else if (last_ == Last::Sgr) {
        ++waste.sgr_back_to_back, waste.wasted_bytes += 3;  // ESC [ and m of one of the two
      }
      attr_ = next;
      known_attr_ = true;
      last_ = Last::Sgr;
      return;
    }
    int row = row_, column = column_;
    switch (final) {
      case 'H':
      case 'f':
        row = n.size() > 0 && n[0] > 0 ? n[0] : 1;
        column = n.size() > 1 && n[1] > 0 ? n[1] : 1;
        break;
      case 'A':
        row -= std::max(n[0], 1);
        break;
      case 'B':
        row += std::max(n[0], 1);
        break;
      case 'C':
        column += std::max(n[0], 1);
        break;
      case 'D':
        column -= std::max(n[0], 1);
        break;
      case 'G':
        column = std::max(n[0], 1);
        break;
      case 'J':
        // A clear is output of its own; terminals differ on where it leaves the cursor (ANSI.SYS
        // homes it, a VT100 does not), so the move after it is never counted as waste.
        if (n[0] == 2) last_ = Last::Text, known_cursor_ = false;
        return;
      default:
        return;
    }
    row = std::clamp(row, 1, kRows), column = std::clamp(column, 1, kColumns);
    if (known_cursor_ && row == row_ && column == column_) {
      ++waste.move_in_place, waste.wasted_bytes += length;
    } else if (last_ == Last::Move) {
      ++waste.move_overwritten, waste.wasted_bytes += last_move_length_;
    }
    row_ = row, column_ = column;
    known_cursor_ = true;
    last_move_length_ = length;
    last_ = Last::Move;
  }

  std::map<std::string, int> shown_;
  int row_ = 1, column_ = 1;
  bool known_cursor_ = false;  // the terminal's own state is not known before the door sets it
  bool known_attr_ = false;
  Attr attr_;
  Last last_ = Last::Text;
  std::size_t last_move_length_ = 0;
};

// --- the game ---

enum class Kind { Start, Move, Place, PlaceClearsRack, Miss, MissClearsRack, Redraw };

// The table's label of each kind, in the order of Kind.
// clang-format off
constexpr const char* kKindNames[] = {
    "start (whole screen)",
    "cursor move",
    "placement",
    "placement, rack cleared",
    "miss",
    "miss, rack cleared",
    "full redraw (R)",
};
// clang-format on
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::Redraw) + 1);

const char* name_of(Kind k) { return kKindNames[static_cast<std::size_t>(k)]; }

struct Tally {
  std::size_t keys = 0, sent = 0, least = 0;
  std::size_t full = 0;  // the stream as drawn, which --full-redraw sends
  Waste waste;
};

// The fewest keys that take the cursor from one pin to another: the jumps 1, 3, 7, 9, 0 and
// the arrows (sent as the numpad digits 8, 2, 4, 6).
std::string keys_to(int from, int to) {
  std::map<int, std::string> seen{{from, ""}};
  std::queue<int> todo;
  todo.push(from);
  while (!todo.empty()) {
    const int at = todo.front();
    todo.pop();
    if (at == to) return seen[at];
    for (const char k : std::string("13790")) {
      const int next = k == '0' ? 10 : k - '0';
      if (!seen.count(next)) seen[next] = seen[at] + k, todo.push(next);
    }
    for (const char k : std::string("8246")) {
      const int next = screens::move_target(k, at);
      if (!seen.count(next)) seen[next] = seen[at] + k, todo.push(next);
    }
  }
  return "";
}

struct GameRun {
  std::map<Kind, Tally> kinds;
  Tally total;
  int32_t score = 0;
  // Bytes of each redraw routine: as drawn (--full-redraw), and sent when nothing changed.
  std::vector<std::tuple<const char*, std::size_t, std::size_t>> parts;
  std::string mismatch;  // where the screen sent first differed from the full stream's, if ever
  std::string drawn;     // the whole stream as drawn, for the writer's own benchmark
};

GameRun play_one_game(engine::CalendarDate date) {
  test_support::FakeDoor fake;
  screens::Context ctx{fake.door(), ".", ""};
  const int32_t seed = engine::DailySeed(date, 12345);
  engine::TPinvale game{engine::TDeck(seed)};
  screens::GameSession session{ctx, game, 5};
  door::Door& door = fake.door();
  SentParser parser;
  GameRun run;

  Screen before = snapshot(fake.screen());
  int cursor_row = 1, cursor_column = 1, fg = 7, bg = 0;
  auto account = [&](Kind kind, auto&& act) {
    const std::size_t sent_before = fake.connection().sent().size();
    const std::size_t drawn_before = fake.drawn().size();
    const int frame = game.CurrentFrame;
    act();
    door.flush();
    const std::string sent = fake.connection().sent().substr(sent_before);
    const Screen after = snapshot(fake.screen());
    if (game.CurrentFrame != frame) {
      if (kind == Kind::Place) kind = Kind::PlaceClearsRack;
      if (kind == Kind::Miss) kind = Kind::MissClearsRack;
    }
    Tally& t = run.kinds[kind];
    ++t.keys;
    t.sent += sent.size();
    t.full += fake.drawn().size() - drawn_before;
    // A redraw asked for by the caller repaints a screen that may be garbled: its least is a
    // clear and everything that is not blank.
    t.least += kind == Kind::Redraw || kind == Kind::Start
                   ? 4 + least_bytes(Screen{}, after, 1, 1, 7, 0)
                   : least_bytes(before, after, cursor_row, cursor_column, fg, bg);
    t.waste += parser.feed(sent);
    before = after;
    cursor_row = fake.screen().cursor_row(), cursor_column = fake.screen().cursor_column();
    const test_support::Cell here = fake.screen().at(cursor_column, cursor_row);
    fg = here.fg, bg = here.bg;  // an approximation: the colours of the cell under the cursor
  };

  // The game's first screen, as PlayDay comes to it: the page before has set the colours.
  door.ClearScreen();
  door.GotoXY(25, 1);
  door.SetAttr(0x1E);
  door.WriteText("Playing for: Sep 13, 2025");
  door.SetAttr(0x07);
  door.flush();
  before = snapshot(fake.screen());
  account(Kind::Start, [&] { screens::RedrawGame(session); });
  int moves = 0;
  while (!game.GameOver) {
    // The pin nearest the card's rank that takes it (the lower pin on a tie), else a miss.
    int target = 0;
    for (int pin = 1; pin <= 10; ++pin) {
      const int rank = game.CurrentCard.Rank;
      if (game.CanPlace(pin) && (target == 0 || std::abs(pin - rank) < std::abs(target - rank))) {
        target = pin;
      }
    }
    if (target != 0) {
      for (const char k : keys_to(session.CursorPin, target)) {
        fake.type(std::string(1, k));
        account(Kind::Move, [&] { screens::HandleGameKey(session); });
      }
      fake.type("5");
      account(Kind::Place, [&] { screens::HandleGameKey(session); });
    } else {
      fake.type("\r");
      account(Kind::Miss, [&] { screens::HandleGameKey(session); });
    }
    if (++moves % 25 == 0 && !game.GameOver) {
      fake.type("R");
      account(Kind::Redraw, [&] { screens::HandleGameKey(session); });
    }
  }
  for (const auto& [kind, t] : run.kinds) {
    run.total.keys += t.keys, run.total.sent += t.sent, run.total.least += t.least;
    run.total.full += t.full;
    run.total.waste += t.waste;
  }
  run.score = game.TotalScore;

  // What each part of the redraw after a move costs on its own, at the game's end.
  auto part = [&](const char* label, auto&& draw) {
    door.flush();
    const std::size_t sent_before = fake.connection().sent().size();
    const std::size_t drawn_before = fake.drawn().size();
    draw();
    door.flush();
    run.parts.emplace_back(label, fake.drawn().size() - drawn_before,
                           fake.connection().sent().size() - sent_before);
  };
  part("pin (RedrawPin)", [&] { screens::RedrawPin(door, game, session.CursorPin); });
  part("misses (RefreshMisses)", [&] { screens::RefreshMisses(door, game); });
  part("current card (RefreshCurrentCard)", [&] { screens::RefreshCurrentCard(door, game); });
  part("score sheet (DrawScoreSheet)", [&] { screens::DrawScoreSheet(door, game); });
  part("cursor (DrawCursor)", [&] { screens::DrawCursor(door, game, session.CursorPin, true); });
  fake.compare_screens();
  run.mismatch = fake.screen_mismatch();
  run.drawn = fake.drawn();
  return run;
}

// Seconds a caller waits for `bytes` at `baud` (8N1: ten bits a byte), in milliseconds.
double wait_ms(double bytes, int baud) { return bytes * 10.0 * 1000.0 / baud; }

void print_run(const GameRun& run) {
  std::printf("\nOne game (score %d): bytes sent against the least the screen changes need\n",
              run.score);
  std::printf("  screens the same as the full stream's after every key: %s\n",
              run.mismatch.empty() ? "yes" : run.mismatch.c_str());
  std::printf("  %-26s %5s %8s %8s %7s %7s %7s %10s %10s %10s\n", "key", "keys", "full", "sent",
              "least", "x least", "full x", "ms/key2400", "ms/key9600", "full@2400");
  auto row = [](const char* label, const Tally& t) {
    const double keys = static_cast<double>(std::max<std::size_t>(t.keys, 1));
    const double least = static_cast<double>(std::max<std::size_t>(t.least, 1));
    std::printf("  %-26s %5zu %8zu %8zu %7zu %7.2f %7.2f %10.0f %10.0f %10.0f\n", label, t.keys,
                t.full, t.sent, t.least, static_cast<double>(t.sent) / least,
                static_cast<double>(t.full) / least,
                wait_ms(static_cast<double>(t.sent) / keys, 2400),
                wait_ms(static_cast<double>(t.sent) / keys, 9600),
                wait_ms(static_cast<double>(t.full) / keys, 2400));
  };
  for (const auto& [kind, t] : run.kinds) {
    if (t.keys > 0) row(name_of(kind), t);
  }
  row("whole game", run.total);
  std::printf("  whole game at 2400 baud: %.0f s (full stream %.0f s); at 9600: %.0f s (%.0f s)\n",
              wait_ms(static_cast<double>(run.total.sent), 2400) / 1000,
              wait_ms(static_cast<double>(run.total.full), 2400) / 1000,
              wait_ms(static_cast<double>(run.total.sent), 9600) / 1000,
              wait_ms(static_cast<double>(run.total.full), 9600) / 1000);
  const Waste& w = run.total.waste;
  std::printf(
      "  in what was sent: %zu SGRs that change nothing, %zu SGRs after an SGR, %zu moves to "
      "where the cursor is, %zu moves before a move (%zu bytes); %zu card face openings\n",
      w.sgr_no_change, w.sgr_back_to_back, w.move_in_place, w.move_overwritten, w.wasted_bytes,
      w.face_prefixes);
  std::printf(
      "  bytes of each routine of the redraw after a move, drawn once at the game's end\n"
      "  (as drawn, and sent when nothing on the screen changed):\n");
  for (const auto& [label, drawn, sent] : run.parts) {
    std::printf("    %-36s %6zu %6zu\n", label, drawn, sent);
  }
}

void BM_WholeGame(benchmark::State& state) {
  const engine::CalendarDate date = engine::encode_date(2025, 9, 13);
  GameRun run;
  for (auto _ : state) run = play_one_game(date);
  state.counters["bytes_sent"] = static_cast<double>(run.total.sent);
  state.counters["full_bytes"] = static_cast<double>(run.total.full);
  state.counters["least_bytes"] = static_cast<double>(run.total.least);
  state.counters["wasted_bytes"] = static_cast<double>(run.total.waste.wasted_bytes);
  state.counters["keys"] = static_cast<double>(run.total.keys);
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The writer alone: a whole game's stream as drawn (cursor positions, colours, card faces, box
// characters) written again as raw text through a fresh writer, every byte through its
// escape-sequence states, without the session, the shadow or the terminal.
void BM_WriterReplay(benchmark::State& state) {
  const std::string drawn = play_one_game(engine::encode_date(2025, 9, 13)).drawn;
  for (auto _ : state) {
    door::AnsiWriter writer(door::Encoding::Cp437);
    writer.write_raw(drawn);
    benchmark::DoNotOptimize(writer.pending().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * drawn.size()));
}
BENCHMARK(BM_WriterReplay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  if (!bench::start_benchmarks(argc, argv,
                               {{"--show-waste", [](const char*) { bench::show_waste = true; }}})) {
    return 1;
  }
  bench::run_benchmarks();
  // The table for one game of a few dates, after the timing.
  for (const int day : {13, 14}) {
    bench::print_run(bench::play_one_game(engine::encode_date(2025, 9, day)));
  }
  return 0;
}
