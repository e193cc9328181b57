// Boards that join a league already under way, through the built door and real files: a board's
// games from before the day it joined (its own cards) never reach the league, the first packet
// it receives of each board starts that board's packets there, and a new member with only the
// coordinator's key takes its roster from board 1's next packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "league/league_keys.h"
#include "league/league_packet.h"
#include "league/league_roster.h"
#include "tests/league_e2e/league_fixture.h"
#include "tests/support/door_e2e.h"

namespace {

namespace fs = std::filesystem;
using league_test::Game;
using league_test::has_line;
using league_test::League;
using league_test::RunResult;

void append_games(const League& league, int board, const std::vector<Game>& games) {
  std::ofstream out(league.dir(board) / "pnvlplay.dat", std::ios::binary | std::ios::app);
  for (const auto& [number, name, date, score, last_frame] : games) {
    out << test_support::play_record(name, date, score, last_frame);
  }
}

// Rounds of every board's exchange and a carry of the file boxes, until nothing moves. Returns
// every board's reports, joined.
std::string exchange_until_quiet(const League& league, const std::vector<int>& boards) {
  std::string reports;
  for (int round = 0; round < 8; ++round) {
    for (int board : boards) {
      const RunResult run = league.exchange(board);
      EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
      reports += run.out;
    }
    if (league.carry_file_boxes() == 0) break;
  }
  return reports;
}

std::vector<Game> without(const std::vector<Game>& games, const std::vector<Game>& taken) {
  std::vector<Game> kept;
  std::set_difference(games.begin(), games.end(), taken.begin(), taken.end(),
                      std::back_inserter(kept));
  return kept;
}

TEST(LeagueJoinedLate, SendsOnlyItsGamesFromTheDayItJoinedAndTakesPacketsFromThenOn) {
  League league({{1, 0}, {2, 1}});
  league.generate_games(1, 40, 1);
  league.generate_games(2, 50, 2);
  exchange_until_quiet(league, {1, 2});
  league.generate_games(2, 10, 3);
  exchange_until_quiet(league, {1, 2});
  const std::vector<Game> before_join = league.union_of_play_logs();

  // Board 3 joins on 20 January; it played alone before, on its own cards.
  league.add_board({3, 1}, 20, true);
  const double day = league_test::day_of_start_month(1) - 1;
  append_games(league, 3,
               {{3, "Own Cards", day + 5, 200, 10},
                {3, "Own Cards", day + 19, 210, 10},
                {3, "League Cards", day + 20, 220, 10},
                {3, "League Cards", day + 27, 230, 10}});
  league.generate_games(1, 5, 4);
  league.generate_games(2, 5, 5);
  const RunResult first = league.exchange(3);
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_TRUE(fs::is_directory(league.inbound(3))) << "the exchange makes its Inbound";
  EXPECT_TRUE(has_line(first, "wrote ", "this board's packet 1, 2 games; for board 1"))
      << first.out;
  const std::string reports = exchange_until_quiet(league, {1, 2, 3});
  EXPECT_NE(reports.find("joined: board 1's packet 2 is the first this board receives (it "
                         "joined the league after packet 1)"),
            std::string::npos)
      << reports;
  EXPECT_NE(reports.find("joined: board 2's packet 3 is the first this board receives (it "
                         "joined the league after packets 1 to 2)"),
            std::string::npos)
      << reports;

  // Boards 1 and 2 hold every game, board 3's only from the day it joined; board 3 holds its
  // own and every game sent since it joined.
  const std::vector<Game> all = league.union_of_play_logs();
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const Game& game) { return std::get<1>(game) == "Own Cards"; }),
            0);
  EXPECT_EQ(league.league_log(1), all);
  EXPECT_EQ(league.league_log(2), all);
  EXPECT_EQ(league.league_log(3), without(all, before_join));
  const RunResult status = league.status(3);
  EXPECT_NE(status.out.find("board 2 (Board Number 2): last packet 3, heard from"),
            std::string::npos)
      << status.out;
  EXPECT_EQ(status.out.find("gap:"), std::string::npos) << status.out;
}

// A new member given only the coordinator's key: its roster comes in board 1's next packet, and
// only a roster signed by that key is taken.
TEST(LeagueNewMember, TakesItsFirstRosterFromBoardOnesPacket) {
  League league({{1, 0}, {2, 1}});
  league.generate_games(1, 20, 1);
  league.generate_games(2, 20, 2);
  exchange_until_quiet(league, {1, 2});
  league.add_board({3, 1}, 10, false);
  league.generate_games(3, 15, 3);
  ASSERT_FALSE(fs::exists(league.dir(3) / "league.nodes"));

  // A roster signed by another board's key, in a packet of that board's, is never taken.
  const records::BoardKey board2 = records::read_board_key(league.dir(2));
  const records::RosterParse real =
      records::verify_roster_text(test_support::read_file(league.dir(1) / "league.nodes"),
                                  *records::read_coordinator_key(league.dir(1)));
  ASSERT_TRUE(real.roster);
  records::Roster forged = *real.roster;
  forged.serial = 9;
  records::Packet packet;
  packet.league = 7;
  packet.board = 2;
  packet.sequence = 2;
  packet.roster = records::signed_roster_text(forged, board2);
  const std::vector<uint8_t> bytes = records::encode_packet(packet, board2);
  league_test::deliver(league.inbound(3), records::packet_file_name(7, 2, 2),
                       std::string(bytes.begin(), bytes.end()));
  const RunResult early = league.exchange(3);
  EXPECT_EQ(early.exit_code, 1);
  EXPECT_NE(early.err.find("no roster (league.nodes) yet, and no packet in Inbound brings one: "
                           "board 1's next packet does (or copy board 1's league.nodes here)"),
            std::string::npos)
      << early.err;
  EXPECT_FALSE(fs::exists(league.dir(3) / "league.nodes"));
  fs::remove(league.inbound(3) / records::packet_file_name(7, 2, 2));

  EXPECT_EQ(league.exchange(1).exit_code, 0);
  ASSERT_GE(league.carry_file_boxes(), 1);
  const RunResult joined = league.exchange(3);
  EXPECT_EQ(joined.exit_code, 0) << joined.out << joined.err;
  EXPECT_TRUE(has_line(joined,
                       "roster: serial 2 from pnvl-007-001-0000000002.lpk is this "
                       "board's first (3 boards)"))
      << joined.out;
  EXPECT_TRUE(has_line(joined, "wrote ", "this board's packet 1, ")) << joined.out;
  EXPECT_EQ(test_support::read_file(league.dir(3) / "league.nodes"),
            test_support::read_file(league.dir(1) / "league.nodes"));
  exchange_until_quiet(league, {1, 2, 3});
  EXPECT_EQ(league.league_log(1), league.union_of_play_logs());
  EXPECT_EQ(league.league_log(2), league.union_of_play_logs());
}

}  // namespace
