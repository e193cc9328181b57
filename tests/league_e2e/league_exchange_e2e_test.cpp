// The league's exchange through the built door and real files: three boards over plain file
// boxes end with the same league log, the union of their play logs; and every fault a packet
// can bring on the way (a changed byte, a second delivery, the wrong order, a forged source, a
// cut-off file, another league, a roster its coordinator did not sign) is refused or absorbed
// with a report, applying nothing twice and nothing false.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/calendar_date.h"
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

// Element 0 of a Game is its board number. copy_if keeps the order of the input, so two filtered
// logs can be compared with == and a difference in order shows as well as a missing game.
std::vector<Game> games_of(const std::vector<Game>& games, int board) {
  std::vector<Game> kept;
  std::copy_if(games.begin(), games.end(), std::back_inserter(kept),
               [&](const Game& game) { return std::get<0>(game) == board; });
  return kept;
}

// A directory that is not there sets the error code and gives an empty list instead of throwing.
// Only the top level is read.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(dir, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    files.push_back(it->path());
  }
  // Directory iteration has no fixed order, so the sort makes the result the same on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// Three rules are checked together: nothing is lost on the way through the hub, nothing is counted
// twice, and the tables built from each log agree with those of the union.
TEST(LeagueFileBoxes, ThreeBoardsEndWithTheUnionOfTheirPlayLogs) {
  const League league({{1, 0}, {2, 1}, {3, 1}});
  for (int board = 1; board <= 3; ++board) {
    // The sizes differ per board (400, 800 and 1200 games) and so do the seeds, so a log holding
    // the wrong board's games would not match by chance.
    league.generate_games(board, 400 * board, static_cast<uint32_t>(board));
  }
  // A fatal failure inside a helper only returns from the helper. The wrapper makes it end the
  // test here, before the league is compared without the door's games.
  ASSERT_NO_FATAL_FAILURE(league.play_through_door(2, "Door Caller"));
  ASSERT_NO_FATAL_FAILURE(league.play_through_door(3, "Door Caller"));
  // A packet from board 2 needs two carries to reach board 3 (through board 1); rounds go on
  // until nothing moves.
  for (int round = 0; round < 6; ++round) {
    // All three boards exchange before anything is carried, so a packet moves one link per round.
    // Board 2's games are in board 1's log after the second round's exchange and in board 3's
    // after the third's.
    for (int board = 1; board <= 3; ++board) {
      const RunResult run = league.exchange(board);
      ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    }
    // A carry that moves no file means no board has anything left to send. The limit of six rounds
    // only stops an endless loop; if the league had not settled by then, the comparisons below
    // would fail.
    if (league.carry_file_boxes() == 0) break;
  }
  const std::vector<Game> expected = league.union_of_play_logs();
  // 400 + 800 + 1200 generated games and the two played through the door make 2402. The caller has
  // the same name on boards 2 and 3, yet both games count, because the board is part of a game.
  ASSERT_EQ(expected.size(), 400u + 800u + 1200u + 2u);
  // The total alone would not show which games are there, so one game played through the door is
  // looked up by its full value: board, name, day, score 0 and a last field of 1.
  EXPECT_TRUE(std::find(expected.begin(), expected.end(),
                        Game{2, "Door Caller", league_test::day_of_start_month(15), 0, 1}) !=
              expected.end());
  for (int board = 1; board <= 3; ++board) {
    SCOPED_TRACE(board);
    // The comparison covers order as well as content, so each league log has to come out in the
    // order of the union, whichever packet was applied first.
    EXPECT_EQ(league.league_log(board), expected);
    EXPECT_EQ(league.tables(board), league.tables_of_union());
  }
  // Equal tables could also be equally empty; a fixed number of standings rules that out.
  EXPECT_EQ(league.tables_of_union().standings.size(), 20u);
  // Board 3 has no link to board 2 and knows its packets only through the hub. All of board 2's
  // games were there before its first exchange, so they left in one packet and the last number is
  // 1.
  const RunResult status = league.status(3);
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_NE(status.out.find("board 2 (Board Number 2): last packet 1, heard from"),
            std::string::npos)
      << status.out;
  EXPECT_NE(status.out.find("no gap"), std::string::npos);
}

// Board 2's packets at board 1, by hand, over a two-board league.
class LeagueFaults : public ::testing::Test {
 protected:
  // Board 1 is the hub and board 2 its member. Each TEST_F builds its own league, so board 2's
  // packet numbers start at 1 in every test.
  LeagueFaults() : league_({{1, 0}, {2, 1}}) {}

  // Board 2's next packet (after new games), taken out of its file box.
  std::pair<std::string, std::string> next_packet(int games, uint32_t seed) {
    // The real door writes the packet, so its number, signature and name are genuine. Calls must
    // be made in the order the numbers are wanted: each one uses up board 2's next number.
    league_.generate_games(2, games, seed);
    const RunResult run = league_.exchange(2);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<fs::path> files = files_in(league_.box(2, 1));
    // The helper returns a value, so it cannot use ASSERT. With an empty box, at(0) below throws
    // instead of reading past the end.
    EXPECT_EQ(files.size(), 1u);
    std::pair<std::string, std::string> packet{files.at(0).filename().string(),
                                               test_support::read_file(files.at(0))};
    // Taking the file out leaves the test to decide when, in what order and in what state it
    // reaches board 1. If it stayed, the next call would find two files and fail its count.
    fs::remove(files.at(0));
    return packet;
  }

  // Both views keep only board 2's games, so they are equal exactly when board 1 has applied what
  // board 2 entered in its own league log, whatever else board 1 holds.
  std::vector<Game> board2_at_board1() const { return games_of(league_.league_log(1), 2); }
  std::vector<Game> board2_own() const { return games_of(league_.league_log(2), 2); }

  League league_;
};

// A packet signed over its bytes by another key, as someone posing as board 2 would send.
std::string sign_as(const records::BoardKey& key, int league, int board, uint32_t sequence,
                    const std::string& roster = "",
                    const records::TPlayRecord& game = {
                        "Forger", league_test::day_of_start_month(3), 300, 10}) {
  // The key and the board number are independent here, so a packet can claim any source. The
  // default game is within the rules (300 is the highest score allowed), so a packet refused with
  // it is refused for something else.
  records::Packet packet;
  packet.league = league;
  packet.board = board;
  packet.sequence = sequence;
  // There is one game in the packet, which is why the expected reports speak of "game 1".
  packet.games.push_back(game);
  packet.roster = roster;
  const std::vector<uint8_t> bytes = records::encode_packet(packet, key);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(LeagueFaults, RefusedPacketsAreReportedOnceAndApplyNothing) {
  // This genuine packet is the base for the altered copies, and is delivered unaltered at the end.
  const auto [name, bytes] = next_packet(30, 7);
  // Board 2's real key signs the packets whose fault lies in their content. Their signature holds,
  // so the check of the league, the roster or the game has to find the fault.
  const records::BoardKey board2 = records::read_board_key(league_.dir(2));
  const records::BoardKey stranger = records::BoardKey::generate();
  // A roster naming a board of the stranger's, signed by board 2 (not the coordinator).
  records::Roster roster;
  roster.league = 7;
  // Serial 99 is far above the serial 1 in use, so the roster cannot be turned down as an old one;
  // only its signer is wrong.
  roster.serial = 99;
  roster.boards.push_back({1, "Taken Over", "2:250/1", stranger.public_key(), 0});
  const std::string rogue_roster = records::signed_roster_text(roster, board2);

  std::string changed = bytes;
  // Flipping a bit changes the byte whatever the score was, and the length stays as the header
  // announces, so only the signature can show the change.
  changed[48 + 56] ^= 0x01;  // the first game's score
  struct Case {
    const char* what;
    std::string file_name;
    std::string bytes;
    // Text that must stand in the same report line as the refused file's name, so a packet refused
    // for another reason fails the case.
    const char* reason;
  };
  // Each file name agrees with the league, board and number inside, so a mismatch of names is not
  // what gets a packet refused. The limits are tested one step outside: 301 against 300, and the
  // day before the start month's first. The control byte follows the three letters of "Ann", so it
  // is reported as character 4. The C++ escape \x1b ends at "[", which is no hex digit.
  const Case cases[] = {
      {"one byte changed on the way", name, changed, "not signed by board 2's key"},
      {"a forged source board", name, sign_as(stranger, 7, 2, 1), "not signed by board 2's key"},
      {"a packet of another league", records::packet_file_name(8, 2, 1), sign_as(board2, 8, 2, 1),
       "a packet of league 8, not of this league (7)"},
      {"a board the roster lacks", records::packet_file_name(7, 5, 1), sign_as(board2, 7, 5, 1),
       "board 5 is not in the roster"},
      {"a roster not signed by the coordinator", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, rogue_roster), "not signed by the recorded coordinator key"},
      {"one byte more than announced", name, bytes + "x",
       "holds 1 byte more than its header announces"},
      {"a score above 300", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, "", {"Ann", league_test::day_of_start_month(3), 301, 10}),
       "game 1 cannot be a game of the league: score 301 is outside 0 to 300"},
      {"a name with a control byte", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, "", {"Ann\x1b[2J", league_test::day_of_start_month(3), 100, 10}),
       "game 1 cannot be a game of the league: name has a control byte (0x1b at character 4)"},
      {"a date before the league's first month", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, "", {"Ann", league_test::day_of_start_month(1) - 1, 100, 10}),
       "game 1 cannot be a game of the league: date 2025-12-31 is before the league's first "
       "day, 2026-01-01"},
      {"a date with a time of day", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, "", {"Ann", 46083.5, 100, 10}),
       "game 1 cannot be a game of the league: date 46083.5 is not a whole day"},
      {"a date that is not a number", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, "", {"Ann", std::nan(""), 100, 10}),
       "game 1 cannot be a game of the league: date is not a number"},
      {"a date far ahead", records::packet_file_name(7, 2, 1),
       sign_as(board2, 7, 2, 1, "", {"Ann", engine::encode_date(2099, 1, 1), 100, 10}),
       "game 1 cannot be a game of the league: date 2099-01-01 is later than"},
  };
  // Read once before the loop and compared after each case, so no packet, whatever its fault, can
  // have changed the installed roster unnoticed.
  const std::string roster_before = test_support::read_file(league_.dir(1) / "league.nodes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    league_test::deliver(league_.inbound(1), c.file_name, c.bytes);
    const RunResult first = league_.exchange(1);
    // Exit code 3 says that the run went through but refused something. It goes back to 0 on the
    // next run, because the file has left the inbound directory.
    EXPECT_EQ(first.exit_code, 3) << first.out << first.err;
    EXPECT_TRUE(has_line(first, "refused " + c.file_name, c.reason)) << first.out;
    EXPECT_EQ(test_support::read_file(league_.dir(1) / "league.nodes"), roster_before);
    EXPECT_FALSE(fs::exists(league_.inbound(1) / c.file_name)) << "moved aside";
    // Nothing of board 2's may be applied in any case: an accepted packet 1 would turn the later
    // cases with that number into duplicates, and they would no longer test their own fault.
    EXPECT_TRUE(board2_at_board1().empty());
    // Reported once: the next run has nothing to say about it.
    const RunResult again = league_.exchange(1);
    EXPECT_EQ(again.exit_code, 0) << again.out;
  }
  // Twelve cases leave twelve files, although ten of them arrive under board 2's packet 1 name. A
  // refused file therefore must not overwrite an earlier one of the same name.
  EXPECT_EQ(files_in(league_.dir(1) / "league.bad").size(), 12u);

  // The packet as sent is still good.
  league_test::deliver(league_.inbound(1), name, bytes);
  // The good packet has the same number as most of the refused ones. That it is applied shows that
  // a refusal does not use up the number.
  const RunResult good = league_.exchange(1);
  EXPECT_EQ(good.exit_code, 0) << good.out;
  EXPECT_TRUE(has_line(good, "applied " + name, "30 games"));
  EXPECT_EQ(board2_at_board1(), board2_own());
}

// The records --verify calls damage never leave the board: each is counted in the report, NaN
// dates too, and only the sound games reach the league.
TEST_F(LeagueFaults, PlayLogRecordsVerifyCallsDamageAreCountedAndNeverSent) {
  // Seven records go in: two sound, four damaged, and one dated before the league began. The last
  // is a proper game, only not one of this league, so it is left out without being counted as
  // damage: 4 skipped, 2 sent, 1 passed over.
  std::string log;
  log += test_support::play_record("Sound One", league_test::day_of_start_month(4), 120);
  log += test_support::play_record("Time Of Day", 46083.5, 130);
  log += test_support::play_record("Not A Number", std::nan(""), 140);
  log += test_support::play_record("Far Ahead", engine::encode_date(2099, 1, 1), 150);
  log += test_support::play_record("Frame Zero", league_test::day_of_start_month(5), 160, 0);
  log += test_support::play_record("Before Start", engine::encode_date(2025, 12, 1), 170);
  log += test_support::play_record("Sound Two", league_test::day_of_start_month(6), 180);
  test_support::write_file(league_.dir(2) / "pnvlplay.dat", log);

  const RunResult verify =
      league_test::run_pinvale({"--data", league_.dir(2).string(), "--verify"});
  EXPECT_EQ(verify.exit_code, 3);
  // The names are looked for with their quotes, as --verify prints them. "Before Start" is not in
  // the list, since its date is a valid one.
  for (const char* name : {"Time Of Day", "Not A Number", "Far Ahead", "Frame Zero"}) {
    EXPECT_NE(verify.err.find(std::string("\"") + name + "\""), std::string::npos) << verify.err;
  }
  const RunResult run = league_.exchange(2);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // Damaged records do not stop the exchange: it ends with 0, and the count in the report is what
  // tells the sysop.
  EXPECT_TRUE(has_line(run, "skipped 4 play-log records that cannot be games (see --verify)"))
      << run.out;
  EXPECT_TRUE(has_line(run, "wrote ", "this board's packet 1, 2 games; for board 1")) << run.out;
  ASSERT_EQ(league_.carry_file_boxes(), 1);
  EXPECT_EQ(league_.exchange(1).exit_code, 0);
  // The last field, 10, is what play_record fills in when the call does not give it.
  const std::vector<Game> want = {
      {2, "Sound One", league_test::day_of_start_month(4), 120, 10},
      {2, "Sound Two", league_test::day_of_start_month(6), 180, 10},
  };
  EXPECT_EQ(board2_at_board1(), want);
  // Board 2's own league log is held to the same rule as the hub's. If it kept a game it does not
  // send, the two boards would never agree.
  EXPECT_EQ(board2_own(), want);
}

TEST_F(LeagueFaults, DeliveredTwiceIsAppliedOnce) {
  const auto [name, bytes] = next_packet(12, 1);
  league_test::deliver(league_.inbound(1), name, bytes);
  EXPECT_EQ(league_.exchange(1).exit_code, 0);
  // The first run consumed the file, so the same bytes can be delivered again under the same name,
  // as a transport that repeats itself would do.
  league_test::deliver(league_.inbound(1), name, bytes);
  const RunResult second = league_.exchange(1);
  // A repeat is no fault: it is reported, but the exit code stays 0 and nothing goes to
  // league.bad.
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_TRUE(has_line(second, "duplicate " + name, "was applied before")) << second.out;
  // The duplicate has to leave the inbound directory, or each later run would report it again.
  EXPECT_FALSE(fs::exists(league_.inbound(1) / name));
  EXPECT_EQ(board2_at_board1().size(), 12u);
  EXPECT_EQ(board2_at_board1(), board2_own());
}

TEST_F(LeagueFaults, OutOfOrderWaitsForTheGapAndEndsTheSame) {
  // The packets are made in order, numbers 1, 2 and 3 with 10, 15 and 5 games, and only their
  // delivery is mixed up.
  const auto first = next_packet(10, 1);
  const auto second = next_packet(15, 2);
  const auto third = next_packet(5, 3);
  // Packets 3 and 2 arrive while packet 1 is held back, so neither may be applied yet. Waiting is
  // not an error, and both stay in the inbound directory.
  league_test::deliver(league_.inbound(1), third.first, third.second);
  league_test::deliver(league_.inbound(1), second.first, second.second);
  const RunResult waiting = league_.exchange(1);
  EXPECT_EQ(waiting.exit_code, 0);
  EXPECT_TRUE(has_line(waiting, "waiting " + second.first,
                       "waits for its packet 1 (if this board joined the league after it "
                       "started, give league.cfg a Joined line)"))
      << waiting.out;
  EXPECT_TRUE(board2_at_board1().empty());
  const RunResult status = league_.status(1);
  // The gap is described by the lowest packet that is here, 2, and not by packet 3, which was
  // delivered first.
  EXPECT_NE(status.out.find("gap: waiting for packet 1 (packet 2 is here)"), std::string::npos)
      << status.out;

  league_test::deliver(league_.inbound(1), first.first, first.second);
  // One run closes the whole gap: packet 1 makes 2 applicable, and 2 makes 3 applicable, without
  // either being delivered again. The log then holds 10 + 15 + 5 = 30 games.
  const RunResult filled = league_.exchange(1);
  EXPECT_EQ(filled.exit_code, 0);
  EXPECT_TRUE(has_line(filled, "applied " + third.first)) << filled.out;
  EXPECT_EQ(board2_at_board1(), board2_own());
  EXPECT_EQ(board2_at_board1().size(), 30u);
  EXPECT_NE(league_.status(1).out.find("last packet 3, heard from"), std::string::npos);
}

TEST_F(LeagueFaults, TruncatedPacketIsLeftThenReported) {
  const auto [name, bytes] = next_packet(20, 4);
  // Half a packet still has a header that announces the full length, so the door can tell a short
  // file from a damaged one. While the file is fresh it is taken as still arriving: exit code 0,
  // and the file stays.
  league_test::deliver(league_.inbound(1), name, bytes.substr(0, bytes.size() / 2));
  const RunResult early = league_.exchange(1);
  EXPECT_EQ(early.exit_code, 0);
  EXPECT_TRUE(has_line(early, "arriving " + name, "bytes its header announces")) << early.out;
  EXPECT_TRUE(fs::exists(league_.inbound(1) / name));

  // Still short long after it arrived: no transport is finishing it.
  fs::last_write_time(league_.inbound(1) / name,
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  // Only the file's age has changed since the run before, and that alone turns "arriving" into
  // "refused". Setting the time back an hour saves the test from waiting.
  const RunResult late = league_.exchange(1);
  EXPECT_EQ(late.exit_code, 3);
  EXPECT_TRUE(has_line(late, "refused " + name, "truncated")) << late.out;
  EXPECT_EQ(league_.exchange(1).exit_code, 0);
  EXPECT_TRUE(board2_at_board1().empty());

  league_test::deliver(league_.inbound(1), name, bytes);  // sent again whole
  // The truncated copy was set aside without using up its number, so the whole packet is applied
  // under the same name.
  EXPECT_EQ(league_.exchange(1).exit_code, 0);
  EXPECT_EQ(board2_at_board1(), board2_own());
}

TEST_F(LeagueFaults, RosterNotSignedByTheCoordinatorStopsTheExchange) {
  const records::BoardKey board2 = records::read_board_key(league_.dir(2));
  // The roster is board 2's own genuine one, checked against the coordinator key that board 2
  // recorded. What follows changes nothing but the serial and the signer.
  records::RosterParse parse =
      records::verify_roster_text(test_support::read_file(league_.dir(2) / "league.nodes"),
                                  *records::read_coordinator_key(league_.dir(2)));
  // The roster is empty when verification fails, and the next line dereferences it, so the test
  // has to stop here in that case.
  ASSERT_TRUE(parse.roster);
  // A higher serial makes it look like an update, which leaves the signature as the only ground
  // for refusing it.
  parse.roster->serial += 1;
  const std::string path = (league_.dir(2) / "league.nodes").string();
  fs::remove(path);
  league_test::deliver(league_.dir(2), "league.nodes",
                       records::signed_roster_text(*parse.roster, board2));
  const RunResult run = league_.exchange(2);
  // Exit code 1, not 3: a bad packet is set aside and the run goes on, but without a valid roster
  // of its own the board cannot exchange at all.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("league.nodes: not signed by the recorded coordinator key"),
            std::string::npos)
      << run.err;
}

}  // namespace

namespace {

TEST_F(LeagueFaults, NewerRosterFromTheCoordinatorReplacesTheRosterOnItsWay) {
  // The coordinator signs serial 2 (board 2 renamed); its next packet carries it.
  std::string lines = test_support::read_file(league_.root() / "roster.txt");
  // 14 is the length of "Board Number 2". If the text were missing, find would give npos and
  // replace would throw, so the test cannot go on with an unchanged roster.
  lines.replace(lines.find("Board Number 2"), 14, "Renamed Board");
  league_test::deliver(league_.root(), "roster2.txt", lines);
  const RunResult signed_roster =
      league_test::run_pinvale({"--data", league_.dir(1).string(), "--league-sign-roster",
                                (league_.root() / "roster2.txt").string()});
  ASSERT_EQ(signed_roster.exit_code, 0) << signed_roster.err;
  EXPECT_NE(signed_roster.out.find("serial 2"), std::string::npos);
  // The test adds no games, so it is the new roster that gives board 1 something to write.
  const RunResult sent = league_.exchange(1);
  EXPECT_TRUE(has_line(sent, "wrote ", "roster serial 2")) << sent.out;
  ASSERT_EQ(league_.carry_file_boxes(), 1);
  const RunResult taken = league_.exchange(2);
  EXPECT_EQ(taken.exit_code, 0) << taken.out << taken.err;
  EXPECT_TRUE(has_line(taken, "roster: serial 2", "replaces serial 1")) << taken.out;
  // The file must match byte for byte, because the coordinator's signature covers the text; a
  // rewritten copy would no longer verify.
  EXPECT_EQ(test_support::read_file(league_.dir(2) / "league.nodes"),
            test_support::read_file(league_.dir(1) / "league.nodes"));
  EXPECT_NE(league_.status(2).out.find("board 2 (Renamed Board)"), std::string::npos);
}

// One key for two boards would let one board sign as the other: neither the coordinator's
// command nor any board's exchange takes such a roster.
TEST_F(LeagueFaults, ARosterGivingOneKeyToTwoBoardsIsRefusedEverywhere) {
  // The roster is tried by three ways in: the signing command, a packet from the coordinator, and
  // the installed file. Each has to make the check itself, since a valid signature says nothing
  // about shared keys.
  const records::BoardKey board1 = records::read_board_key(league_.dir(1));
  const records::BoardKey board2 = records::read_board_key(league_.dir(2));
  std::string lines = test_support::read_file(league_.root() / "roster.txt");
  lines += "Node 3 2:250/3 1 " + records::key_to_hex(board2.public_key()) + " Posing Board\n";
  league_test::deliver(league_.root(), "roster2.txt", lines);
  const std::string roster_before = test_support::read_file(league_.dir(1) / "league.nodes");
  const RunResult signed_roster =
      league_test::run_pinvale({"--data", league_.dir(1).string(), "--league-sign-roster",
                                (league_.root() / "roster2.txt").string()});
  EXPECT_EQ(signed_roster.exit_code, 1);
  EXPECT_NE(signed_roster.err.find("line 3: board 3 has the key of board 2 (every board signs "
                                   "with a key of its own)"),
            std::string::npos)
      << signed_roster.err;
  // The command fails before it writes, so the coordinator keeps the roster that was in force.
  EXPECT_EQ(test_support::read_file(league_.dir(1) / "league.nodes"), roster_before);

  // The same roster signed by the coordinator's key all the same: in a packet, and as the file.
  records::Roster roster;
  // Building the roster directly goes around the command's check. It is properly signed and its
  // serial 2 is newer than the one in use, so only the shared key can get it refused.
  roster.league = 7;
  roster.serial = 2;
  roster.boards.push_back({1, "Hub", "2:250/1", board1.public_key(), 0});
  roster.boards.push_back({2, "Second", "2:250/2", board2.public_key(), 1});
  roster.boards.push_back({3, "Posing Board", "2:250/3", board2.public_key(), 1});
  const std::string text = records::signed_roster_text(roster, board1);
  const std::string name = records::packet_file_name(7, 1, 1);
  league_test::deliver(league_.inbound(2), name, sign_as(board1, 7, 1, 1, text));
  const RunResult carried = league_.exchange(2);
  // Carried in a packet, the roster costs only that packet: it is refused with exit code 3. The
  // same text as the board's own file, below, stops the run with 1.
  EXPECT_EQ(carried.exit_code, 3) << carried.out << carried.err;
  EXPECT_TRUE(has_line(carried, "refused " + name, "board 3 has the key of board 2"))
      << carried.out;
  fs::remove(league_.dir(2) / "league.nodes");
  league_test::deliver(league_.dir(2), "league.nodes", text);
  const RunResult installed = league_.exchange(2);
  EXPECT_EQ(installed.exit_code, 1);
  EXPECT_NE(installed.err.find("league.nodes line 7: board 3 has the key of board 2"),
            std::string::npos)
      << installed.err;
}

// A board's packets are checked against the public key in the roster, so replacing its key would
// make the other boards refuse whatever it signs afterwards. Setting up the league already made
// the key that the command meets here.
TEST(LeagueKeys, ANewKeyNeverReplacesTheBoardsKey) {
  const League league({{1, 0}});
  const std::string before = test_support::read_file(league.dir(1) / "board.key");
  const RunResult again =
      league_test::run_pinvale({"--data", league.dir(1).string(), "--league-keygen"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("board.key exists already"), std::string::npos) << again.err;
  EXPECT_EQ(test_support::read_file(league.dir(1) / "board.key"), before);
  // Masking with perms::all leaves out the special mode bits, so the comparison is on read, write
  // and execute only: the owner may read and write, nobody else anything.
  EXPECT_EQ(fs::status(league.dir(1) / "board.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The secret half is never printed.
  const std::string seed = before.substr(before.find("Seed ") + 5, 64);
  // The seed is the 64 characters after "Seed " in the key file, and they must not appear in what
  // the command prints.
  EXPECT_EQ(again.out.find(seed), std::string::npos);
}

}  // namespace
