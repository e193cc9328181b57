// Many nodes ending games in one directory at once, and nodes killed at any moment while they
// do: the play log keeps every game whole, exactly once and in each node's order, and the
// records file is always one whole 1200-byte file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "records/dailyplay.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/records/tracker_steps.h"

namespace reliability {
namespace {

using records::kPlayRecordSize;
using records::kRecordsFileSize;

// Each game its own date, as one name plays a date only once: game g is day 1 + (g / 2) % 28 of
// August (even g) or September (odd g) of the year 2025 + g / 56.
engine::CalendarDate date_of(int game) {
  return engine::encode_date(2025 + game / 56, 8 + game % 2, 1 + (game / 2) % 28);
}

// Scores that never give two players (or two months of one player) the same total, so that the
// records file entered game by game must equal a rebuild exactly: ties are the one place where
// the two may order entries differently. The first game of each month (game g with g % 56 below
// 2) carries n + 16 * (g % 2) + 32 * (g / 56) for node n, the rest multiples of 1024, so every
// month total of every node differs from every other modulo 1024, and so do lifetime totals.
int32_t score_of(int node, int game) {
  const int32_t residue = game % 56 < 2 ? node + 16 * (game % 2) + 32 * (game / 56) : 0;
  return 1024 * (1 + (game * 7 + node * 3) % 9) + residue;
}

std::string node_name(int node) { return "Node" + std::to_string(node); }

// What a rebuild from this log gives, made in a directory of its own.
std::string rebuilt_records(const std::string& log) {
  ScratchDir other;
  write_file(other / records::kPlayLogName, log);
  records::TDailyTracker tracker([] { return engine::encode_date(2025, 9, 25); }, other.path());
  tracker.RebuildRecords();
  return read_file(other / records::kRecordsName);
}

// The records of each name, in file order; fails the test on a record no node wrote.
std::map<std::string, std::vector<records::TPlayRecord>> records_by_name(const std::string& log) {
  std::map<std::string, std::vector<records::TPlayRecord>> by_name;
  for (std::size_t at = 0; at + kPlayRecordSize <= log.size(); at += kPlayRecordSize) {
    const auto record =
        records::decode_play_record(reinterpret_cast<const uint8_t*>(log.data() + at));
    by_name[record.PlayerName].push_back(record);
  }
  return by_name;
}

void expect_node_games(const std::vector<records::TPlayRecord>& games, int node) {
  for (std::size_t g = 0; g < games.size(); ++g) {
    const int game = static_cast<int>(g);
    ASSERT_EQ(games[g].Score, score_of(node, game)) << node_name(node) << " game " << game;
    ASSERT_EQ(games[g].PlayDate, date_of(game)) << node_name(node) << " game " << game;
  }
}

// Players of the crash test: up to 400 of them, each with a handful of games. As above, no two
// players' totals (or two months of one player) can ever be equal: player p's August totals are
// p mod 1024, September's 512 + p, lifetime 512 + 2p.
int32_t crash_score(int player, int game) {
  int32_t residue = 0;
  if (game == 0) residue = player;
  if (game == 1) residue = 512 + player;
  return 1024 * (1 + (game * 5 + player) % 7) + residue;
}

// Every record on file is one its node really wrote, in its order; every game the node saw
// saved is there, and at most the one it was in when killed comes on top.
void expect_whole_history(const std::string& log, const std::map<int, int>& confirmed) {
  ASSERT_EQ(log.size() % kPlayRecordSize, 0u) << "a torn record";
  const auto by_name = records_by_name(log);
  std::size_t names = 0;
  for (const auto& [player, saved] : confirmed) {
    const auto found = by_name.find("P" + std::to_string(player));
    const std::size_t count = found == by_name.end() ? 0 : found->second.size();
    ASSERT_GE(count, static_cast<std::size_t>(saved)) << "player " << player << " lost a game";
    ASSERT_LE(count, static_cast<std::size_t>(saved) + 1) << "player " << player;
    if (count == 0) continue;
    ++names;
    for (std::size_t g = 0; g < count; ++g) {
      ASSERT_EQ(found->second[g].Score, crash_score(player, static_cast<int>(g)))
          << "player " << player << " game " << g;
    }
  }
  ASSERT_EQ(by_name.size(), names) << "records of a player nobody was";
}

// A records file as the records layer writes it: exactly 1200 bytes, every byte where the
// encoder puts it, only known players, tables in order.
bool whole_records_file(const std::string& bytes) {
  if (bytes.size() != kRecordsFileSize) return false;
  const auto decoded =
      records::decode_all_time_records(reinterpret_cast<const uint8_t*>(bytes.data()));
  const auto again = records::encode_all_time_records(decoded);
  if (std::string(again.begin(), again.end()) != bytes) return false;
  for (std::size_t k = 0; k < 10; ++k) {
    const std::string& name = decoded.LifeNames[k];
    if (!name.empty() && name[0] != 'P') return false;
    if (k > 0 && decoded.LifeTotals[k] > decoded.LifeTotals[k - 1]) return false;
    if (k > 0 && decoded.MonthTotals[k] > decoded.MonthTotals[k - 1]) return false;
  }
  return true;
}

TEST(ManyNodes, SixteenNodesEndingFiveHundredGamesEachLoseNothing) {
  constexpr int kNodes = 16;
  constexpr int kGames = 500;
  ScratchDir dir;
  StartGate gate;
  std::vector<std::unique_ptr<Child>> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.push_back(std::make_unique<Child>([&, node](Child&) {
      records::TDailyTracker tracker([] { return engine::encode_date(2025, 9, 25); }, dir.path());
      gate.Wait();
      for (int game = 0; game < kGames; ++game) {
        tracker.record_game(node_name(node), score_of(node, game), date_of(game), 10);
      }
      return true;
    }));
  }
  const auto start = std::chrono::steady_clock::now();
  gate.open();
  for (auto& node : nodes) EXPECT_TRUE(node->Succeeded());
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("seconds", std::to_string(seconds));

  const std::string log = read_file(dir / records::kPlayLogName);
  ASSERT_EQ(log.size(), std::size_t{kNodes * kGames} * kPlayRecordSize);
  const auto by_name = records_by_name(log);
  ASSERT_EQ(by_name.size(), std::size_t{kNodes});
  for (int node = 0; node < kNodes; ++node) {
    const auto found = by_name.find(node_name(node));
    ASSERT_NE(found, by_name.end()) << node_name(node);
    ASSERT_EQ(found->second.size(), std::size_t{kGames}) << node_name(node);
    expect_node_games(found->second, node);
  }
  const std::string records_file = read_file(dir / records::kRecordsName);
  ASSERT_EQ(records_file.size(), kRecordsFileSize);
  EXPECT_EQ(records_file, rebuilt_records(log));
  // Nothing is left behind but the two files.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{records::kPlayLogName, records::kRecordsName}));
}

// Nodes are killed (SIGKILL) at random moments while they save games one after another: inside
// the lock, between the append and the records rewrite, in the middle of the rewrite. A reader
// looks at the records file all along. After each round one more game is saved normally, as the
// next caller on any node would, and from then on the records file is what a rebuild gives.
TEST(KilledNodes, AKillAtAnyMomentLosesNoSavedGameAndTheNextGameRepairsTheRecords) {
  constexpr int kRounds = 60;
  constexpr int kNodesPerRound = 5;  // 300 kills
  ScratchDir dir;
  ScratchDir control;
  const auto today = [] { return engine::encode_date(2025, 9, 25); };

  // The reader: every look at the records file finds it missing or whole, never torn.
  Child reader([&](Child&) {
    while (!std::filesystem::exists(control / "stop")) {
      const std::string bytes = read_file(dir / records::kRecordsName);
      if (!bytes.empty() && !whole_records_file(bytes)) return false;
    }
    return true;
  });

  std::mt19937 random(20250913);
  std::map<int, int> confirmed;  // games each player saw saved
  int next_player = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Child>> nodes;
    std::vector<int> players;
    for (int i = 0; i < kNodesPerRound; ++i) {
      const int player = next_player++;
      players.push_back(player);
      nodes.push_back(std::make_unique<Child>([&, player](Child& self) {
        records::TDailyTracker tracker(today, dir.path());
        // The dates of the two months crash_score keeps apart; a node that gets through them
        // all before its kill waits for it.
        for (int game = 0; game < 56; ++game) {
          tracker.record_game("P" + std::to_string(player), crash_score(player, game),
                              date_of(game), 10);
          self.Report();
        }
        for (;;) ::pause();
        return true;
      }));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_TRUE(nodes[i]->AwaitReports(static_cast<int>(random() % 7))) << "a node failed";
      nodes[i]->Kill();
      confirmed[players[i]] = nodes[i]->reports();
    }
    ASSERT_NO_FATAL_FAILURE(
        expect_whole_history(read_file(dir / records::kPlayLogName), confirmed));
    const std::string records_file = read_file(dir / records::kRecordsName);
    if (!records_file.empty()) {
      ASSERT_TRUE(whole_records_file(records_file));
    }

    // The next game, on a node that is not killed.
    const int player = next_player++;
    records::TDailyTracker(today, dir.path())
        .record_game("P" + std::to_string(player), crash_score(player, 0), date_of(0), 10);
    confirmed[player] = 1;
    const std::string log = read_file(dir / records::kPlayLogName);
    ASSERT_NO_FATAL_FAILURE(expect_whole_history(log, confirmed));
    ASSERT_TRUE(read_file(dir / records::kRecordsName) == rebuilt_records(log))
        << "the records file misses a game of the log";
    // Rewrites cut short leave no temporary files behind for good.
    ASSERT_EQ(dir.entries(),
              (std::vector<std::string>{records::kPlayLogName, records::kRecordsName}));
  }
  write_file(control / "stop", "");
  EXPECT_TRUE(reader.Succeeded()) << "the reader saw a torn records file";
}

// The window a kill can hit, made by hand: a game appended whose records rewrite never came
// (the save's mark made, RecordPlay alone). The next game anywhere brings the records file back
// to what the log says, the lost game included, and clears the mark.
TEST(LaggingRecords, TheNextGameEntersTheGameTheRecordsFileMissed) {
  ScratchDir dir;
  records::TDailyTracker tracker([] { return engine::encode_date(2025, 9, 25); }, dir.path());
  tracker.record_game("P1", crash_score(1, 0), date_of(0), 10);
  EXPECT_FALSE(tracker.records_may_lag());
  write_file(dir / "pnvlrec.dat.pending", "");
  records::TrackerSteps::RecordPlay(tracker, "P2", 9999, date_of(0),
                                    10);  // the best game yet, never entered
  EXPECT_TRUE(tracker.records_may_lag());
  tracker.record_game("P3", crash_score(3, 0), date_of(0), 10);
  const std::string log = read_file(dir / records::kPlayLogName);
  const std::string records_file = read_file(dir / records::kRecordsName);
  EXPECT_EQ(records_file, rebuilt_records(log));
  const auto decoded =
      records::decode_all_time_records(reinterpret_cast<const uint8_t*>(records_file.data()));
  EXPECT_EQ(decoded.BestDays[0].Name, "P2");
  EXPECT_FALSE(tracker.records_may_lag());
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{records::kPlayLogName, records::kRecordsName}));
}

// A records file whose last rewrite completed is entered into game by game, never rebuilt: the
// cost of a save stays one read of the log however the file-system clock ticks.
TEST(LaggingRecords, CompletedSavesAreNotTakenForLagging) {
  ScratchDir dir;
  records::TDailyTracker tracker([] { return engine::encode_date(2025, 9, 25); }, dir.path());
  // A 20, B 10, C 20, D 30 as first appearances: entered game by game the two players on 20
  // keep the order they were entered in (A above C); a rebuild's exchange sort swaps them.
  const std::pair<const char*, int32_t> games[] = {{"A", 20}, {"B", 10}, {"C", 20}, {"D", 30}};
  for (const auto& [name, score] : games) tracker.record_game(name, score, date_of(0), 10);
  const std::string records_file = read_file(dir / records::kRecordsName);
  const auto decoded =
      records::decode_all_time_records(reinterpret_cast<const uint8_t*>(records_file.data()));
  EXPECT_EQ(decoded.LifeNames[1], "A");
  EXPECT_EQ(decoded.LifeNames[2], "C");
  EXPECT_NE(records_file, rebuilt_records(read_file(dir / records::kPlayLogName)));
}

// A crash in the middle of an append (power lost, the disk full) leaves part of a record at the
// end of the log. Readers skip it, and the next game's record goes where it starts.
TEST(TornTail, APartialRecordIsIgnoredAndOverwrittenByTheNextGame) {
  const std::size_t tails[] = {1, 17, 63};
  for (std::size_t tail : tails) {
    SCOPED_TRACE("tail of " + std::to_string(tail) + " bytes");
    ScratchDir dir;
    records::TDailyTracker tracker([] { return engine::encode_date(2025, 9, 25); }, dir.path());
    tracker.record_game("P1", crash_score(1, 0), date_of(0), 10);
    tracker.record_game("P2", crash_score(2, 0), date_of(0), 10);
    const std::string whole = read_file(dir / records::kPlayLogName);
    // The start of a record of a third player, with its name and part of the rest.
    std::string torn = "\x02P3" + std::string(61, '\xAA');
    append_file(dir / records::kPlayLogName, torn.substr(0, tail));

    EXPECT_FALSE(tracker.HasPlayed("P3", date_of(0)));
    int32_t total = -1;
    EXPECT_EQ(tracker.GetDailyWinner(date_of(0), total), "P2");
    tracker.RebuildRecords();
    EXPECT_EQ(read_file(dir / records::kRecordsName), rebuilt_records(whole));

    tracker.record_game("P4", crash_score(4, 0), date_of(0), 10);
    const std::string log = read_file(dir / records::kPlayLogName);
    ASSERT_EQ(log.size(), 3 * kPlayRecordSize);
    EXPECT_EQ(log.substr(0, whole.size()), whole);
    EXPECT_NO_FATAL_FAILURE(expect_whole_history(log, {{1, 1}, {2, 1}, {4, 1}}));
    EXPECT_EQ(read_file(dir / records::kRecordsName), rebuilt_records(log));
  }
}

}  // namespace
}  // namespace reliability
