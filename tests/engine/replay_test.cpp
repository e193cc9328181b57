// Playing a game again from its stored moves.
#include "engine/replay.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace engine {
namespace {

// A random legal game, its moves stored as the session stores them.
std::vector<int8_t> play_randomly(TPinvale& game, uint32_t seed) {
  std::mt19937 policy(seed);
  std::vector<int8_t> moves;
  while (!game.GameOver) {
    std::vector<int8_t> legal;
    for (int8_t pin = 1; pin <= 10; ++pin) {
      if (game.CanPlace(pin)) legal.push_back(pin);
    }
    const bool miss = legal.empty() || policy() % 5 == 0;
    const int8_t move = miss ? int8_t{0} : legal[policy() % legal.size()];
    if (!(move == 0 ? game.TakeMiss() : game.PlaceCard(move))) break;
    moves.push_back(move);
  }
  return moves;
}

TEST(Replay, StoredMovesGiveTheSameGameCardForCard) {
  for (uint32_t i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const TDeck deck(static_cast<int32_t>(i * 100000 + 12345));
    TPinvale original(deck);
    const std::vector<int8_t> moves = play_randomly(original, i);
    TPinvale replay(deck);
    ASSERT_TRUE(apply_moves(replay, moves));
    EXPECT_EQ(replay.Frames, original.Frames);
    EXPECT_EQ(replay.TotalScore, original.TotalScore);
    EXPECT_EQ(replay.CurrentFrame, original.CurrentFrame);
    EXPECT_TRUE(replay.GameOver);
  }
}

TEST(Replay, AMoveTheGameRefusesChangesNothingAndStopsTheReplay) {
  const TDeck deck(-99);  // frame 1 is dealt from seed 1: 5 of spades, 2 of clubs, Jack of spades
  TPinvale game(deck);
  ASSERT_TRUE(apply_move(game, 5));
  const std::array<TFrameRecord, 10> before = game.Frames;
  for (const int8_t refused : {int8_t{6}, int8_t{11}, int8_t{-1}}) {
    SCOPED_TRACE(static_cast<int>(refused));
    EXPECT_FALSE(apply_move(game, refused));  // a 2 cannot go right of a 5; 11 and -1 are no pins
    EXPECT_EQ(game.Frames, before);
  }
  // The 2 goes on pin 1; the Jack cannot go on pin 4, left of the 5, and the miss after it is
  // never made.
  const std::vector<int8_t> rest{1, 4, 0};
  EXPECT_FALSE(apply_moves(game, rest));
  EXPECT_TRUE(game.GetFrame(1).Pins[0].Occupied);
  EXPECT_FALSE(game.GetFrame(1).MissTaken[0]);
  EXPECT_EQ(game.CurrentCard.Rank, 11);
  game.SetGameOver(true);
  EXPECT_FALSE(apply_move(game, 0));
}

}  // namespace
}  // namespace engine
