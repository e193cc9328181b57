// The house player: legal and deterministic on every deal, blind to the order of the cards to
// come, and stronger than the simple policies.
#include "engine/house_player.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/random_generator.h"
#include "engine/simple_policies.h"

namespace engine {
namespace {

// A cheap search of the same kind, so that thousands of deals stay quick.
HouseSettings cheap() {
  HouseSettings s;
  s.rollouts = 2;
  return s;
}

// Replays a house game's moves on its deal: every move must be accepted, every card must have a
// move, and the score sheet must be the one reported.
void expect_replays(int32_t seed, const HouseGame& house) {
  TPinvale game(TDeck{seed});
  std::size_t k = 0;
  for (; !game.GameOver; ++k) {
    ASSERT_LT(k, house.moves.size()) << "a card was dealt that has no move";
    const int pin = house.moves[k];
    ASSERT_TRUE(pin == 0 ? game.TakeMiss() : game.PlaceCard(pin)) << "move " << k;
  }
  ASSERT_EQ(k, house.moves.size());
  for (std::size_t f = 0; f < 10; ++f) ASSERT_EQ(house.frame_scores[f], game.Frames[f].FrameScore);
  ASSERT_EQ(house.total, game.TotalScore);
  ASSERT_EQ(std::accumulate(house.frame_scores.begin(), house.frame_scores.end(), 0), house.total);
}

// Two thousand deals in eight shards, so that ctest runs them side by side.
class HousePlayerLegal : public ::testing::TestWithParam<int> {};

TEST_P(HousePlayerLegal, EveryMoveIsLegal) {
  std::mt19937 dates(static_cast<uint32_t>(19 + GetParam()));
  for (int i = 0; i < 250; ++i) {
    const int32_t seed = static_cast<int32_t>(dates());
    SCOPED_TRACE(seed);
    HouseGame house;
    ASSERT_NO_THROW(house = play_house_game(seed, cheap()));
    ASSERT_NO_FATAL_FAILURE(expect_replays(seed, house));
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, HousePlayerLegal, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& shard) {
                           return "Shard" + std::to_string(shard.param);
                         });

TEST(HousePlayer, FullStrengthGamesAreLegal) {
  for (int day = 0; day < 1; ++day) {
    const int32_t seed = DailySeed(encode_date(2026, 12, 20 + day), 12345);
    SCOPED_TRACE(seed);
    ASSERT_NO_FATAL_FAILURE(expect_replays(seed, play_house_game(seed)));
  }
}

TEST(HousePlayer, LeavesTheDealAndTheSharedGeneratorAlone) {
  const int32_t seed = DailySeed(encode_date(2025, 9, 13), 12345);
  const HouseGame first = play_house_game(seed, cheap());
  // Whatever the shared generator was doing before, the house plays the same game...
  SetRandomSeed(777);
  (void)Random(10);
  EXPECT_EQ(play_house_game(seed, cheap()), first);
  // ...and the date's deal is still the one every caller gets (its pinned first cards).
  TDeck deck(DailySeed(encode_date(2025, 9, 13), 12345) + 100);
  EXPECT_EQ(deck.Cards[0].Rank, 2);
  EXPECT_EQ(deck.Cards[1].Rank, 5);
  EXPECT_EQ(deck.Cards[4].Rank, 12);
}

// The game a forked process computes, as bytes: frame scores, total, moves.
std::vector<int> game_in_child(int32_t seed) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const HouseGame g = play_house_game(seed);
    std::vector<int> out(g.frame_scores.begin(), g.frame_scores.end());
    out.push_back(g.total);
    out.insert(out.end(), g.moves.begin(), g.moves.end());
    const std::size_t bytes = out.size() * sizeof(int);
    const bool ok = ::write(fds[1], out.data(), bytes) == static_cast<ssize_t>(bytes);
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  std::vector<int> got;
  int value = 0;
  while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
    got.push_back(value);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got : std::vector<int>{};
}

TEST(HousePlayer, SameGameOnTwoRunsAndInTwoProcesses) {
  const int32_t seed = DailySeed(encode_date(2026, 3, 1), 54321);
  const HouseGame once = play_house_game(seed);
  EXPECT_EQ(play_house_game(seed), once);
  std::vector<int> here(once.frame_scores.begin(), once.frame_scores.end());
  here.push_back(once.total);
  here.insert(here.end(), once.moves.begin(), once.moves.end());
  EXPECT_EQ(game_in_child(seed), here);
}

// The house games of a fixed set of dates, at full strength as the door plays them, folded into
// one number (FNV-1a over each game's moves and total). A board keeps the house game of every
// date it has shown and trusts a kept game while its house player version is this one, so any
// change that plays one of these dates differently must raise kHousePlayerVersion: else two
// nodes, or two boards of a league, show different house games for one date.
uint64_t house_signature() {
  struct Deal {
    int year, month, day;
    int32_t site_value;
  };
  constexpr Deal kDeals[] = {
      {2024, 2, 29, 12345}, {2025, 3, 16, 12345}, {2025, 9, 13, 12345},
      {2026, 1, 1, 58213},  {2026, 7, 4, 58213},  {2026, 12, 31, 12345},
  };
  uint64_t hash = 14695981039346656037u;
  const auto fold = [&hash](int value) {
    hash = (hash ^ static_cast<uint64_t>(static_cast<uint32_t>(value))) * 1099511628211u;
  };
  for (const Deal& d : kDeals) {
    const HouseGame game =
        play_house_game(DailySeed(encode_date(d.year, d.month, d.day), d.site_value));
    for (const int8_t move : game.moves) fold(move);
    fold(game.total);
  }
  return hash;
}

TEST(HousePlayer, PinnedGamesOfAFixedSetOfDates) {
  // The version these games were signed under, and their signature.
  constexpr uint32_t kSignedVersion = 2;
  constexpr uint64_t kSignature = 18337354045967567732u;
  const uint64_t signature = house_signature();
  if (signature == kSignature) {
    EXPECT_EQ(kHousePlayerVersion, kSignedVersion)
        << "kHousePlayerVersion was raised: pin it here too (kSignedVersion = "
        << kHousePlayerVersion << ")";
  } else if (kHousePlayerVersion == kSignedVersion) {
    ADD_FAILURE() << "The house now plays these dates differently from house player version "
                  << kSignedVersion << ". Boards trust the house games they kept while the "
                  << "version stays the same, so nodes and league boards would show different "
                  << "house games for one date. Raise kHousePlayerVersion in "
                  << "engine/house_player.h to " << kSignedVersion + 1
                  << ", then pin it here: kSignedVersion = " << kSignedVersion + 1
                  << ", kSignature = " << signature << "u.";
  } else {
    ADD_FAILURE() << "kHousePlayerVersion is now " << kHousePlayerVersion
                  << ": pin its games here: kSignedVersion = " << kHousePlayerVersion
                  << ", kSignature = " << signature << "u.";
  }
}

// Frame 1 dealt from a deck whose cards after the first `keep` are put in another order; every
// other frame as usual.
TPinvale game_with_frame_one_changed_after(int32_t seed, int keep) {
  return TPinvale(TDeck{seed}, [seed, keep](int32_t deck_seed) {
    TDeck deck(deck_seed);
    if (deck_seed == seed + 100) std::reverse(deck.Cards.begin() + keep, deck.Cards.end());
    return deck;
  });
}

TEST(HousePlayer, DecidesFromTheCardsSeenNotTheCardsToCome) {
  const int32_t seed = DailySeed(encode_date(2026, 6, 15), 12345);
  constexpr int kKeep = 8;
  TPinvale usual(TDeck{seed});
  TPinvale changed = game_with_frame_one_changed_after(seed, kKeep);
  const HouseGame a = play_house_game_on(usual, 99, cheap());
  const HouseGame b = play_house_game_on(changed, 99, cheap());
  ASSERT_GE(a.moves.size(), static_cast<std::size_t>(kKeep));
  ASSERT_GE(b.moves.size(), static_cast<std::size_t>(kKeep));
  EXPECT_TRUE(std::equal(a.moves.begin(), a.moves.begin() + kKeep, b.moves.begin()))
      << "the first moves saw the same cards and must be the same";
  EXPECT_NE(a, b) << "the changed deck was meant to change the game";
}

TEST(HousePlayer, BeatsEverySimplePolicyOnAFixedSetOfDates) {
  const Policy policies[] = {first_legal_pin, last_legal_pin, nearest_natural_pin, most_room_left};
  const CalendarDate first = encode_date(2025, 1, 1);
  constexpr int kDates = 20;
  HouseSettings settings;
  settings.rollouts = 40;
  int house = 0;
  int best_simple = 0;
  for (Policy policy : policies) {
    int sum = 0;
    for (int d = 0; d < kDates; ++d)
      sum += play_policy_game(DailySeed(first + 15 * d, 12345), policy).total;
    best_simple = std::max(best_simple, sum);
  }
  for (int d = 0; d < kDates; ++d)
    house += play_house_game(DailySeed(first + 15 * d, 12345), settings).total;
  EXPECT_GT(house, best_simple + 5 * kDates)
      << "mean " << house / kDates << " against " << best_simple / kDates;
}

}  // namespace
}  // namespace engine
