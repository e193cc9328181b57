// What a board's own files may go through between two exchanges (a --repair that sets a record
// aside, an older play log restored, pnvllsta.dat lost or damaged or left by an older version)
// never makes a game be lost or sent twice: every board's league log ends as the union of the
// games each board's play log has held, each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "league/league_log.h"
#include "league/league_state.h"
#include "tests/league_e2e/league_fixture.h"
#include "tests/support/door_e2e.h"

namespace {

namespace fs = std::filesystem;
using league_test::Game;
using league_test::League;
using league_test::RunResult;

class LeagueRecovery : public ::testing::Test {
 protected:
  LeagueRecovery() : league_({{1, 0}, {2, 1}}) {}

  // A game appended to a board's play log, and noted as one the league must end up with.
  void play(int board, const std::string& name, int day, int32_t score = 150) {
    append(board, test_support::play_record(name, league_test::day_of_start_month(day), score, 10));
    expected_.insert({board, name, league_test::day_of_start_month(day), score, 10});
  }
  void append(int board, const std::string& bytes) const {
    std::ofstream out(league_.dir(board) / "pnvlplay.dat", std::ios::binary | std::ios::app);
    out << bytes;
  }

  // Exchanges on both boards, carrying packets between them, until nothing moves. Every run
  // must succeed.
  void settle() {
    for (int round = 0; round < 4; ++round) {
      for (int board = 1; board <= 2; ++board) {
        const RunResult run = league_.exchange(board);
        ASSERT_EQ(run.exit_code, 0) << "board " << board << ":\n" << run.out << run.err;
        outputs_ += run.out;
      }
      if (league_.carry_file_boxes() == 0) return;
    }
  }

  // Both league logs hold exactly the games played, each once.
  void expect_every_game_once() const {
    const std::vector<Game> expected(expected_.begin(), expected_.end());
    for (int board = 1; board <= 2; ++board) {
      SCOPED_TRACE("league log of board " + std::to_string(board));
      EXPECT_EQ(league_.league_log(board), expected);
    }
  }

  League league_;
  std::set<Game> expected_;
  std::string outputs_;
};

TEST_F(LeagueRecovery, RepairThatSetsARecordAsideLosesNoGame) {
  play(2, "Ann", 2);
  append(2, test_support::play_record("Broken", league_test::day_of_start_month(3), 999, 10));
  play(2, "Bob", 4);
  ASSERT_NO_FATAL_FAILURE(settle());
  const RunResult repair =
      league_test::run_pinvale({"--data", league_.dir(2).string(), "--repair"});
  ASSERT_EQ(repair.exit_code, 0) << repair.out << repair.err;
  ASSERT_NO_FATAL_FAILURE(settle());
  play(2, "Cy", 5);
  ASSERT_NO_FATAL_FAILURE(settle());
  play(2, "Di", 6);
  ASSERT_NO_FATAL_FAILURE(settle());
  expect_every_game_once();
}

TEST_F(LeagueRecovery, OlderPlayLogRestoredLosesNoGameAndSendsNoneTwice) {
  play(2, "Ann", 2);
  play(1, "Hub Player", 2);
  ASSERT_NO_FATAL_FAILURE(settle());
  const std::string backup = test_support::read_file(league_.dir(2) / "pnvlplay.dat");
  play(2, "Bob", 3);
  play(2, "Cy", 4);
  ASSERT_NO_FATAL_FAILURE(settle());
  test_support::write_file(league_.dir(2) / "pnvlplay.dat", backup);  // Bob and Cy stay sent
  play(2, "Di", 5);
  play(2, "Ed", 6);
  ASSERT_NO_FATAL_FAILURE(settle());
  play(2, "Fay", 7);
  ASSERT_NO_FATAL_FAILURE(settle());
  expect_every_game_once();
}

// The state file as version 1 wrote it: the same fields without the digest.
std::string as_version_1(const std::string& v2) {
  std::string v1 = v2.substr(0, 40) + v2.substr(56);
  v1[8] = 1;
  return v1;
}

TEST_F(LeagueRecovery, StateMissingDamagedOrOfAnOlderVersionIsTakenOrRebuilt) {
  struct Case {
    const char* what;
    std::string (*change)(const std::string&);
    const char* line;  // the report line's start; empty: none
  };
  const Case cases[] = {
      {"missing", nullptr,
       "rebuilt pnvllsta.dat from pnvlleag.dat and this board's packets: it "
       "was missing"},
      {"damaged", [](const std::string&) { return std::string("not a state file"); },
       "rebuilt pnvllsta.dat from pnvlleag.dat and this board's packets: it was damaged"},
      {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 3); },
       "rebuilt pnvllsta.dat"},
      {"version 1", as_version_1, ""},
  };
  int day = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(1, std::string("Hub ") + c.what, day);
    play(2, std::string("Member ") + c.what, day++);
    ASSERT_NO_FATAL_FAILURE(settle());
    for (int board = 1; board <= 2; ++board) {
      const fs::path state = league_.dir(board) / records::kLeagueStateName;
      const std::string bytes = test_support::read_file(state);
      ASSERT_EQ(bytes[8], 2) << "the current version is written";
      fs::remove(state);
      fs::remove(state.string() + ".bad");
      if (c.change != nullptr) test_support::write_file(state, c.change(bytes));
    }
    if (std::string(c.what) == "damaged") {
      EXPECT_NE(league_.status(2).out.find("pnvllsta.dat is damaged (not a league state of a "
                                           "version this program reads); the next "
                                           "--league-exchange rebuilds it"),
                std::string::npos);
    }
    play(2, std::string("Later ") + c.what, day);
    play(1, std::string("Hub later ") + c.what, day++);
    outputs_.clear();
    ASSERT_NO_FATAL_FAILURE(settle());
    if (*c.line != '\0') {
      EXPECT_NE(outputs_.find(c.line), std::string::npos) << outputs_;
    } else {
      EXPECT_EQ(outputs_.find("rebuilt"), std::string::npos) << outputs_;
    }
    if (std::string(c.what) == "damaged") {
      EXPECT_EQ(test_support::read_file(league_.dir(2) / "pnvllsta.dat.bad"), "not a state file");
    }
    expect_every_game_once();
  }
  const RunResult status = league_.status(1);
  EXPECT_NE(status.out.find("board 2 (Board Number 2): last packet 8"), std::string::npos)
      << status.out;
}

}  // namespace

namespace {

// Board 1's packet that carried only a roster leaves no game in the league log; a state rebuilt
// after it must still number board 1's next packet after it, or the members would take that
// packet for the one they have and drop its games.
TEST_F(LeagueRecovery, StateRebuiltAfterAPacketThatCarriedOnlyARosterNumbersOnFromIt) {
  play(1, "Ann", 2);
  ASSERT_NO_FATAL_FAILURE(settle());
  const RunResult signed_roster =
      league_test::run_pinvale({"--data", league_.dir(1).string(), "--league-sign-roster",
                                (league_.root() / "roster.txt").string()});
  ASSERT_EQ(signed_roster.exit_code, 0) << signed_roster.err;
  outputs_.clear();
  ASSERT_NO_FATAL_FAILURE(settle());  // board 1's packet 2: the roster, no games
  ASSERT_NE(outputs_.find("wrote pnvl-007-001-0000000002.lpk: this board's packet 2, 0 games and "
                          "roster serial 2"),
            std::string::npos)
      << outputs_;
  fs::remove(league_.dir(1) / records::kLeagueStateName);
  play(1, "Bob", 3);
  outputs_.clear();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_NE(outputs_.find("wrote pnvl-007-001-0000000003.lpk"), std::string::npos) << outputs_;
  expect_every_game_once();
}

}  // namespace
