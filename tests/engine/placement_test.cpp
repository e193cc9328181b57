/*
 * Checks which moves TPinvale accepts, what they write into the frame record, and how a game
 * starts, ends and restarts. Most tests let play_script deal and play a written list of moves,
 * then compare the record from GetFrame with fixed values. A record kept in a local is a snapshot,
 * so it is read again after a further move. Two table tests write public game state directly to
 * reach a case without playing up to it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/pinvale.h"
#include "tests/engine/scripted_game.h"

namespace engine {
namespace {

using namespace testing_support;

TCard card(char rank) { return TCard{TSuit::Hearts, rank_of(rank), rank}; }

std::vector<int32_t> allowed_pins(const TPinvale& game) {
  std::vector<int32_t> pins;
  // Pins 0 and 11 are asked too, so accepting a pin just outside 1 to 10 would show up in the
  // result.
  for (int32_t p = 0; p <= 11; ++p)
    if (game.CanPlace(p)) pins.push_back(p);
  return pins;
}

TEST(Placement, FirstCardOfAFrameGoesAnywhere) {
  TPinvale game(TDeck(1));
  EXPECT_EQ(allowed_pins(game), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(Placement, RanksMustRiseWithThePinNumber) {
  struct Case {
    const char* rack;
    char rank;
    std::vector<int32_t> pins;
  };
  // A free pin fits when occupied pins to its left hold lower ranks and those to its right higher
  // ones. With 3 on pin 2 and 9 on pin 8, a 5 fits pins 3 to 7, a King only pins 9 and 10, an Ace
  // only pin 1.
  const Case kCases[] = {
      {"7@5", '9', {6, 7, 8, 9, 10}},
      {"7@5", '4', {1, 2, 3, 4}},
      {"7@5", '7', {5}},  // a rank already on the rack only covers it
      {"3@2 9@8", '5', {3, 4, 5, 6, 7}},
      {"3@2 9@8", 'K', {9, 10}},
      {"3@2 9@8", 'A', {1}},
      {"3@2 9@8", '9', {8}},
      {"3@1", '2', {}},  // fits nowhere: only a miss is possible
      {"A@1 K@10", 'A', {1}},
      {"A@1 K@10", '7', {2, 3, 4, 5, 6, 7, 8, 9}},
      {"2@1 3@2 4@3 5@4 6@5 7@6 8@7 9@8 T@9", 'J', {10}},
      {"2@1 3@2 4@3 5@4 6@5 7@6 8@7 9@8 T@9", 'A', {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rack << " then " << c.rank);
    auto game = play_script({c.rack});
    game->CurrentCard = card(c.rank);
    EXPECT_EQ(allowed_pins(*game), c.pins);
    // A refused placement changes nothing.
    const TFrameRecord before = game->GetFrame(1);
    for (int32_t p = 0; p <= 11; ++p) {
      if (game->CanPlace(p)) continue;
      EXPECT_FALSE(game->PlaceCard(p)) << p;
    }
    EXPECT_EQ(game->GetFrame(1), before);
    EXPECT_EQ(game->CurrentCard, card(c.rank));
  }
}

TEST(Placement, CoverKeepsOnlyTheCardJustCovered) {
  // The scripted deck deals the 7s as Clubs, Diamonds, Hearts. The third moves Diamonds into
  // Under, and the slot no longer holds the Clubs 7. A cover fills no new pin, so PinsDown stays
  // 1.
  auto game = play_script({"7@5 7@5"});
  TFrameRecord frame = game->GetFrame(1);
  EXPECT_EQ(frame.PinsDown, 1);
  EXPECT_TRUE(frame.Pins[4].Occupied);
  EXPECT_TRUE(frame.Pins[4].Covered);
  EXPECT_EQ(frame.Pins[4].Card, (TCard{TSuit::Diamonds, 7, '7'}));
  EXPECT_EQ(frame.Pins[4].Under, (TCard{TSuit::Clubs, 7, '7'}));

  game = play_script({"7@5 7@5 7@5"});
  frame = game->GetFrame(1);
  EXPECT_EQ(frame.PinsDown, 1);
  EXPECT_EQ(frame.Pins[4].Card, (TCard{TSuit::Hearts, 7, '7'}));
  EXPECT_EQ(frame.Pins[4].Under, (TCard{TSuit::Diamonds, 7, '7'}));
}

TEST(Placement, SecondMissEndsTheFirstBallFourthEndsTheFrame) {
  // The second miss closes the first ball at 4 pins, so the 5 belongs to the second ball and
  // raises PinsDown alone. The first bare M takes a King, hence rank 13. Kind stays 0 while the
  // frame is open.
  auto game = play_script({"1 2 3 M 4 M 5 M"});
  TFrameRecord frame = game->GetFrame(1);
  EXPECT_EQ(game->CurrentFrame, 1);
  EXPECT_EQ(frame.FirstBallPins, 4);
  EXPECT_EQ(frame.PinsDown, 5);
  EXPECT_EQ((std::array<bool, 4>{true, true, true, false}), frame.MissTaken);
  EXPECT_EQ(frame.MissCards[0].Rank, 13);
  EXPECT_EQ(frame.Kind, 0);

  ASSERT_TRUE(game->TakeMiss());
  frame = game->GetFrame(1);
  EXPECT_EQ(frame.Kind, KindOpen);
  EXPECT_EQ(frame.FrameScore, 5);
  EXPECT_EQ(game->CurrentFrame, 2);
  EXPECT_TRUE(game->RackReset);
  EXPECT_EQ(game->GetFrame(2).PinsDown, 0);
}

TEST(Placement, TenPinsWithAtMostOneMissIsAStrike) {
  auto game = play_script({"1 2 3 M 4 5 6 7 8 9 10"});
  const TFrameRecord frame = game->GetFrame(1);
  EXPECT_EQ(frame.Kind, KindStrike);
  EXPECT_EQ(frame.FirstBallPins, 10);
  EXPECT_EQ(game->CurrentFrame, 2);
}

TEST(Placement, PinAndFrameNumbersOutsideTheRange) {
  TPinvale game(TDeck(1));
  const TCard dealt = game.CurrentCard;
  EXPECT_FALSE(game.PlaceCard(0));
  EXPECT_FALSE(game.PlaceCard(11));
  EXPECT_FALSE(game.PlaceCard(-1));
  EXPECT_EQ(game.CurrentCard, dealt);
  EXPECT_EQ(game.GetFrame(1).PinsDown, 0);

  // Pin 3 is filled first so that a lookup falling back to frame 1 would show an occupied Pins[2]
  // and a PinsDown of 1 instead of an empty record.
  ASSERT_TRUE(game.PlaceCard(3));
  for (int32_t n : {0, 11, -5, 1000}) {
    SCOPED_TRACE(n);
    const TFrameRecord zero = game.GetFrame(n);
    EXPECT_FALSE(zero.Pins[0].Occupied || zero.Pins[2].Occupied);
    EXPECT_EQ(zero.PinsDown, 0);
    EXPECT_EQ(zero.Kind, 0);
  }
  EXPECT_EQ(game.GetFrame(1).PinsDown, 1);
  EXPECT_EQ(game.GetFrame(1).Pins[2].Card, dealt);
}

// The miss-slot limit in each state of a frame: which slot the next miss takes, or none.
TEST(Placement, MissSlotLimits) {
  struct Case {
    int32_t frame;
    int32_t bonus_balls;
    bool bonus1_ended;
    std::array<bool, 4> taken;
    int slot;  // 1 to 4, 0 for refused
  };
  // A miss takes the lowest free slot up to a limit: 4 in ordinary play and in the second bonus
  // ball, 2 in the bonus ball after a spare and the first after a strike. With slots 1 and 2 used,
  // a miss is therefore refused until Bonus1Ended is set, and then takes slot 3.
  const Case kCases[] = {
      {5, 0, false, {true, true, true, false}, 4},
      {5, 0, false, {true, true, true, true}, 0},
      {10, 0, false, {true, true, true, false}, 4},
      {10, 1, false, {false, false, false, false}, 1},
      {10, 1, false, {true, false, false, false}, 2},
      {10, 1, false, {true, true, false, false}, 0},
      {10, 2, false, {true, false, false, false}, 2},
      {10, 2, false, {true, true, false, false}, 0},
      {10, 2, true, {true, true, false, false}, 3},
      {10, 2, true, {true, true, true, false}, 4},
      {10, 2, true, {false, false, false, false}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " bonus balls " << c.bonus_balls
                                    << (c.bonus1_ended ? " second" : ""));
    std::vector<std::string> gutters(static_cast<std::size_t>(c.frame - 1), kGutter);
    auto game = play_script(gutters);
    ASSERT_EQ(game->CurrentFrame, c.frame);
    game->BonusBalls = c.bonus_balls;
    // A reference into Frames, not a snapshot: the checks below must see what TakeMiss writes, and
    // it still points at this frame when a fourth miss moves the game on.
    TFrameRecord& frame = game->Frames[static_cast<std::size_t>(c.frame - 1)];
    frame.Bonus1Ended = c.bonus1_ended;
    frame.MissTaken = c.taken;
    const TCard dealt = game->CurrentCard;
    EXPECT_EQ(game->TakeMiss(), c.slot != 0);
    if (c.slot != 0) {
      EXPECT_TRUE(frame.MissTaken[static_cast<std::size_t>(c.slot - 1)]);
      EXPECT_EQ(frame.MissCards[static_cast<std::size_t>(c.slot - 1)], dealt);
    } else {
      EXPECT_EQ(frame.MissTaken, c.taken);
      EXPECT_EQ(game->CurrentCard, dealt);
    }
  }
}

TEST(Game, FramesAreDealtFromTheirOwnSeeds) {
  // A seed near the top of the range: the frame seeds wrap in 32 bits.
  const int32_t seed = INT32_MAX - 250;
  std::vector<int32_t> seeds;
  TPinvale game(TDeck(seed), [&seeds](int32_t s) {
    seeds.push_back(s);
    return TDeck(s);
  });
  EXPECT_EQ(game.CurrentCard,
            TDeck(static_cast<int32_t>(static_cast<uint32_t>(seed) + 100u)).Cards[0]);
  while (!game.GameOver) ASSERT_TRUE(game.TakeMiss());
  EXPECT_TRUE(game.GameOver);
  std::vector<int32_t> expected;
  // One deck per frame, asked for in order. Frame 2 gets INT32_MAX - 50; frame 3 passes the top
  // and becomes INT32_MIN + 49. Adding as uint32_t gives that wrap without signed overflow.
  for (uint32_t f = 1; f <= 10; ++f)
    expected.push_back(static_cast<int32_t>(static_cast<uint32_t>(seed) + 100u * f));
  EXPECT_EQ(seeds, expected);
  EXPECT_EQ(game.Seed, seed);
}

TEST(Game, DealsTheDailyReferenceCards) {
  TPinvale game(TDeck(DailySeed(encode_date(2025, 9, 13), 12345)));
  EXPECT_EQ(game.CurrentCard, (TCard{TSuit::Hearts, 2, '2'}));
  ASSERT_TRUE(game.TakeMiss());
  EXPECT_EQ(game.CurrentCard, (TCard{TSuit::Hearts, 5, '5'}));
}

TEST(Game, NewGameStartsFrameOneAgain) {
  auto game = play_script({kStrike, "1 2 M"});
  TPinvale fresh(TDeck(kScriptSeed), scripted_decks(kScriptSeed, {kStrike, "1 2 M"}));
  game->NewGame();
  EXPECT_EQ(game->CurrentFrame, 1);
  EXPECT_EQ(game->CurrentCard, fresh.CurrentCard);
  EXPECT_EQ(game->TotalScore, 0);
  EXPECT_FALSE(game->GameOver);
  EXPECT_EQ(game->GetFrame(1).PinsDown, 0);
  EXPECT_EQ(game->GetFrame(1).Kind, 0);
  EXPECT_EQ(game->GetFrame(2).PinsDown, 0);
  // play_moves checks the rank of each dealt card, so this also shows that frame 1's deck starts
  // over.
  play_moves(*game, kStrike);
  EXPECT_EQ(game->CurrentFrame, 2);
}

TEST(Game, NoMoveAfterGameOver) {
  auto game = play_script({"1 2"});
  // After the Ace and the 2 the scripted deck goes on with the Three of Clubs, which pin 3 would
  // accept, so the refusals below come from the game being over.
  game->SetGameOver(true);
  const TFrameRecord before = game->GetFrame(1);
  const TCard dealt = game->CurrentCard;
  EXPECT_FALSE(game->CanPlace(3));
  EXPECT_FALSE(game->PlaceCard(3));
  EXPECT_FALSE(game->TakeMiss());
  EXPECT_EQ(game->GetFrame(1), before);
  EXPECT_EQ(game->CurrentCard, dealt);
}

}  // namespace
}  // namespace engine
