// The league's months file through the built door: --export-json's league member after real
// exchanges is the same whether pnvllmon.dat is up to date, missing, damaged or left over from
// before the last exchange (a file that cannot be trusted is never shown), and an exchange
// that adds games to a month's kept tally leaves what a rebuild from the league log leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "league/league_months.h"
#include "tests/league_e2e/league_fixture.h"
#include "tests/support/files/temp_dir.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using league_test::League;
using league_test::RunResult;

// The "league" member of board's --export-json, as of a day of the league's first month.
std::string league_member(const League& league, int board) {
  const RunResult run =
      league_test::run_pinvale({"--data", league.dir(board).string(), "--export-json"},
                               test_support::fake_time_env("2026-01-28 12:00:00"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::size_t at = run.out.find("\"league\":");
  EXPECT_NE(at, std::string::npos) << run.out;
  return at == std::string::npos ? std::string() : run.out.substr(at);
}

TEST(LeagueMonthsFile, TheExportShowsTheLeagueLogWhateverStateTheFileIsIn) {
  const League league({{1, 0}, {2, 1}});
  league.generate_games(1, 300, 1);
  ASSERT_EQ(league.exchange(1).exit_code, 0);
  const fs::path months = league.dir(1) / records::kLeagueMonthsName;
  ASSERT_TRUE(fs::exists(months));
  const std::string before_board2 = test_support::read_file(months);
  league.generate_games(2, 300, 2);
  ASSERT_EQ(league.exchange(2).exit_code, 0);
  ASSERT_GT(league.carry_file_boxes(), 0);
  ASSERT_EQ(league.exchange(1).exit_code, 0);

  const std::string fresh = league_member(league, 1);
  ASSERT_NE(fresh.find("\"board\": 2"), std::string::npos) << fresh;
  const std::string up_to_date = test_support::read_file(months);
  struct Case {
    const char* label;
    std::function<void()> spoil;
  } const cases[] = {
      {"Missing", [&] { fs::remove(months); }},
      {"CutShort",
       [&] { test_support::write_file(months, up_to_date.substr(0, up_to_date.size() - 5)); }},
      {"ByteChanged",
       [&] {
         std::string bytes = up_to_date;
         bytes[bytes.size() - 20] ^= 0x10;
         test_support::write_file(months, bytes);
       }},
      {"FromBeforeTheLastExchange", [&] { test_support::write_file(months, before_board2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.spoil();
    EXPECT_EQ(league_member(league, 1), fresh);
    // The next exchange makes it anew.
    ASSERT_EQ(league.exchange(1).exit_code, 0);
    EXPECT_EQ(test_support::read_file(months), up_to_date);
  }
}

// After each exchange, board 1's months file and tallies are those an exchange makes from its
// league log alone, whether the month's kept tally was sound, damaged or missing when the new
// games came.
TEST(LeagueMonthsFile, AnExchangeAddsItsGamesToTheKeptTallyAsARebuildWould) {
  const League league({{1, 0}, {2, 1}});
  league.generate_games(1, 200, 1);
  ASSERT_EQ(league.exchange(1).exit_code, 0);
  const fs::path dir = league.dir(1);
  const fs::path tally = dir / records::kLeagueTallyDir / "2026-01.dat";
  ASSERT_TRUE(fs::exists(tally));
  struct Case {
    const char* label;
    std::function<void()> spoil;
  } const cases[] = {
      {"Sound", [] {}},
      {"ByteChanged",
       [&] {
         std::string bytes = test_support::read_file(tally);
         bytes[bytes.size() / 2] ^= 0x08;
         test_support::write_file(tally, bytes);
       }},
      {"Missing", [&] { fs::remove(tally); }},
  };
  uint32_t seed = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.spoil();
    league.generate_games(2, 150, seed++);
    ASSERT_EQ(league.exchange(2).exit_code, 0);
    ASSERT_GT(league.carry_file_boxes(), 0);
    ASSERT_EQ(league.exchange(1).exit_code, 0);
    const std::string member = league_member(league, 1);
    const std::string months = test_support::read_file(dir / records::kLeagueMonthsName);
    const std::string kept = test_support::read_file(tally);

    fs::remove(dir / records::kLeagueMonthsName);
    fs::remove_all(dir / records::kLeagueTallyDir);
    EXPECT_EQ(league_member(league, 1), member);  // from the league log itself
    ASSERT_EQ(league.exchange(1).exit_code, 0);   // nothing new: both made from the log
    EXPECT_EQ(test_support::read_file(dir / records::kLeagueMonthsName), months);
    EXPECT_EQ(test_support::read_file(tally), kept);
  }
}

}  // namespace
