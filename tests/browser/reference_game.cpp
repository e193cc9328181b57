// The browser tests' model of a game: for a data directory and a date, the moves of a simple
// caller (each card on the lowest pin that takes it, else a miss) as the keys that make them,
// the screen each move leads to, and the score the game must end with. The engine computes it,
// so the test checks what the door in the browser saved against the rules, not against itself.
//
//   reference_game DATA_DIR YYYY-MM-DD
//
// Prints JSON: {"moves": [{"keys": "...", "card": "T♥", "frame": 3}, ...], "score": N}, where
// card and frame are what the game screen shows after the move (card empty once it is over).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/calendar_date.h"
#include "engine/deck.h"
#include "engine/pinvale.h"
#include "league/league_config.h"
#include "tests/support/door_e2e.h"

namespace {

std::string card_text(const engine::TCard& card) {
  static constexpr const char* kSuits[] = {"\u2663", "\u2666", "\u2665", "\u2660"};
  static constexpr std::string_view kRanks = "A23456789TJQK";
  if (card.Rank < 1 || card.Rank > 13) return "";
  return std::string(1, kRanks[static_cast<std::size_t>(card.Rank - 1)]) +
         kSuits[static_cast<int>(card.Suit) & 3];
}

// Keys as a JSON string: the arrows' ESC stays a \u001b escape.
std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  int year = 0, month = 0, day = 0;
  if (argc != 3 || std::sscanf(argv[2], "%d-%d-%d", &year, &month, &day) != 3) {
    std::cerr << "usage: reference_game DATA_DIR YYYY-MM-DD\n";
    return 2;
  }
  const engine::CalendarDate date = engine::encode_date(year, month, day);
  const int32_t seed = records::date_seed(argv[1], date, engine::TimeOfDay{});
  const engine::TDeck deck(seed);
  engine::TPinvale game(deck);
  std::string moves;
  while (!game.GameOver) {
    std::string keys;
    int pin = 0;
    for (int p = 1; p <= 10 && pin == 0; ++p) {
      if (game.CanPlace(p)) pin = p;
    }
    // Every third placement walks with the arrow keys, the rest jump with the digits.
    static int placed = 0;
    if (pin != 0) {
      keys = (++placed % 3 == 0 ? test_support::keys_to_pin(pin)
                                : test_support::digit_keys_to_pin(pin)) +
             "5";
      if (!game.PlaceCard(pin)) return 1;
    } else {
      keys = " ";
      if (!game.TakeMiss()) return 1;
    }
    if (!moves.empty()) moves += ",\n  ";
    moves += "{\"keys\": " + json_text(keys) +
             ", \"card\": " + json_text(game.GameOver ? "" : card_text(game.CurrentCard)) +
             ", \"frame\": " + std::to_string(game.CurrentFrame) + "}";
  }
  std::cout << "{\"moves\": [\n  " << moves << "\n], \"score\": " << game.TotalScore << "}\n";
  return 0;
}
