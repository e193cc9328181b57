// The look-ahead's frame model against the real game: both play the same cards with the same
// moves, and the model must agree on every legal move, every rack and every frame's result, the
// tenth frame's bonus balls included.
#include "engine/frame_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/simple_policies.h"

namespace engine {
namespace {

void expect_same_rack(const FrameModel& model, const TPinvale& game) {
  const FrameModel real = model_of(game);
  ASSERT_EQ(model.top, real.top);
  ASSERT_EQ(model.ranks_on, real.ranks_on);
  ASSERT_EQ(model.pins, real.pins);
  ASSERT_EQ(model.misses, real.misses);
  ASSERT_EQ(model.bonus_balls, real.bonus_balls);
  ASSERT_EQ(model.bonus1_ended, real.bonus1_ended);
  ASSERT_EQ(model.bonus1, real.bonus1);
  ASSERT_EQ(model.regular, real.regular);
}

void expect_same_legal_moves(const FrameModel& m, const TPinvale& game) {
  const uint8_t rank = game.CurrentCard.Rank;
  const int cover = cover_pin(m, rank);
  const PinRange range = free_range(m, rank);
  for (int p = 1; p <= 10; ++p) {
    const bool model_says = cover != 0 ? p == cover : p >= range.lo && p <= range.hi;
    ASSERT_EQ(model_says, game.CanPlace(p)) << "pin " << p << " rank " << int(rank);
  }
  ASSERT_TRUE(miss_allowed(m)) << "play never runs out of miss slots";
}

// Mostly the natural-pin policy (so that strikes and the tenth frame's bonus balls come up
// often), sometimes a random legal move or a miss by choice.
int mixed_policy_move(const TPinvale& game, std::mt19937& random) {
  const FrameModel m = model_of(game);
  const uint8_t rank = game.CurrentCard.Rank;
  if (random() % 4 != 0) return nearest_natural_pin(m, rank);
  std::vector<int> moves{0};
  for (int p = 1; p <= 10; ++p)
    if (game.CanPlace(p)) moves.push_back(p);
  return moves[random() % moves.size()];
}

TEST(FrameModel, PlaysEveryFrameAsTheGameDoes) {
  int tenth_strikes = 0;
  int tenth_spares = 0;
  for (uint32_t round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    std::mt19937 random(round);
    TPinvale game(TDeck(static_cast<int32_t>(round * 2654435761u)));
    while (!game.GameOver) {
      const int frame = game.CurrentFrame;
      FrameModel model = model_of(game);
      ASSERT_NO_FATAL_FAILURE(expect_same_legal_moves(model, game));
      const int pin = mixed_policy_move(game, random);
      const uint8_t rank = game.CurrentCard.Rank;
      const bool has_more = game.Deck->HasCards();
      ASSERT_TRUE(pin == 0 ? game.TakeMiss() : game.PlaceCard(pin));
      if (pin == 0)
        model_miss(model, has_more);
      else
        model_place(model, pin, rank, has_more);
      const bool frame_ended = game.GameOver || game.CurrentFrame != frame;
      ASSERT_EQ(model.over, frame_ended);
      if (!frame_ended) {
        ASSERT_NO_FATAL_FAILURE(expect_same_rack(model, game));
        continue;
      }
      const TFrameRecord& ended = game.Frames[static_cast<std::size_t>(frame - 1)];
      ASSERT_EQ(model.kind, ended.Kind);
      ASSERT_EQ(model.first_ball_pins, ended.FirstBallPins);
      ASSERT_EQ(model.score, frame < 10 ? ended.PinsDown : ended.FrameScore);
      if (frame == 10) {
        tenth_strikes += ended.Kind == KindStrike;
        tenth_spares += ended.Kind == KindSpare;
      }
    }
  }
  EXPECT_GT(tenth_strikes, 20) << "the tenth frame's strike bonus balls must be covered";
  EXPECT_GT(tenth_spares, 20) << "the tenth frame's spare bonus ball must be covered";
}

}  // namespace
}  // namespace engine
