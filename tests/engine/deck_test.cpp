#include "engine/deck.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/card.h"
#include "engine/daily_seed.h"
#include "engine/random_generator.h"

namespace engine {
namespace {

std::string first_cards(TDeck& deck, int count) {
  static constexpr const char* kSuits = "CDHS";
  std::string text;
  for (int i = 0; i < count; ++i) {
    const TCard card = deck.Draw();
    if (!text.empty()) text += ' ';
    text += card.RankChar;
    text += kSuits[static_cast<int>(card.Suit)];
  }
  return text;
}

// The shuffle written out again over the standard library's MT19937, whose init_genrand and
// output sequence are those of the reference generator.
std::array<TCard, 52> reference_shuffle(int32_t seed) {
  TDeck ordered(0);
  ordered.BuildCards();
  std::mt19937 mt(static_cast<uint32_t>(seed));
  for (int i = 51; i >= 1; --i) {
    const auto j = static_cast<std::size_t>((static_cast<uint64_t>(mt()) * (i + 1)) >> 32);
    std::swap(ordered.Cards[static_cast<std::size_t>(i)], ordered.Cards[j]);
  }
  return ordered.Cards;
}

TEST(RankToChar, EveryRank) {
  EXPECT_EQ(RankToChar(1), 'A');
  EXPECT_EQ(RankToChar(2), '2');
  EXPECT_EQ(RankToChar(9), '9');
  EXPECT_EQ(RankToChar(10), 'T');
  EXPECT_EQ(RankToChar(11), 'J');
  EXPECT_EQ(RankToChar(12), 'Q');
  EXPECT_EQ(RankToChar(13), 'K');
  EXPECT_EQ(RankToChar(0), '?');
  EXPECT_EQ(RankToChar(14), '?');
  EXPECT_EQ(RankToChar(255), '?');
}

TEST(Deck, BuildCardsIsSuitMajor) {
  TDeck deck(1);
  deck.BuildCards();
  EXPECT_EQ(deck.Cards[0], (TCard{TSuit::Clubs, 1, 'A'}));
  EXPECT_EQ(deck.Cards[12], (TCard{TSuit::Clubs, 13, 'K'}));
  EXPECT_EQ(deck.Cards[13], (TCard{TSuit::Diamonds, 1, 'A'}));
  EXPECT_EQ(deck.Cards[13 * 2 + 9], (TCard{TSuit::Hearts, 10, 'T'}));
  EXPECT_EQ(deck.Cards[51], (TCard{TSuit::Spades, 13, 'K'}));
}

TEST(Deck, ReferenceDeals) {
  TDeck seed_one(1);
  EXPECT_EQ(first_cards(seed_one, 5), "5S 2C JS 3S 8H");

  const int32_t daily = DailySeed(encode_date(2025, 9, 13), 12345);
  TDeck first_frame(static_cast<int32_t>(static_cast<uint32_t>(daily) + 100u));
  EXPECT_EQ(first_cards(first_frame, 5), "2H 5H 3D 6C QH");
}

TEST(Deck, ShuffleMatchesTheReferenceGeneratorForAnySeed) {
  const int32_t kSeeds[] = {1, 0, -1, INT32_MIN, INT32_MAX, 296145149, -296145149, 5489};
  for (int32_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    // Leave the generator on an unrelated seed first, so no deck continues another's sequence.
    SetRandomSeed(424242);
    Random(2);
    const TDeck deck(seed);
    EXPECT_EQ(deck.Cards, reference_shuffle(seed));
    EXPECT_EQ(deck.Position, 0);
    EXPECT_EQ(deck.Seed, seed);
    std::set<std::pair<int, int>> distinct;
    for (const TCard& card : deck.Cards) {
      distinct.insert({static_cast<int>(card.Suit), card.Rank});
      EXPECT_EQ(card.RankChar, RankToChar(card.Rank));
    }
    EXPECT_EQ(distinct.size(), 52u);
  }
}

TEST(Deck, DrawsFiftyTwoThenThrows) {
  TDeck deck(7);
  for (int i = 0; i < 52; ++i) {
    ASSERT_TRUE(deck.HasCards());
    EXPECT_EQ(deck.Draw(), deck.Cards[static_cast<std::size_t>(i)]);
  }
  EXPECT_FALSE(deck.HasCards());
  try {
    deck.Draw();
    FAIL() << "a 53rd card was dealt";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No more cards in deck");
  }
  EXPECT_EQ(deck.Position, 52);
}

TEST(Generator, SeedVariableRestartsOrContinuesTheSequence) {
  std::mt19937 reference(99);
  SetRandomSeed(99);
  for (int i = 0; i < 1500; ++i) {  // past two regenerations of the state
    const auto expected = static_cast<uint32_t>(reference());
    ASSERT_EQ(Random(1000000),
              static_cast<int32_t>((static_cast<uint64_t>(expected) * 1000000u) >> 32))
        << i;
  }
  // The seed variable now holds ~99: setting that very value continues the sequence.
  SetRandomSeed(~99);
  EXPECT_EQ(Random(INT32_MAX),
            static_cast<int32_t>((static_cast<uint64_t>(reference()) * INT32_MAX) >> 32));
  // Setting 99 again starts over.
  SetRandomSeed(99);
  std::mt19937 restarted(99);
  EXPECT_EQ(Random(65536), static_cast<int32_t>(restarted() >> 16));
}

TEST(Generator, RandomStaysInRange) {
  SetRandomSeed(3);
  for (int n : {1, 2, 52, 89999}) {
    for (int i = 0; i < 200; ++i) {
      const int32_t r = Random(n);
      ASSERT_TRUE(r >= 0 && r < n) << n;
    }
  }
}

// The generator is process-wide, so its untouched start can only be seen in a new process.
TEST(GeneratorDeathTest, UnseededStartsFromSeedZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::mt19937 reference(0);
        const bool same = Random(65536) == static_cast<int32_t>(reference() >> 16);
        std::exit(same ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(RandomizeSeed, PacksTheTimeOfDay) {
  struct Case {
    TimeOfDay now;
    uint32_t seed;
  };
  const Case kCases[] = {
      {{0, 0, 0, 0}, 0u},
      {{13, 45, 30, 99}, ((30u * 256 + 99) << 16) + 13u * 256 + 45},
      {{23, 59, 59, 99}, ((59u * 256 + 99) << 16) + 23u * 256 + 59},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    RandomizeSeed(c.now);
    std::mt19937 reference(c.seed);
    EXPECT_EQ(Random(65536), static_cast<int32_t>(reference() >> 16));
  }
}

TEST(DailySeed, DaysSince1900TimesOneHundredThousandCutTo32Bits) {
  struct Case {
    double date;
    int32_t site;
    int32_t seed;
  };
  const Case kCases[] = {
      {2, 12345, 12345},                              // 1 January 1900 is day 0
      {3, 12345, 112345},                             //
      {45913, 12345, 296145049},                      // 45911 * 100000 + 12345 - 2^32
      {45913.75, 12345, 296145049},                   // the time of day does not count
      {45913, -7, 296132697},                         //
      {23476, 0, static_cast<int32_t>(2347400000u)},  // negative as signed
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DailySeed(c.date, c.site), c.seed);
  }
  EXPECT_LT(DailySeed(23476, 0), 0);
  const double day = encode_date(2025, 9, 13);
  EXPECT_EQ(static_cast<uint32_t>(DailySeed(day + 1, 12345)) -
                static_cast<uint32_t>(DailySeed(day, 12345)),
            100000u);
}

TEST(DailySeed, ValuesThatAreNoDateStillGiveASeed) {
  EXPECT_EQ(DailySeed(std::numeric_limits<double>::quiet_NaN(), 12345), 12345);
  EXPECT_EQ(DailySeed(std::numeric_limits<double>::infinity(), 12345), 12345);
  EXPECT_EQ(DailySeed(1e300, 12345), 12345);
}

// Pins every card of every frame of three years of dates with SiteValue 12345. Any change to
// the generator, the shuffle, the daily seed or the frame seeds changes this number, and with
// it the cards every installation deals: it must only ever change with a stated reason.
TEST(Deck, PinnedDealsOfManyDates) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  const double first = encode_date(2024, 1, 1);
  const double last = encode_date(2026, 12, 31);
  for (double date = first; date <= last; date += 1) {
    const uint32_t seed = static_cast<uint32_t>(DailySeed(date, 12345));
    for (uint32_t frame = 1; frame <= 10; ++frame) {
      TDeck deck(static_cast<int32_t>(seed + 100u * frame));
      while (deck.HasCards()) {
        const TCard card = deck.Draw();
        hash = (hash ^ static_cast<uint64_t>(13 * static_cast<int>(card.Suit) + card.Rank)) *
               1099511628211u;
      }
    }
  }
  EXPECT_EQ(hash, 13747816735323765285u);
}

}  // namespace
}  // namespace engine
