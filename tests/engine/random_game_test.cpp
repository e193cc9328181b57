// Many whole games on real decks, played by a simple legal policy, with the game's invariants
// checked after every move.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/pinvale.h"

namespace engine {
namespace {

// Checks one snapshot taken between moves. A failed ASSERT returns from this helper alone, so the
// caller wraps it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void expect_rack_invariants(const TFrameRecord& frame) {
  int32_t occupied = 0;
  int previous_rank = 0;
  for (std::size_t p = 0; p < 10; ++p) {
    const TPinSlot& pin = frame.Pins[p];
    ASSERT_TRUE(pin.Occupied || !pin.Covered) << "pin " << p + 1 << " covered but empty";
    if (!pin.Occupied) continue;
    ++occupied;
    ASSERT_GT(pin.Card.Rank, previous_rank) << "ranks must rise with the pin number";
    if (pin.Covered) {
      ASSERT_EQ(pin.Under.Rank, pin.Card.Rank) << "a cover is of the same rank";
    }
    previous_rank = pin.Card.Rank;
  }
  ASSERT_EQ(frame.PinsDown, occupied);
  bool free_seen = false;
  for (bool taken : frame.MissTaken) {
    ASSERT_FALSE(taken && free_seen) << "miss slots are used in order";
    free_seen = free_seen || !taken;
  }
}

// The policy: mostly place (on a cover when `cover_first`, to use up the deck), sometimes miss.
bool play_one_move(TPinvale& game, std::mt19937& policy, bool cover_first) {
  const TFrameRecord frame = game.GetFrame(game.CurrentFrame);
  std::vector<int32_t> pins;
  for (int32_t p = 1; p <= 10; ++p) {
    if (!game.CanPlace(p)) continue;
    if (cover_first && frame.Pins[static_cast<std::size_t>(p - 1)].Occupied) {
      pins.assign(1, p);
      break;
    }
    pins.push_back(p);
  }
  // About one turn in five is a miss even when a card fits. The empty check comes first, so the
  // remainder by pins.size() is not taken with zero.
  if (!pins.empty() && policy() % 5 != 0) return game.PlaceCard(pins[policy() % pins.size()]);
  return game.TakeMiss();
}

TEST(RandomGames, InvariantsHoldAndEveryGameEndsScored) {
  for (uint32_t round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    // Both the policy and the deck depend on the round alone, so the traced round number is enough
    // to replay a failing game.
    std::mt19937 policy(round);
    const bool cover_first = round % 2 == 1;
    TPinvale game(TDeck(static_cast<int32_t>(round * 2654435761u)));
    std::vector<TFrameRecord> finished;  // each frame as it was left
    int moves = 0;
    while (!game.GameOver) {
      // Each of the ten frames has one deck of 52 cards and each move uses up a card, so reaching
      // 520 moves would mean a game that does not finish.
      ASSERT_LT(++moves, 10 * 52) << "the game must end";
      ASSERT_TRUE(play_one_move(game, policy, cover_first)) << "every move here is legal";
      ASSERT_NO_FATAL_FAILURE(expect_rack_invariants(game.GetFrame(game.CurrentFrame)));
      // Once CurrentFrame reaches 2, frame 1 is copied here, and so on up to frame 9. Scores are
      // left out of the comparison below because later balls still add the bonus of a strike or
      // spare; the rack, the misses and Kind must stay fixed.
      while (static_cast<int32_t>(finished.size()) < game.CurrentFrame - 1)
        finished.push_back(game.GetFrame(static_cast<int32_t>(finished.size() + 1)));
      for (std::size_t i = 0; i < finished.size(); ++i) {
        const TFrameRecord now = game.GetFrame(static_cast<int32_t>(i + 1));
        ASSERT_EQ(now.Pins, finished[i].Pins) << "an earlier rack changed";
        ASSERT_EQ(now.MissTaken, finished[i].MissTaken);
        ASSERT_EQ(now.Kind, finished[i].Kind);
        ASSERT_NE(now.Kind, 0);
      }
      ASSERT_LE(game.TotalScore, 300);
    }
    ASSERT_EQ(game.CurrentFrame, 10);
    ASSERT_EQ(game.BonusBalls, 0);
    int32_t sum = 0;
    for (int32_t f = 1; f <= 10; ++f) {
      const TFrameRecord frame = game.GetFrame(f);
      ASSERT_NE(frame.Kind, 0) << "frame " << f;
      // A strike's 10 plus two bonus balls of 10 each is the most a frame can score.
      ASSERT_LE(frame.FrameScore, 30);
      sum += frame.FrameScore;
      ASSERT_EQ(frame.RunningTotal, sum) << "frame " << f << " is settled at the end";
    }
    ASSERT_EQ(sum, game.TotalScore);
    ASSERT_EQ(game.GetFrame(10).RunningTotal, game.TotalScore);
    ASSERT_FALSE(game.TakeMiss());
  }
}

}  // namespace
}  // namespace engine
