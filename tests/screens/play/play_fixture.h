// Shared pieces of the game-screen tests: a FakeDoor with a Context over a fresh temporary data
// directory, games with a chosen card order, and cell checks against the emulated terminal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pinvale.h"
#include "engine/simple_policies.h"
#include "records/house_games.h"
#include "screens/screens.h"
#include "tests/support/fake_door.h"
#include "tests/support/pty_process.h"
#include "tests/support/screen_checks.h"

namespace play_test {

inline door::DoorConfig QuietConfig() {
  door::DoorConfig config;
  config.echo_messages_to_stderr = false;  // a dropped carrier in a test is expected
  return config;
}

struct PlayFixture {
  PlayFixture() { fake.start_from_a_clear_screen(); }
  test_support::TempDir dir;
  test_support::FakeDoor fake{QuietConfig()};
  screens::Context ctx{fake.door(), dir.path(), ""};

  door::Door& door() { return fake.door(); }
  test_support::Terminal& screen() { return fake.screen(); }
  // Everything drawn so far has reached the terminal.
  void flush() { fake.door().flush(); }
  // Bytes the door has sent to the caller so far (after a Flush).
  std::size_t SentSize() {
    flush();
    return fake.connection().sent().size();
  }
  // Bytes the screens have drawn so far: the stream --full-redraw sends.
  std::size_t DrawnSize() {
    flush();
    return fake.drawn().size();
  }
};

// Keeps a house game of `date` in the data directory, played by the first-legal-pin policy
// instead of the look-ahead: a kept game is judged by replaying it, so the screens show it as
// they would the house's, and a test that reaches a house row does not play a whole look-ahead
// game for it.
inline void KeepQuickHouseGame(const std::filesystem::path& dir, engine::CalendarDate date,
                               int32_t site_value) {
  records::house_game_for(
      dir, date, site_value,
      +[](int32_t seed) { return engine::play_policy_game(seed, engine::first_legal_pin); });
}

inline engine::TCard Card(engine::TSuit suit, int rank) {
  return engine::TCard{suit, static_cast<uint8_t>(rank),
                       engine::RankToChar(static_cast<uint8_t>(rank))};
}

// Every frame is dealt `cards` first, then the rest of a freshly shuffled deck.
inline engine::TPinvale::DeckFactory Dealing(std::vector<engine::TCard> cards) {
  return [cards](int32_t seed) {
    engine::TDeck deck(seed);
    for (std::size_t i = 0; i < cards.size() && i < deck.Cards.size(); ++i)
      deck.Cards[i] = cards[i];
    return deck;
  };
}

// Clubs of ranks 1 to 13 in order, then the other suits the same way.
inline std::vector<engine::TCard> RisingCards() {
  std::vector<engine::TCard> cards;
  for (int suit = 0; suit < 4; ++suit)
    for (int rank = 1; rank <= 13; ++rank)
      cards.push_back(Card(static_cast<engine::TSuit>(suit), rank));
  return cards;
}

// The empty box of a pin or a miss slot, in CP437.
inline constexpr const char* kBoxTop = "\xDA\xC4\xC4\xC4\xBF";
inline constexpr const char* kBoxBottom = "\xC0\xC4\xC4\xC4\xD9";
inline std::string BoxMiddle(char label) { return std::string("\xB3 ") + label + " \xB3"; }

using test_support::cells_are;

}  // namespace play_test
