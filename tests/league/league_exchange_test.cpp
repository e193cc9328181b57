// One exchange of a league board run in a small data directory: the settings it refuses to run
// without, and every packet arriving in Inbound that it refuses (moved aside, the run a fault)
// or leaves for its transport to finish.
#include "league/league_exchange.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "league/league_keys.h"
#include "league/league_log.h"
#include "league/league_months.h"
#include "league/league_packet.h"
#include "league/league_roster.h"
#include "records/dailyplay.h"
#include "tests/league/league_test_values.h"
#include "tests/support/files/record_bytes.h"
#include "tests/support/files/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using test_support::Bytes;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr const char* kConfig =
    "League 7\nBoard 2\nSiteValue 58213\nStart 2026-01\nInbound in\nOutbound out\n";

using league_test::game;
using league_test::roster_entry;

// Board 2 of league 7, a leaf under board 1 (the coordinator), with its key, the coordinator's
// key recorded and the signed roster in place.
class LeagueExchangeRun : public ::testing::Test {
 protected:
  // Leaves the directory ready for a run with nothing in it to process. The board's key has to be
  // created before the roster is filled in, because the roster lists its public half. The in
  // folder is not made here; arrive() makes it when a packet is first put there.
  LeagueExchangeRun() {
    write_file(dir_ / "league.cfg", kConfig);
    const records::BoardKey own = records::create_board_key(dir_.path());
    roster_.league = 7;
    roster_.serial = 1;
    // Index 1 is this board's own entry. The case that lists another key for it overwrites
    // boards[1], so the order of these two matters.
    roster_.boards = {roster_entry(1, board1_.public_key(), 0),
                      roster_entry(2, own.public_key(), 1)};
    // Just the public half goes into the directory. The fixture keeps board1_ itself, which lets
    // tests sign rosters and packets as the coordinator.
    records::record_coordinator_key(dir_.path(), board1_.public_key());
    records::install_roster(dir_.path(), records::signed_roster_text(roster_, board1_));
    packet_.league = 7;
    packet_.board = 1;
    packet_.sequence = 1;
    packet_.created = now_;
    packet_.games = {game("Ann", 2026, 1, 3, 181), game("Bob", 2026, 1, 4, 233)};
  }
  // Writing again under the same name replaces the earlier bytes, which is how a partial packet is
  // later completed.
  void arrive(const std::string& name, const Bytes& bytes) const {
    fs::create_directories(dir_ / "in");
    test_support::write_bytes(dir_ / "in" / name, bytes);
  }
  // Board 1's packet (Ann and Bob) arrives and the play log holds Dee's game; one run.
  records::ExchangeReport run_with_board1s_packet_and_dee() const {
    // The play log is written as a single raw record and not through the program, so the run finds
    // exactly one game of its own to send: Dee's 199 on 5 January 2026.
    test_support::write_bytes(
        dir_ / records::kPlayLogName,
        test_support::raw_play_record("Dee", engine::encode_date(2026, 1, 5), 199));
    arrive(records::packet_file_name(7, 1, 1), records::encode_packet(packet_, board1_));
    return records::run_league_exchange(dir_.path(), now_);
  }
  // Matches the beginning of a line only: rfind from position 0 cannot find a later occurrence.
  // Expected texts can therefore stop before details the test does not care about.
  static bool has_line(const records::ExchangeReport& report, const std::string& start) {
    for (const std::string& line : report.lines) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  }
  static std::string lines_of(const records::ExchangeReport& report) {
    std::string text;
    for (const std::string& line : report.lines) text += line + "\n";
    return text;
  }

  TempDir dir_;
  records::BoardKey board1_ = records::BoardKey::generate();
  records::Roster roster_;
  records::Packet packet_;
  // Read once per test, so the packet's creation time and the times given to runs share one base
  // and a later run is simply now_ plus some seconds.
  int64_t now_ = static_cast<int64_t>(std::time(nullptr));
};

TEST_F(LeagueExchangeRun, AGoodPacketIsAppliedAndTheBoardsOwnGoesOut) {
  const records::ExchangeReport report = run_with_board1s_packet_and_dee();
  EXPECT_FALSE(report.fault) << lines_of(report);
  EXPECT_TRUE(has_line(report, "done: 1 packet applied")) << lines_of(report);
  // An applied packet is removed from Inbound, and the refused folder is not even created when
  // nothing was refused.
  EXPECT_FALSE(fs::exists(dir_ / "in" / records::packet_file_name(7, 1, 1)));
  EXPECT_FALSE(fs::exists(dir_ / records::kLeagueRefusedDir));
  EXPECT_TRUE(has_line(
      report, "applied " + records::packet_file_name(7, 1, 1) + ": board 1's packet 1, 2 games"));
  // The board has sent nothing before, so its own packet carries sequence 1. It goes into a
  // subfolder of Outbound, not into Outbound itself.
  EXPECT_TRUE(fs::exists(dir_ / "out" / "2.250.1.0" / records::packet_file_name(7, 2, 1)))
      << lines_of(report);
}

// The pages read the month from the league's months file, so a run leaves it matching the log
// it wrote: the games it applied and the board's own.
TEST_F(LeagueExchangeRun, ARunLeavesTheLeaguesMonthsMatchingTheLog) {
  const records::ExchangeReport report = run_with_board1s_packet_and_dee();
  ASSERT_FALSE(report.fault) << lines_of(report);
  records::LeagueLogMark mark;
  {
    // The writer is opened just to take the log's mark and is closed at the end of the block,
    // before the log is read again below.
    const records::LeagueLogWriter log(dir_.path());
    mark = log.mark();
  }
  // Asks for the stored copy under the log's current mark. An empty result would mean the run left
  // no usable copy, which reading the month through a function that falls back to the log would
  // hide.
  const std::optional<records::LeagueTables> stored =
      records::stored_league_month(dir_.path(), mark, 2026, 1);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, records::league_tables(records::read_league_log(dir_.path()), 2026, 1));
  // Guards against the comparison above passing because both sides are empty or both lack a game:
  // two players come from the packet and one from the play log.
  EXPECT_EQ(stored->standings.size(), 3u);  // Ann, Bob and Dee
}

TEST_F(LeagueExchangeRun, EveryBadArrivalIsMovedAsideAndMakesTheRunAFault) {
  const Bytes good = records::encode_packet(packet_, board1_);
  // Alters bytes after signing, so the signature no longer fits. Where such a case still expects a
  // reason other than the signature, it also shows that this reason is found first.
  const auto changed = [&](const std::function<void(Bytes&)>& change) {
    Bytes bytes = good;
    change(bytes);
    return bytes;
  };
  // Alters the packet before signing, so the signature is good and the content alone can be the
  // cause of the refusal.
  const auto signed_as = [&](const std::function<void(records::Packet&)>& change) {
    records::Packet packet = packet_;
    change(packet);
    return records::encode_packet(packet, board1_);
  };
  struct Case {
    const char* what;
    std::string name;
    Bytes bytes;
    // Whole packets are refused at once, so they use 0. Truncated ones are given one second more
    // than the grace period, since before that they count as still arriving.
    int64_t later;       // seconds after the packet arrived that the run happens
    const char* reason;  // after "refused NAME: "
  };
  const std::string first = records::packet_file_name(7, 1, 1);
  // Byte 60 lies past the 48-byte header, in the first game. Byte 12 holds the league and byte 16
  // the board. The unknown board's file name is changed to 9 as well, so that the name agrees with
  // the packet, while the other league's file keeps league 7 in its name and must still be refused
  // for its league.
  const Case cases[] = {
      {"a changed byte", first, changed([](Bytes& b) { b[60] ^= 4; }), 0,
       "not signed by board 1's key"},
      {"of another league", records::packet_file_name(7, 1, 1),
       changed([](Bytes& b) { b[12] = 8; }), 0, "a packet of league 8"},
      {"from a board not in the roster", records::packet_file_name(7, 9, 1),
       changed([](Bytes& b) { b[16] = 9; }), 0, "board 9 is not in the roster"},
      {"a name that is not the packet's", records::packet_file_name(7, 1, 2), good, 0,
       "its name does not match the packet inside (board 1, packet 1)"},
      {"a game before the league began", first,
       signed_as([](records::Packet& p) { p.games[0] = game("Cy", 2025, 12, 30, 100); }), 0,
       "game 1 cannot be a game of the league: date"},
      {"cut short and left too long", first, Bytes(good.begin(), good.end() - 10),
       records::kArrivalGraceSeconds + 1, "truncated: holds"},
      {"not a packet at all", first, Bytes{'h', 'e', 'l', 'l', 'o'},
       records::kArrivalGraceSeconds + 1, "truncated: not a Pinvale league packet"},
  };
  // The cases share one directory, so each must leave it as it found it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    arrive(c.name, c.bytes);
    const records::ExchangeReport report =
        records::run_league_exchange(dir_.path(), now_ + c.later);
    EXPECT_TRUE(report.fault);
    EXPECT_TRUE(has_line(report, "refused " + c.name + ": " + c.reason)) << lines_of(report);
    EXPECT_FALSE(fs::exists(dir_ / "in" / c.name));
    EXPECT_TRUE(fs::exists(dir_ / records::kLeagueRefusedDir / c.name));
    // Several cases use the same file name; without this, a file moved aside earlier could satisfy
    // the check for a later case.
    fs::remove_all(dir_ / records::kLeagueRefusedDir);
    // The next run has nothing left to refuse.
    EXPECT_FALSE(records::run_league_exchange(dir_.path(), now_ + c.later).fault);
  }
}

TEST_F(LeagueExchangeRun, APacketStillArrivingIsLeftForItsTransport) {
  const Bytes good = records::encode_packet(packet_, board1_);
  const std::string name = records::packet_file_name(7, 1, 1);
  // The first 100 of 240 bytes include the whole header, so the run can tell how long the packet
  // should be.
  arrive(name, Bytes(good.begin(), good.begin() + 100));
  const records::ExchangeReport report = records::run_league_exchange(dir_.path(), now_);
  EXPECT_FALSE(report.fault) << lines_of(report);
  EXPECT_TRUE(has_line(report, "arriving " + name + ": holds 100 of the")) << lines_of(report);
  // The partial file must stay in place at its full 100 bytes, or the transport could not finish
  // it.
  EXPECT_EQ(test_support::read_bytes(dir_ / "in" / name).size(), 100u);
  // Finished by its transport, it is applied by the next run.
  arrive(name, good);
  EXPECT_TRUE(has_line(records::run_league_exchange(dir_.path(), now_), "done: 1 packet applied"));
}

TEST_F(LeagueExchangeRun, SettingsItCannotRunWithoutAreRefusedWithTheReason) {
  const records::BoardKey stranger = records::BoardKey::generate();
  struct Case {
    const char* what;
    // Receives the case's own copy of the directory, never the fixture's.
    std::function<void(const fs::path&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no league.cfg", [](const fs::path& d) { fs::remove(d / "league.cfg"); },
       "no league.cfg in the data directory: this board is in no league"},
      {"a malformed league.cfg",
       [](const fs::path& d) {
         write_file(d / "league.cfg", std::string(kConfig) + "Colour red\n");
       },
       "league.cfg line 7"},
      {"no Inbound",
       [](const fs::path& d) {
         write_file(d / "league.cfg", "League 7\nBoard 2\nSiteValue 58213\nStart 2026-01\n");
       },
       "league.cfg: no Inbound line"},
      {"no board.key", [](const fs::path& d) { fs::remove(d / records::kBoardKeyName); },
       "board.key"},
      {"no roster and no packet bringing one",
       [](const fs::path& d) { fs::remove(d / "league.nodes"); }, "no roster (league.nodes) yet"},
      {"a roster of another league",
       [&](const fs::path& d) {
         // The altered roster is signed with the coordinator's real key, which leaves the league
         // number as the one thing wrong with it.
         records::Roster other = roster_;
         other.league = 8;
         records::install_roster(d, records::signed_roster_text(other, board1_));
       },
       "league.nodes is the roster of league 8, but league.cfg says league 7"},
      {"a roster not signed by the coordinator",
       [&](const fs::path& d) {
         records::install_roster(d, records::signed_roster_text(roster_, stranger));
       },
       "league.nodes"},
      {"a board the roster does not list",
       [](const fs::path& d) {
         std::string config = kConfig;
         config.replace(config.find("Board 2"), 7, "Board 3");
         write_file(d / "league.cfg", config);
       },
       "board 3 (league.cfg) is not in league.nodes"},
      {"a roster listing another key for this board",
       [&](const fs::path& d) {
         records::Roster other = roster_;
         other.boards[1] = roster_entry(2, stranger.public_key(), 1);
         records::install_roster(d, records::signed_roster_text(other, board1_));
       },
       "board.key is not the key league.nodes lists for board 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one broken setting from leaking into the next, so the order
    // of cases does not matter.
    const TempDir dir;
    fs::copy(dir_.path(), dir.path(), fs::copy_options::recursive);
    // Kept outside the try block so that an exception while preparing the case fails the test and
    // is not mistaken for the expected refusal.
    c.change(dir.path());
    try {
      // Bad settings end the run with an exception, unlike bad packets, which are reported as a
      // fault in the returned report.
      records::run_league_exchange(dir.path(), now_);
      ADD_FAILURE() << "ran";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << "[" << error.what() << "]";
    }
  }
}

}  // namespace
