// Bundles through the built door and real files: a board that receives one applies every packet
// inside on its own, exactly as a loose packet (a damaged one is refused alone, one that must
// wait for an earlier packet waits), and a bundle whose framing is damaged is set aside whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "league/league_bundle.h"
#include "tests/league_e2e/league_fixture.h"
#include "tests/support/door_e2e.h"

namespace {

namespace fs = std::filesystem;
using league_test::Game;
using league_test::has_line;
using league_test::League;
using league_test::RunResult;

constexpr const char* kBundle = "pnvl-007-001-0000000001.lpb";

std::vector<Game> games_of(const std::vector<Game>& games, const std::vector<int>& boards) {
  std::vector<Game> kept;
  std::copy_if(games.begin(), games.end(), std::back_inserter(kept), [&](const Game& game) {
    return std::find(boards.begin(), boards.end(), std::get<0>(game)) != boards.end();
  });
  return kept;
}

std::string bundle_of(const std::vector<std::string>& packets) {
  std::vector<std::span<const uint8_t>> spans;
  for (const std::string& packet : packets) {
    spans.emplace_back(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
  }
  const std::vector<uint8_t> bytes = records::encode_bundle(7, 1, spans);
  return std::string(bytes.begin(), bytes.end());
}

// Boards 2 and 3 each write packets for the hub; board 4 is the member that receives bundles.
class LeagueBundleArrival : public ::testing::Test {
 protected:
  LeagueBundleArrival() {
    league_.generate_games(2, 30, 2);
    EXPECT_EQ(league_.exchange(2).exit_code, 0);
    league_.generate_games(2, 20, 12);
    EXPECT_EQ(league_.exchange(2).exit_code, 0);
    league_.generate_games(3, 25, 3);
    EXPECT_EQ(league_.exchange(3).exit_code, 0);
  }
  std::string packet(int board, int sequence) const {
    return test_support::read_file(
        league_.box(board, 1) /
        ("pnvl-007-00" + std::to_string(board) + "-000000000" + std::to_string(sequence) + ".lpk"));
  }
  RunResult receive(const std::string& bundle) const {
    league_test::deliver(league_.inbound(4), kBundle, bundle);
    return league_.exchange(4);
  }

  League league_{{{1, 0}, {2, 1}, {3, 1}, {4, 1}}};
};

TEST_F(LeagueBundleArrival, EachPacketInsideIsAppliedOnItsOwnAndADamagedOneIsRefusedAlone) {
  std::string damaged = packet(3, 1);
  damaged[100] ^= 0x01;
  // Out of order inside the bundle: packets are applied in each board's order all the same.
  const RunResult run = receive(bundle_of({packet(2, 2), damaged, packet(2, 1)}));
  EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
  const std::string in = std::string(" in ") + kBundle;
  EXPECT_TRUE(has_line(run, "applied pnvl-007-002-0000000001.lpk" + in, "board 2's packet 1"))
      << run.out;
  EXPECT_TRUE(has_line(run, "applied pnvl-007-002-0000000002.lpk" + in, "board 2's packet 2"))
      << run.out;
  EXPECT_TRUE(has_line(run, "refused pnvl-007-003-0000000001.lpk" + in + ": not signed by board 3",
                       "moved to league.bad/pnvl-007-003-0000000001.lpk"))
      << run.out;
  EXPECT_FALSE(fs::exists(league_.inbound(4) / kBundle));
  EXPECT_EQ(test_support::read_file(league_.dir(4) / "league.bad" / "pnvl-007-003-0000000001.lpk"),
            damaged);
  EXPECT_EQ(league_.league_log(4), games_of(league_.union_of_play_logs(), {2}));

  // The sound copy, loose, is applied as ever.
  league_test::deliver(league_.inbound(4), "pnvl-007-003-0000000001.lpk", packet(3, 1));
  const RunResult after = league_.exchange(4);
  EXPECT_EQ(after.exit_code, 0) << after.out << after.err;
  EXPECT_EQ(league_.league_log(4), games_of(league_.union_of_play_logs(), {2, 3}));
}

TEST_F(LeagueBundleArrival, APacketThatMustWaitStaysInInboundWhenItsBundleGoes) {
  // A damaged copy arrived loose too: the bundle's sound copy is the one kept.
  std::string damaged = packet(2, 2);
  damaged[100] ^= 0x01;
  league_test::deliver(league_.inbound(4), "pnvl-007-002-0000000002.lpk", damaged);
  const RunResult run = receive(bundle_of({packet(2, 2), packet(3, 1)}));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(has_line(run, "waiting pnvl-007-002-0000000002.lpk in", "waits for its packet 1"))
      << run.out;
  EXPECT_FALSE(fs::exists(league_.inbound(4) / kBundle));
  EXPECT_EQ(test_support::read_file(league_.inbound(4) / "pnvl-007-002-0000000002.lpk"),
            packet(2, 2));
  league_test::deliver(league_.inbound(4), "pnvl-007-002-0000000001.lpk", packet(2, 1));
  const RunResult after = league_.exchange(4);
  EXPECT_EQ(after.exit_code, 0) << after.out << after.err;
  EXPECT_TRUE(has_line(after, "applied pnvl-007-002-0000000002.lpk:")) << after.out;
  EXPECT_EQ(league_.league_log(4), games_of(league_.union_of_play_logs(), {2, 3}));
}

TEST_F(LeagueBundleArrival, ABundleWhoseFramingIsDamagedIsSetAsideWholeAndNothingOfItApplied) {
  const std::string sound = bundle_of({packet(2, 1), packet(3, 1)});
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::string bad_length = sound;
  bad_length[records::kBundleHeaderSize] = 7;  // the first packet's length
  std::string other_board = sound;
  other_board[16] = 2;  // the header's board is not the name's
  const std::vector<Case> cases = {
      {"a damaged length", bad_length, "the length of packet 2 of the 2 it announces"},
      {"bytes over", sound + "x", "holds 1 bytes more than its 2 packets"},
      {"not its name", other_board, "its name does not match the bundle inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(league_.dir(4) / "league.bad");
    const RunResult run = receive(c.bytes);
    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_TRUE(has_line(run, std::string("refused ") + kBundle + ": " + c.reason,
                         std::string("moved to league.bad/") + kBundle))
        << run.out;
    EXPECT_EQ(test_support::read_file(league_.dir(4) / "league.bad" / kBundle), c.bytes);
    EXPECT_TRUE(league_.league_log(4).empty());
  }
  // Not a file that can be read as one (a symbolic link is never followed): set aside the same.
  fs::remove_all(league_.dir(4) / "league.bad");
  const fs::path elsewhere = league_.root() / "elsewhere.lpb";
  test_support::write_file(elsewhere, sound);
  fs::create_symlink(elsewhere, league_.inbound(4) / kBundle);
  const RunResult linked = league_.exchange(4);
  EXPECT_EQ(linked.exit_code, 3) << linked.out << linked.err;
  EXPECT_TRUE(has_line(linked, std::string("refused ") + kBundle + ": ",
                       std::string("moved to league.bad/") + kBundle))
      << linked.out;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(league_.dir(4) / "league.bad" / kBundle)));
  EXPECT_TRUE(league_.league_log(4).empty());
  // Cut short and just arrived: left for its transport, as a short packet is.
  const RunResult cut = receive(sound.substr(0, sound.size() - 10));
  EXPECT_EQ(cut.exit_code, 0) << cut.out << cut.err;
  EXPECT_TRUE(has_line(cut, std::string("arriving ") + kBundle + ": holds")) << cut.out;
  EXPECT_TRUE(fs::exists(league_.inbound(4) / kBundle));
  EXPECT_TRUE(league_.league_log(4).empty());
}

}  // namespace

namespace {

// Regular files under dir (none when it is not there), by name.
std::vector<std::string> files_under(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file()) names.push_back(it->path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Rounds of exchanges on boards 1 to `boards` until nothing moves; every league log then holds
// the union of the play logs.
void settle_league(const League& league, int boards) {
  for (int round = 0; round < 4; ++round) {
    for (int board = 1; board <= boards; ++board) {
      const RunResult run = league.exchange(board);
      ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    }
    if (league.carry_file_boxes() == 0) break;
  }
  for (int board = 1; board <= boards; ++board) {
    SCOPED_TRACE(board);
    EXPECT_EQ(league.league_log(board), league.union_of_play_logs());
  }
}

// A hub of four members whose league.cfg names the links that read bundles; each member has
// played, and the hub's inbound holds one packet of each.
class LeagueBundlingHub : public ::testing::Test {
 protected:
  void start(const std::string& bundles_line) {
    {
      std::ofstream config(league_.dir(1) / "league.cfg", std::ios::app);
      config << bundles_line << "\n";
    }
    for (int board = 2; board <= 5; ++board) {
      league_.generate_games(board, 10 * board, static_cast<uint32_t>(board));
      ASSERT_EQ(league_.exchange(board).exit_code, 0);
    }
    league_.generate_games(1, 7, 1);
    ASSERT_EQ(league_.carry_file_boxes(), 4);
  }
  void settle() const { settle_league(league_, 5); }

  League league_{{{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}};
};

TEST_F(LeagueBundlingHub, WritesOneFilePerLinkAndTheMembersConverge) {
  ASSERT_NO_FATAL_FAILURE(start("Bundles all"));
  const RunResult run = league_.exchange(1);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // Each member is owed the other three members' packets and the hub's own: all in one file.
  const std::vector<std::string> written = files_under(league_.dir(1) / "out");
  ASSERT_EQ(written.size(), 4u) << ::testing::PrintToString(written);
  for (int link = 2; link <= 5; ++link) {
    const std::string box = "2.250." + std::to_string(link) + ".0/";
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const std::string& name) {
      return name.starts_with(box + "pnvl-007-001-") && name.ends_with(".lpb");
    })) << ::testing::PrintToString(written);
    EXPECT_TRUE(has_line(run, "sent pnvl-007-001-", "(4 packets) to board " + std::to_string(link)))
        << run.out;
  }
  EXPECT_TRUE(files_under(league_.dir(1) / "league.queue").empty());
  ASSERT_NO_FATAL_FAILURE(settle());
}

// A league upgrading board by board: a link the hub does not list gets loose packets, as a
// board of an older version reads them, and every board still ends with the same league log.
TEST_F(LeagueBundlingHub, ALinkNotListedGetsLoosePacketsAndTheMixedLeagueConverges) {
  ASSERT_NO_FATAL_FAILURE(start("Bundles 2-4"));
  const RunResult run = league_.exchange(1);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  for (int link = 2; link <= 4; ++link) {
    const std::vector<std::string> box = files_under(league_.box(1, link));
    ASSERT_EQ(box.size(), 1u) << link;
    EXPECT_TRUE(box[0].ends_with(".lpb")) << box[0];
  }
  EXPECT_EQ(
      files_under(league_.box(1, 5)),
      (std::vector<std::string>{"pnvl-007-001-0000000001.lpk", "pnvl-007-002-0000000001.lpk",
                                "pnvl-007-003-0000000001.lpk", "pnvl-007-004-0000000001.lpk"}));
  ASSERT_NO_FATAL_FAILURE(settle());
}

// Bundle numbers only rise, so a new bundle never takes the name of one still on its way.
TEST_F(LeagueBundlingHub, EachRunsBundleHasANameOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(start("Bundles all"));
  ASSERT_EQ(league_.exchange(1).exit_code, 0);
  league_.generate_games(1, 3, 9);
  ASSERT_EQ(league_.exchange(1).exit_code, 0);
  const std::vector<std::string> box = files_under(league_.box(1, 2));
  ASSERT_EQ(box.size(), 2u) << ::testing::PrintToString(box);
  EXPECT_NE(box[0], box[1]);
  ASSERT_NO_FATAL_FAILURE(settle());
}

// Packets an older version queued loose (and left there, killed before it delivered them) still
// go out as they are, beside the run's bundle.
TEST_F(LeagueBundlingHub, PacketsQueuedLooseByAnOlderVersionStillGoOut) {
  ASSERT_NO_FATAL_FAILURE(start("Bundles all"));
  const fs::path queued = league_.dir(1) / "league.queue" / "002" / "pnvl-007-003-0000000001.lpk";
  fs::create_directories(queued.parent_path());
  fs::copy_file(league_.inbound(1) / "pnvl-007-003-0000000001.lpk", queued);
  ASSERT_EQ(league_.exchange(1).exit_code, 0);
  const std::vector<std::string> box = files_under(league_.box(1, 2));
  ASSERT_EQ(box.size(), 2u) << ::testing::PrintToString(box);
  EXPECT_TRUE(box[0].ends_with(".lpb")) << box[0];
  EXPECT_EQ(box[1], "pnvl-007-003-0000000001.lpk");
  EXPECT_FALSE(fs::exists(queued));
  ASSERT_NO_FATAL_FAILURE(settle());
}

// A board that joins with only the coordinator's key takes its first roster from board 1's
// packet inside the bundle board 1 sends it.
TEST(LeagueBundleJoin, ANewMemberTakesItsFirstRosterFromInsideABundle) {
  League league({{1, 0}, {2, 1}});
  std::ofstream(league.dir(1) / "league.cfg", std::ios::app) << "Bundles all\n";
  league.generate_games(2, 10, 2);
  ASSERT_EQ(league.exchange(2).exit_code, 0);
  ASSERT_EQ(league.carry_file_boxes(), 1);
  league.add_board({3, 1}, 1, false);
  ASSERT_EQ(league.exchange(1).exit_code, 0);
  ASSERT_EQ(files_under(league.box(1, 3)).size(), 1u);
  league.carry_file_boxes();
  const RunResult joined = league.exchange(3);
  EXPECT_EQ(joined.exit_code, 0) << joined.out << joined.err;
  EXPECT_TRUE(has_line(joined, "roster: serial 2 from pnvl-007-001-0000000001.lpk in pnvl-007-001-",
                       ".lpb is this board's first (3 boards)"))
      << joined.out;
  EXPECT_EQ(league.league_log(3), league.union_of_play_logs());
}

// A tree: board 2 is a regional hub over board 3 that bundles both ways, board 1 reads its
// bundles and passes each packet on to board 4, which reads only loose packets.
TEST(LeagueBundleTree, PacketsOfABundleArePassedOnLooseUnderTheirOwnNames) {
  const League league({{1, 0}, {2, 1}, {3, 2}, {4, 1}});
  for (const auto& [board, line] :
       std::vector<std::pair<int, const char*>>{{1, "Bundles 2"}, {2, "Bundles all"}}) {
    std::ofstream(league.dir(board) / "league.cfg", std::ios::app) << line << "\n";
  }
  for (int board = 1; board <= 4; ++board) {
    league.generate_games(board, 5 * board, static_cast<uint32_t>(board));
  }
  ASSERT_EQ(league.exchange(3).exit_code, 0);
  ASSERT_EQ(league.carry_file_boxes(), 1);
  ASSERT_EQ(league.exchange(2).exit_code, 0);  // board 3's packet and its own, bundled for 1
  ASSERT_EQ(files_under(league.box(2, 1)).size(), 1u);
  ASSERT_EQ(league.carry_file_boxes(), 2);
  const RunResult hub = league.exchange(1);
  ASSERT_EQ(hub.exit_code, 0) << hub.out << hub.err;
  EXPECT_EQ(files_under(league.box(1, 4)),
            (std::vector<std::string>{"pnvl-007-001-0000000001.lpk", "pnvl-007-002-0000000001.lpk",
                                      "pnvl-007-003-0000000001.lpk"}));
  ASSERT_NO_FATAL_FAILURE(settle_league(league, 4));
}

}  // namespace
