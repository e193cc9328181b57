// The house games file: computed once per date and deal, kept whole, and never trusted when it
// is damaged, stale or of another deal.
#include "records/house_games.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/daily_seed.h"
#include "engine/house_player.h"
#include "engine/simple_policies.h"
#include "records_fixture.h"

namespace records_test {
namespace {

using records::house_game_for;
using records::kHouseRecordSize;

constexpr int32_t kSite = 12345;

// One record laid out byte by byte, independently of the encoder.
Bytes raw_house_record(double day, int32_t site, int32_t seed, uint32_t version,
                       const engine::HouseGame& game) {
  Bytes b(592, 0);
  b[0] = 'P';
  b[1] = 'V';
  b[2] = 'H';
  b[3] = 'G';
  poke_i32(b, 4, static_cast<int32_t>(version));
  poke_f64(b, 8, day);
  poke_i32(b, 16, site);
  poke_i32(b, 20, seed);
  poke_i32(b, 24, game.total);
  for (std::size_t f = 0; f < 10; ++f) poke_i32(b, 28 + 4 * f, game.frame_scores[f]);
  b[68] = static_cast<uint8_t>(game.moves.size() & 0xFF);
  b[69] = static_cast<uint8_t>(game.moves.size() >> 8);
  for (std::size_t k = 0; k < game.moves.size(); ++k)
    b[80 + k] = static_cast<uint8_t>(game.moves[k]);
  return b;
}

// A legal game of the date's deal that is not the house's: a kept record is trusted for what it
// says, so finding this one back shows the file was read rather than the game played again.
engine::HouseGame other_legal_game(double day, int32_t site) {
  return engine::play_policy_game(engine::DailySeed(day, site), engine::first_legal_pin);
}

Bytes sound_record(double day, int32_t site, const engine::HouseGame& game) {
  return raw_house_record(day, site, engine::DailySeed(day, site), engine::kHousePlayerVersion,
                          game);
}

// The house player at a cheap setting, so that the file's cases stay quick; one test uses the
// real one.
engine::HouseGame cheap_player(int32_t seed) {
  engine::HouseSettings settings;
  settings.rollouts = 2;
  return engine::play_house_game(seed, settings);
}

// The house player at full strength, as the screens play it.
engine::HouseGame full_player(int32_t seed) { return engine::play_house_game(seed); }

// The cheap one, slowed down, so that processes asking at once are all computing at the same time.
engine::HouseGame slow_player(int32_t seed) {
  ::usleep(200 * 1000);
  return cheap_player(seed);
}

engine::HouseGame house_of(double day, int32_t site) {
  return cheap_player(engine::DailySeed(day, site));
}

Bytes concat(std::vector<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class HouseGamesTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / records::kHouseGamesName; }
  TempDir dir_;
};

TEST_F(HouseGamesTest, ComputedOnceThenReadBack) {
  const double day = date(2026, 12, 22);
  const auto first = house_game_for(dir_.path(), day, kSite, full_player);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, engine::play_house_game(engine::DailySeed(day, kSite)));
  EXPECT_EQ(std::filesystem::file_size(file()), kHouseRecordSize);
  EXPECT_EQ(read_bytes(file()), sound_record(day, kSite, *first)) << "the documented layout";
  // A time of day in the date is the same day.
  EXPECT_EQ(house_game_for(dir_.path(), day + 0.75, kSite, full_player), first);
  EXPECT_EQ(std::filesystem::file_size(file()), kHouseRecordSize);
}

TEST_F(HouseGamesTest, AKeptSoundRecordIsUsedAsItIs) {
  const double day = date(2026, 1, 5);
  const engine::HouseGame planted = other_legal_game(day, kSite);
  ASSERT_NE(planted, house_of(day, kSite));
  write_bytes(file(), sound_record(day, kSite, planted));
  EXPECT_EQ(house_game_for(dir_.path(), day, kSite, cheap_player), planted);
}

TEST_F(HouseGamesTest, DamagedOrStaleRecordsArePlayedAgainAndTheOthersKept) {
  const double day = date(2026, 2, 10);
  const double other_day = date(2026, 2, 9);
  const engine::HouseGame planted = other_legal_game(day, kSite);
  const Bytes other = sound_record(other_day, kSite, other_legal_game(other_day, kSite));
  const int32_t seed = engine::DailySeed(day, kSite);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes b = sound_record(day, kSite, planted);
  b[80 + 3] = static_cast<uint8_t>(b[80 + 3] == 0 ? 1 : 0);
  cases.push_back({"a move changed", b});
  b = sound_record(day, kSite, planted);
  poke_i32(b, 24, planted.total + 1);
  cases.push_back({"the total changed", b});
  b = sound_record(day, kSite, planted);
  poke_i32(b, 28, planted.frame_scores[0] + 1);
  cases.push_back({"a frame score changed", b});
  b = sound_record(day, kSite, planted);
  b[80] = 11;
  cases.push_back({"a move that is no pin", b});
  b = sound_record(day, kSite, planted);
  b[68] = 0xFF;
  b[69] = 0xFF;
  cases.push_back({"a move count past the record", b});
  b = sound_record(day, kSite, planted);
  b[0] = 'X';
  cases.push_back({"the mark damaged", b});
  cases.push_back({"another house player version",
                   raw_house_record(day, kSite, seed, engine::kHousePlayerVersion + 1, planted)});
  cases.push_back(
      {"computed for another seed", raw_house_record(day, kSite, seed + 1, 1, planted)});
  b = sound_record(day, kSite, planted);
  b.resize(300);
  cases.push_back({"a half-written last record", b});
  cases.push_back({"not a record at all", Bytes(kHouseRecordSize, 0xA5)});

  const engine::HouseGame house = house_of(day, kSite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The damaged record first, then the sound one of the day before: the damage must not
    // cost the other date.
    Bytes damaged = c.bytes;
    if (damaged.size() == kHouseRecordSize) {
      write_bytes(file(), concat({damaged, other}));
    } else {
      write_bytes(file(), concat({other, damaged}));
    }
    EXPECT_EQ(house_game_for(dir_.path(), day, kSite, cheap_player), house);
    EXPECT_EQ(read_bytes(file()), concat({other, sound_record(day, kSite, house)}))
        << "the file holds the sound records in date order";
  }
}

TEST_F(HouseGamesTest, EachDealOfADateIsKeptApart) {
  const double day = date(2026, 3, 3);
  const auto board = house_game_for(dir_.path(), day, kSite, cheap_player);
  const auto league = house_game_for(dir_.path(), day, 777, cheap_player);
  ASSERT_TRUE(board && league);
  EXPECT_EQ(*board, house_of(day, kSite));
  EXPECT_EQ(*league, house_of(day, 777));
  EXPECT_EQ(std::filesystem::file_size(file()), 2 * kHouseRecordSize);
  EXPECT_EQ(house_game_for(dir_.path(), day, kSite, cheap_player), board);
}

TEST_F(HouseGamesTest, NodesAskingAtOnceLoseNoDate) {
  // Each process computes a different date at the same moment; two more ask for the first.
  constexpr int kDates = 5;
  const double first = date(2026, 4, 1);
  std::vector<pid_t> children;
  for (int i = 0; i < kDates + 2; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const double day = first + (i < kDates ? i : 0);
      const auto game = house_game_for(dir_.path(), day, kSite, slow_player);
      ::_exit(game && *game == house_of(day, kSite) ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<records::HouseRecord> kept = records::read_house_records(dir_.path());
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(kDates)) << "one record per date, none lost";
  for (int i = 0; i < kDates; ++i) {
    EXPECT_EQ(kept[static_cast<std::size_t>(i)].date, first + i);
    EXPECT_TRUE(records::house_record_sound(kept[static_cast<std::size_t>(i)], first + i, kSite));
  }
}

TEST_F(HouseGamesTest, StillAnsweredWhenNothingCanBeKept) {
  const double day = date(2026, 5, 5);
  std::filesystem::create_directory(file());  // in the way of the file
  EXPECT_EQ(house_game_for(dir_.path(), day, kSite, cheap_player), house_of(day, kSite));
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

// The file is derived and anyone may grow it: only its newest records are read, and a rewrite
// keeps it within that many, dropping the oldest dates (played again if ever asked for).
TEST_F(HouseGamesTest, OnlyTheNewestRecordsAreReadAndKept) {
  constexpr std::size_t kMax = records::kHouseRecordsMax;
  const double old_day = date(2001, 1, 1);
  const double new_day = date(2026, 6, 1);
  const engine::HouseGame old_planted = other_legal_game(old_day, kSite);
  const engine::HouseGame new_planted = other_legal_game(new_day, kSite);
  {
    // An old sound record, then a sparse run of zeros past the bound, then a new sound record.
    write_bytes(file(), sound_record(old_day, kSite, old_planted));
    const Bytes last = sound_record(new_day, kSite, new_planted);
    const off_t tail = static_cast<off_t>((kMax + 10) * kHouseRecordSize);
    ASSERT_EQ(::truncate(file().c_str(), tail), 0);
    FILE* f = std::fopen(file().c_str(), "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(last.data(), 1, last.size(), f), last.size());
    std::fclose(f);
  }
  const std::vector<records::HouseRecord> read = records::read_house_records(dir_.path());
  ASSERT_EQ(read.size(), 1u) << "the old record lies before the last records";
  EXPECT_EQ(read[0].date, new_day);
  EXPECT_EQ(house_game_for(dir_.path(), new_day, kSite, cheap_player), new_planted);
  EXPECT_EQ(house_game_for(dir_.path(), old_day, kSite, cheap_player), house_of(old_day, kSite));
  EXPECT_EQ(std::filesystem::file_size(file()), 2 * kHouseRecordSize) << "the zeros are gone";

  // A full file of sound records: one more date drops the oldest.
  const double first = date(2000, 1, 1);
  Bytes full;
  full.reserve(kMax * kHouseRecordSize);
  for (std::size_t k = 0; k < kMax; ++k) {
    const double day = first + static_cast<double>(k);
    const Bytes one = sound_record(day, kSite, other_legal_game(day, kSite));
    full.insert(full.end(), one.begin(), one.end());
  }
  write_bytes(file(), full);
  const double added = first + static_cast<double>(kMax) + 5;
  EXPECT_EQ(house_game_for(dir_.path(), added, kSite, cheap_player), house_of(added, kSite));
  const std::vector<records::HouseRecord> kept = records::read_house_records(dir_.path());
  ASSERT_EQ(kept.size(), kMax);
  EXPECT_EQ(kept.front().date, first + 1) << "the oldest date went";
  EXPECT_EQ(kept.back().date, added);
}

TEST_F(HouseGamesTest, NoDateHasNoHouseGame) {
  EXPECT_FALSE(house_game_for(dir_.path(), std::nan(""), kSite, cheap_player));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace records_test
