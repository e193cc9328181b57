#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pinvale.h"
#include "tests/engine/scripted_game.h"

namespace engine {
namespace {

using namespace testing_support;

// Pins 1 to 9 each taking all four cards of their rank (36 cards: three covers each), then the
// Ten on pin 10: a strike that leaves 16 cards in the deck (minus any miss taken before).
const std::string kCoveredRack =
    "1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 5 5 5 5 6 6 6 6 7 7 7 7 8 8 8 8 9 9 9 9";

std::vector<std::string> frames(std::vector<std::string> first, int gutters_before = 0) {
  std::vector<std::string> all(static_cast<std::size_t>(gutters_before), kGutter);
  all.insert(all.end(), first.begin(), first.end());
  return all;
}

std::string join(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : " ") + p;
  return text;
}

struct ScoreCase {
  const char* name;
  std::vector<std::string> frames;
  std::vector<int32_t> scores;  // FrameScore of frames 1, 2, ...
  std::vector<int32_t> totals;  // RunningTotal of frames 1, 2, ...
  int32_t total;
  bool over;
};

void expect_scores(const ScoreCase& c) {
  SCOPED_TRACE(c.name);
  auto game = play_script(c.frames);
  if (testing::Test::HasFatalFailure()) return;
  for (std::size_t i = 0; i < c.scores.size(); ++i)
    EXPECT_EQ(game->GetFrame(static_cast<int32_t>(i + 1)).FrameScore, c.scores[i])
        << "frame " << i + 1;
  for (std::size_t i = 0; i < c.totals.size(); ++i)
    EXPECT_EQ(game->GetFrame(static_cast<int32_t>(i + 1)).RunningTotal, c.totals[i])
        << "frame " << i + 1;
  EXPECT_EQ(game->TotalScore, c.total);
  EXPECT_EQ(game->GameOver, c.over);
  if (c.over) {
    EXPECT_EQ(game->BonusBalls, 0);
    EXPECT_EQ(game->GetFrame(10).RunningTotal, game->TotalScore);
  }
}

std::vector<int32_t> repeat(int32_t value, int count) {
  return std::vector<int32_t>(static_cast<std::size_t>(count), value);
}

std::vector<int32_t> concat(std::vector<int32_t> a, std::vector<int32_t> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Scoring, FramesOneToNine) {
  const ScoreCase kCases[] = {
      {"spare followed by a first ball of 4",
       {"1 2 3 4 5 6 7 M M 8 9 10", "1 2 3 4 M M M M"},
       {14, 4},
       {14, 18},
       18,
       false},
      {"spare followed by a spare whose first ball has no pins",
       {"1 2 3 4 5 6 7 M M 8 9 10", join({"M M", kStrike})},
       {10, 10},
       {10, 0},
       20,
       false},
      {"strike then an open 6", {kStrike, "1 2 3 M M 4 5 6 M M"}, {16, 6}, {16, 22}, 22, false},
      {"strike, strike, gutter", {kStrike, kStrike, kGutter}, {20, 10, 0}, {20, 30, 30}, 30, false},
      {"strike, strike, open 2",
       {kStrike, kStrike, "1 2 M M M M"},
       {22, 12, 2},
       {22, 34, 36},
       36,
       false},
      {"strike waits for two more balls", {kStrike, kStrike}, {20, 10}, {0, 0}, 30, false},
      {"a spare waits for the next frame", {"M M 1 2 3 4 5 6 7 8 9 10"}, {10}, {0}, 10, false},
  };
  for (const ScoreCase& c : kCases) expect_scores(c);
}

TEST(Scoring, WholeGames) {
  std::vector<std::string> perfect(9, kStrike);
  perfect.push_back(join({kStrike, kStrike, kStrike}));
  const ScoreCase kCases[] = {
      {"twelve strikes",
       perfect,
       repeat(30, 10),
       {30, 60, 90, 120, 150, 180, 210, 240, 270, 300},
       300,
       true},
      {"gutter game", std::vector<std::string>(10, kGutter), repeat(0, 10), repeat(0, 10), 0, true},
      {"tenth frame open: over at the fourth miss", frames({"1 2 M M M M"}, 9),
       concat(repeat(0, 9), {2}), concat(repeat(0, 9), {2}), 2, true},
      {"strike, then a tenth-frame spare 7 and 3 with bonus ball 5",
       frames({kStrike, "1 2 3 4 5 6 7 M M 8 9 10 1 2 3 4 5 M M"}, 8),
       concat(repeat(0, 8), {20, 15}), concat(repeat(0, 8), {20, 35}), 35, true},
      {"strike, then a tenth-frame strike with bonus balls 6 and 2",
       frames({kStrike, join({kStrike, "1 2 3 4 5 6 M M 7 8 M M"})}, 8),
       concat(repeat(0, 8), {26, 18}), concat(repeat(0, 8), {26, 44}), 44, true},
      // The strike ball's miss uses slot 1, so the first bonus ball ends at its first miss.
      {"tenth-frame strike taken with one miss", frames({"1 2 3 M 4 5 6 7 8 9 10 1 2 M 3 M M"}, 9),
       concat(repeat(0, 9), {13}), concat(repeat(0, 9), {13}), 13, true},
      // After a strike with the first bonus ball the second gets a fresh rack; as the rules
      // stand, miss slots 1 and 2 that neither ball used stay free for it.
      {"tenth frame: strike, strike, then 2",
       frames({kStrike, join({kStrike, kStrike, "1 2 M M M M"})}, 8),
       concat(repeat(0, 8), {30, 22}), concat(repeat(0, 8), {30, 52}), 52, true},
      {"ninth-frame spare gets the tenth frame's first ball",
       frames({"1 2 3 4 5 M M 6 7 8 9 10", "1 2 3 M M M M"}, 8), concat(repeat(0, 8), {13, 3}),
       concat(repeat(0, 8), {13, 16}), 16, true},
  };
  for (const ScoreCase& c : kCases) expect_scores(c);
}

// A first bonus ball that ends with no pins has ended all the same: the second bonus ball is
// played on the same rack with miss slots 3 and 4 and scores the pins it adds.
TEST(Scoring, FirstBonusBallWithNoPins) {
  expect_scores({"ninth strike, tenth strike, bonus balls 0 and 3",
                 frames({kStrike, join({kStrike, "M M 1 2 3 M M"})}, 8),
                 concat(repeat(0, 8), {20, 13}), concat(repeat(0, 8), {20, 33}), 33, true});

  auto game = play_script(frames({kStrike, join({kStrike, "M M"})}, 8));
  const TFrameRecord tenth = game->GetFrame(10);
  EXPECT_TRUE(tenth.Bonus1Ended);
  EXPECT_EQ(tenth.Bonus1Pins, 0);
  EXPECT_EQ(game->BonusBalls, 2);
  EXPECT_FALSE(game->GameOver);
  EXPECT_TRUE(game->TakeMiss()) << "the second bonus ball has its own miss slots";
  EXPECT_TRUE(game->GetFrame(10).MissTaken[2]);
}

// Only the tenth frame's bonus balls can run a deck out. A ball cut short that way is scored
// with the pins it rolled, so neither the tenth frame nor the ninth frame's bonus is lost.
TEST(Scoring, DeckRunsOutInABonusBall) {
  const ScoreCase kCases[] = {
      {"during the first bonus ball after a strike",
       frames({kStrike, join({kCoveredRack,
                              "KM 10 T@1 T@1 T@1 J@2 J@2 J@2 J@2 Q@3 Q@3 Q@3 Q@3 "
                              "K@4 K@4 K@4"})},
              8),
       concat(repeat(0, 8), {24, 14}), concat(repeat(0, 8), {24, 38}), 38, true},
      {"at the very end of the first bonus ball",
       frames({kStrike, join({kCoveredRack,
                              "10 T@1 T@1 T@1 J@2 J@2 J@2 J@2 Q@3 Q@3 Q@3 Q@3 "
                              "K@4 K@4 KM KM"})},
              8),
       concat(repeat(0, 8), {24, 14}), concat(repeat(0, 8), {24, 38}), 38, true},
      {"during the second bonus ball",
       frames({kStrike, join({kCoveredRack,
                              "10 T@1 T@1 T@1 JM JM J@2 J@2 Q@3 Q@3 Q@3 Q@3 "
                              "K@4 K@4 K@4 K@4"})},
              8),
       concat(repeat(0, 8), {21, 14}), concat(repeat(0, 8), {21, 35}), 35, true},
      {"during the bonus ball after a spare",
       frames({kStrike,
               "1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 5 5 5 5 6 6 6 6 7 7 7 7 8 8 8 8 JM JM "
               "9 9 9 9 10 T@1 T@1 T@1 J@2 J@2 Q@3 Q@3 Q@3 Q@3 K@4 K@4 K@4 K@4"},
              8),
       concat(repeat(0, 8), {20, 14}), concat(repeat(0, 8), {20, 34}), 34, true},
  };
  for (const ScoreCase& c : kCases) expect_scores(c);

  auto game = play_script(kCases[0].frames);
  EXPECT_FALSE(game->Deck->HasCards());
  const TFrameRecord tenth = game->GetFrame(10);
  EXPECT_EQ(tenth.Kind, KindStrike);
  EXPECT_EQ(tenth.RegularPins, 10);
  EXPECT_EQ(tenth.Bonus1Pins, 4);
  EXPECT_EQ(tenth.Bonus2Pins, 0);
  EXPECT_EQ(tenth.BonusPins, 4);
}

TEST(Scoring, TenthFrameBonusRacks) {
  // A spare's bonus ball gets a fresh rack and fresh miss slots 1 and 2.
  auto game = play_script(frames({"1 2 3 4 5 6 7 M M M 8 9 10"}, 9));
  TFrameRecord tenth = game->GetFrame(10);
  EXPECT_EQ(game->BonusBalls, 1);
  EXPECT_TRUE(game->RackReset);
  EXPECT_EQ(tenth.PinsDown, 0);
  EXPECT_FALSE(tenth.Pins[0].Occupied);
  EXPECT_EQ((std::array<bool, 4>{false, false, true, false}), tenth.MissTaken);
  EXPECT_EQ(tenth.MissCards[0], TCard{});
  EXPECT_EQ(tenth.RegularPins, 10);
  EXPECT_EQ(tenth.FirstBallPins, 7);
  EXPECT_EQ(tenth.Kind, KindSpare);

  // The second bonus ball after 6 pins is played on the four pins still standing.
  game = play_script(frames({join({kStrike, "1 2 3 4 5 6 M M"})}, 9));
  tenth = game->GetFrame(10);
  EXPECT_EQ(game->BonusBalls, 2);
  EXPECT_EQ(tenth.Bonus1Pins, 6);
  EXPECT_EQ(tenth.PinsDown, 6);
  EXPECT_TRUE(tenth.Pins[5].Occupied);
  EXPECT_FALSE(game->CanPlace(3));
  EXPECT_TRUE(game->CanPlace(7));
}

TEST(Scoring, QuitKeepsTheLastFrameEnd) {
  auto game = play_script({kStrike, "1 2 3 M M 4 5 6 M M", "1 2 M"});
  game->SetGameOver(true);
  EXPECT_TRUE(game->GameOver);
  EXPECT_EQ(game->TotalScore, 22);
  EXPECT_EQ(game->GetFrame(3).FrameScore, 0);

  game = play_script({"1 2 3 M M 4 5 6 7"});
  game->SetGameOver(true);
  EXPECT_EQ(game->TotalScore, 0);
}

}  // namespace
}  // namespace engine
