// Setting a league up from its documentation, through the built door: what a sysop meets on the
// way (a malformed league.cfg at --league-keygen, a league of one board so far) is said clearly
// and leaves nothing half made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/calendar_date.h"
#include "tests/league_e2e/league_fixture.h"
#include "tests/support/door_e2e.h"

namespace {

namespace fs = std::filesystem;
using league_test::has_line;
using league_test::RunResult;

TEST(LeagueSetUp, KeygenWithAMalformedLeagueCfgFailsWithTheLinesErrorAndMakesNoKey) {
  const test_support::TempDir dir("league-setup");
  dir.write("league.cfg", "League 7\nBoard 2\nSiteValue 58213\nStart 2026-13\n");
  const RunResult run =
      league_test::run_pinvale({"--data", dir.path().string(), "--league-keygen"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("pinvale: league.cfg line 4: Start \"2026-13\" is not a month written "
                         "YYYY-MM"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(dir.path() / "board.key"));
}

// A board that played alone before it joins: --league-keygen names the games the league's value
// would deal again and the Joined line that keeps their cards.
TEST(LeagueSetUp, KeygenSaysWhichJoinedDayKeepsTheCardsOfGamesAlreadyPlayed) {
  const test_support::TempDir dir("league-setup");
  dir.write("league.cfg",
            "League 7\nBoard 2\nSiteValue 58213\nStart 2026-01\nInbound in\n"
            "Outbound out\n");
  dir.write("pnvlplay.dat",
            test_support::play_record("Alone", engine::encode_date(2025, 12, 30), 100) +
                test_support::play_record("Alone", engine::encode_date(2026, 1, 4), 110) +
                test_support::play_record("Ahead", engine::encode_date(2026, 1, 12), 120) +
                test_support::play_record("Damaged", engine::encode_date(2026, 1, 20), 999));
  const RunResult run =
      league_test::run_pinvale({"--data", dir.path().string(), "--league-keygen"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Note: pnvlplay.dat holds 2 games dated 2026-01-01 or later, played on "
                         "this board's own cards, which the league's would deal again: give "
                         "league.cfg the line \"Joined 2026-01-13\""),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(dir.path() / "board.key"));
}

TEST(LeagueSetUp, ALeagueOfOneBoardSaysItHasNoOtherBoardToSendTo) {
  const league_test::League league({{1, 0}});
  const RunResult signed_roster =
      league_test::run_pinvale({"--data", league.dir(1).string(), "--league-sign-roster",
                                (league.root() / "roster.txt").string()});
  EXPECT_EQ(signed_roster.exit_code, 0) << signed_roster.err;
  EXPECT_TRUE(has_line(signed_roster,
                       "Signed league.nodes: serial 2, 1 board. The next exchange "
                       "sends it to every board."))
      << signed_roster.out;
  league.generate_games(1, 3, 1);
  const RunResult run = league.exchange(1);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(has_line(run,
                       "wrote pnvl-007-001-0000000001.lpk: this board's packet 1, 3 games "
                       "and roster serial 2; no other board in the roster to send it to"))
      << run.out;
}

// A roster given to --league-sign-roster that is not a file to read (a FIFO nothing writes to, a
// name with nothing there) is refused at once with the reason, and nothing is signed.
TEST(LeagueSetUp, ARosterThatIsNotAFileIsRefusedAtOnceWithTheReason) {
  const league_test::League league({{1, 0}});
  const fs::path fifo = league.root() / "roster.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path given;
    std::string said;
  } kCases[] = {
      {fifo, "cannot be read: not a regular file (a FIFO)"},
      {league.root() / "absent.txt", "cannot be read: No such file or directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.given.string());
    const RunResult run = league_test::run_pinvale(
        {"--data", league.dir(1).string(), "--league-sign-roster", c.given.string()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.given.string() + ": " + c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Signed"), std::string::npos) << run.out;
  }
}

}  // namespace
