// Games on a chosen card order, so that a scoring case is a short list of moves.
//
// A frame is written as moves separated by blanks:
//   "7"    a card of rank 7 placed on pin 7 ("10" is a Ten on pin 10; "1" an Ace on pin 1)
//   "Q@3"  a Queen placed on pin 3 (ranks as RankToChar writes them: A 2..9 T J Q K)
//   "M"    a miss, taken with a King, Queen or Jack that the frame's moves leave unused
//   "9M"   a miss taken with a Nine
// Each frame's deck deals exactly the cards its moves need, in order (suits Clubs, Diamonds,
// Hearts, Spades for the first to fourth card of a rank), then the rest of the 52 cards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pinvale.h"

namespace engine::testing_support {

inline constexpr int32_t kScriptSeed = 20250913;

struct Move {
  bool miss = false;
  uint8_t rank = 0;
  int32_t pin = 0;
};

inline uint8_t rank_of(char c) {
  for (uint8_t r = 1; r <= 13; ++r)
    if (RankToChar(r) == c) return r;
  throw std::invalid_argument(std::string("no rank ") + c);
}

// The moves of one frame, with the card each one plays.
inline std::vector<Move> parse_moves(std::string_view text) {
  std::vector<std::string> tokens;
  std::istringstream in{std::string(text)};
  for (std::string t; in >> t;) tokens.push_back(t);
  std::vector<Move> moves;
  int used[14] = {};
  for (const std::string& t : tokens) {
    Move m;
    if (t == "M") {
      m.miss = true;  // its card is chosen below, once every named card is known
    } else if (t.size() == 2 && t[1] == 'M') {
      m.miss = true;
      m.rank = rank_of(t[0]);
    } else if (t.size() >= 3 && t[1] == '@') {
      m.rank = rank_of(t[0]);
      m.pin = std::stoi(t.substr(2));
    } else {
      m.pin = std::stoi(t);
      m.rank = static_cast<uint8_t>(m.pin);
    }
    if (m.rank != 0) ++used[m.rank];
    moves.push_back(m);
  }
  for (Move& m : moves) {
    if (m.rank != 0) continue;
    for (uint8_t r : {uint8_t{13}, uint8_t{12}, uint8_t{11}}) {
      if (used[r] < 4) {
        m.rank = r;
        ++used[r];
        break;
      }
    }
    if (m.rank == 0) throw std::invalid_argument("no face card left for a miss");
  }
  for (int r = 1; r <= 13; ++r)
    if (used[r] > 4) throw std::invalid_argument("a rank used more than four times");
  return moves;
}

// A deck with the given seed whose first cards have the given ranks, then every other card.
inline TDeck deck_dealing(int32_t seed, const std::vector<uint8_t>& ranks) {
  TDeck deck(seed);
  deck.BuildCards();
  const std::array<TCard, 52> ordered = deck.Cards;
  std::array<bool, 52> taken{};
  std::size_t next = 0;
  int suit_of_rank[14] = {};
  for (uint8_t r : ranks) {
    const std::size_t index = static_cast<std::size_t>(13 * suit_of_rank[r]++ + (r - 1));
    deck.Cards[next++] = ordered[index];
    taken[index] = true;
  }
  for (std::size_t i = 0; i < 52; ++i)
    if (!taken[i]) deck.Cards[next++] = ordered[i];
  deck.Position = 0;
  return deck;
}

// Frame f (1 to frames.size()) deals the cards of frames[f - 1]; later frames deal their
// usual shuffled decks.
inline TPinvale::DeckFactory scripted_decks(int32_t base_seed, std::vector<std::string> frames) {
  return [base_seed, frames = std::move(frames)](int32_t seed) {
    const uint32_t offset = static_cast<uint32_t>(seed) - static_cast<uint32_t>(base_seed);
    const uint32_t frame = offset / 100;
    if (offset % 100 != 0 || frame < 1 || frame > frames.size()) return TDeck(seed);
    std::vector<uint8_t> ranks;
    for (const Move& m : parse_moves(frames[frame - 1])) ranks.push_back(m.rank);
    return deck_dealing(seed, ranks);
  };
}

// Plays the moves of one frame on the game, checking that each move is dealt the card the
// script expects and is accepted.
inline void play_moves(TPinvale& game, std::string_view text) {
  for (const Move& m : parse_moves(text)) {
    ASSERT_FALSE(game.GameOver) << "game over before the move on pin " << m.pin;
    ASSERT_EQ(game.CurrentCard.Rank, m.rank) << "frame " << game.CurrentFrame;
    if (m.miss)
      ASSERT_TRUE(game.TakeMiss()) << "frame " << game.CurrentFrame;
    else
      ASSERT_TRUE(game.PlaceCard(m.pin)) << "frame " << game.CurrentFrame << " pin " << m.pin;
  }
}

// A game whose frames are dealt and played as the given moves. The moves of frame f are
// played while it is the current frame (a frame's list includes the tenth frame's bonus
// balls); stops early on a refused move.
inline std::unique_ptr<TPinvale> play_script(const std::vector<std::string>& frames) {
  auto game = std::make_unique<TPinvale>(TDeck(kScriptSeed), scripted_decks(kScriptSeed, frames));
  for (std::size_t f = 0; f < frames.size(); ++f) {
    EXPECT_EQ(game->CurrentFrame, static_cast<int32_t>(f + 1));
    play_moves(*game, frames[f]);
    if (::testing::Test::HasFatalFailure()) break;
  }
  return game;
}

inline constexpr const char* kStrike = "1 2 3 4 5 6 7 8 9 10";
inline constexpr const char* kGutter = "M M M M";

}  // namespace engine::testing_support
