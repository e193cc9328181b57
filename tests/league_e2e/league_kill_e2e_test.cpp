// An exchange killed at any moment loses nothing and leaves nothing stuck: the hub's exchange
// (applying a member's packet, passing it on, writing its own, handing packets to file boxes
// and a Binkley-style outbound) is killed in turn at each of its writes, flushes, renames and
// removals (SIGKILL on entry to the call, through strace's fault injection), on the board's
// first exchange, on a later one, and on the first after --repair set a record of its play log
// aside or an older play log was restored. After each kill the next runs must succeed
// and end with every board's league log equal to the union of the play logs, each game once,
// no busy flag and no temporary file left behind. Skipped, saying why, where strace cannot
// trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "league/league_log.h"
#include "league/league_months.h"
#include "league/league_tables.h"
#include "tests/league_e2e/league_fixture.h"
#include "tests/support/door_e2e.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using league_test::Game;
using league_test::League;
using league_test::RunResult;

// The calls that change what is on the disk.
const char* const kFileCalls[] = {"write",     "pwrite64", "fsync",     "fdatasync", "syncfs",
                                  "rename",    "renameat", "renameat2", "unlink",    "unlinkat",
                                  "ftruncate", "mkdir",    "mkdirat"};

std::string file_call_set() {
  std::string set;
  for (const char* call : kFileCalls) set += (set.empty() ? "" : ",") + std::string(call);
  return set;
}

const char* strace_program() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return nullptr;
}

// LeakSanitizer cannot run under a tracer; the runs under strace do without it.
const std::vector<std::string> kTracedEnv = {"ASAN_OPTIONS=detect_leaks=0"};

RunResult traced_exchange(const fs::path& board_dir, const std::vector<std::string>& strace_args) {
  std::vector<std::string> args = {"-qq", "-o", "/dev/null"};
  args.insert(args.end(), strace_args.begin(), strace_args.end());
  args.insert(args.end(),
              {"--", PINVALE_BINARY, "--data", board_dir.string(), "--league-exchange"});
  return league_test::run_program(strace_program(), args, kTracedEnv);
}

// How often the exchange in board_dir makes each file call, from strace's trace of one run of
// a copy of it.
std::map<std::string, int> count_file_calls(const fs::path& root, int board) {
  const test_support::TempDir copy;
  fs::copy(root, copy.path(), fs::copy_options::recursive);
  const fs::path trace = copy.path() / "trace.txt";
  const fs::path dir = copy.path() / ("board" + std::to_string(board));
  std::vector<std::string> args = {
      "-qq", "-o",           trace.string(), "-e",         "trace=" + file_call_set(),
      "--",  PINVALE_BINARY, "--data",       dir.string(), "--league-exchange"};
  const RunResult run = league_test::run_program(strace_program(), args, kTracedEnv);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  std::map<std::string, int> counts;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) {
      continue;
    }
    ++counts[line.substr(0, paren)];
  }
  return counts;
}

// Regular files left under dir whose names say they are temporaries of a writer, and busy
// flags.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find(".tmp.") != std::string::npos || name.ends_with(".bsy")) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

constexpr int kBoards = 3;

// Exchanges on every board, carrying file boxes between them, until nothing moves; empty when
// every run succeeded, else what went wrong.
std::string settle(const fs::path& root) {
  for (int round = 0; round < 6; ++round) {
    for (int board = 1; board <= kBoards; ++board) {
      const RunResult run = league_test::run_pinvale(
          {"--data", (root / ("board" + std::to_string(board))).string(), "--league-exchange"});
      if (run.exit_code != 0) {
        return "board " + std::to_string(board) + " exit " + std::to_string(run.exit_code) + ": " +
               run.out + run.err;
      }
    }
    int moved = 0;
    for (int from = 1; from <= kBoards; ++from) {
      for (int to = 1; to <= kBoards; ++to) {
        const fs::path box = root / ("board" + std::to_string(from)) / "out" /
                             ("2.250." + std::to_string(to) + ".0");
        std::error_code error;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(box, error); !error && it != fs::directory_iterator();
             it.increment(error)) {
          const fs::path extension = it->path().extension();
          if (extension == ".lpk" || extension == ".lpb") files.push_back(it->path());
        }
        for (const fs::path& file : files) {
          league_test::deliver(root / ("board" + std::to_string(to)) / "in",
                               file.filename().string(), test_support::read_file(file));
          fs::remove(file);
          ++moved;
        }
      }
    }
    if (moved == 0) return "";
  }
  return "packets still moving after 6 rounds";
}

// The hub's exchange that is killed: its first; a later one; the first after --repair set a
// record of its play log aside; the first after an older play log was restored.
enum class HubRun { First, Later, Repaired, Restored };

// The hub killed: which run, and how it sends: its packets in bundles or one by one, to its file
// boxes alone or also listed in a Binkley-style outbound (so its busy flags are killed around).
struct KillCase {
  const char* name;
  HubRun run;
  bool bundles;
  bool bso;
};

class LeagueKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(LeagueKilled, AtEveryFileCallTheNextRunsFinishWithEveryGameOnce) {
  if (strace_program() == nullptr) GTEST_SKIP() << "strace is not installed";
  const HubRun which = GetParam().run;
  League league({{1, 0}, {2, 1}, {3, 1}});
  {
    std::ofstream config(league.dir(1) / "league.cfg", std::ios::app);
    if (GetParam().bso) config << "BsoOutbound bso\nUplink 2:250/2\n";
    if (GetParam().bundles) config << "Bundles all\n";
  }
  {
    const RunResult probe = traced_exchange(league.dir(3), {"-e", "trace=none"});
    if (probe.exit_code != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.err;
  }
  league.generate_games(2, 20, 2);
  league.generate_games(3, 10, 3);
  ASSERT_EQ(league.exchange(2).exit_code, 0);
  ASSERT_EQ(league.exchange(3).exit_code, 0);
  const fs::path hub_log = league.dir(1) / "pnvlplay.dat";
  if (which != HubRun::First) {
    league.generate_games(1, 15, 1);
    if (which == HubRun::Repaired) {
      std::ofstream(hub_log, std::ios::binary | std::ios::app)
          << test_support::play_record("Broken", league_test::day_of_start_month(2), 999, 10);
      league.generate_games(1, 5, 5);
    }
    const std::string older = test_support::read_file(hub_log);
    if (which == HubRun::Restored) league.generate_games(1, 6, 6);
    ASSERT_EQ(settle(league.root()), "");
    if (which == HubRun::Repaired) {
      const RunResult repair =
          league_test::run_pinvale({"--data", league.dir(1).string(), "--repair"});
      ASSERT_EQ(repair.exit_code, 0) << repair.out << repair.err;
    }
    if (which == HubRun::Restored) test_support::write_file(hub_log, older);
    league.generate_games(2, 7, 12);
    ASSERT_EQ(league.exchange(2).exit_code, 0);
  }
  league.carry_file_boxes();  // board 2's (and 3's) newest packet waits in the hub's inbound
  league.generate_games(1, 12, 11);
  fs::remove(league.root() / "roster.txt");

  const std::map<std::string, int> counts = count_file_calls(league.root(), 1);
  std::vector<std::pair<std::string, int>> points;
  for (const auto& [call, count] : counts) {
    for (int n = 1; n <= count; ++n) points.emplace_back(call, n);
  }
  ASSERT_GT(points.size(), 10u);
  // Every game the play logs hold, and those sent before a play log was restored.
  std::vector<Game> expected = league.union_of_play_logs();
  for (int board = 1; board <= kBoards; ++board) {
    const std::vector<Game> sent = league.league_log(board);
    expected.insert(expected.end(), sent.begin(), sent.end());
  }
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

  // One kill point in a copy of the league: killed there, then run on until settled.
  auto check_point = [&](const std::pair<std::string, int>& point) -> std::string {
    const test_support::TempDir copy;
    fs::copy(league.root(), copy.path(), fs::copy_options::recursive);
    const std::string at = point.first + " #" + std::to_string(point.second);
    const RunResult killed = traced_exchange(
        copy.path() / "board1",
        {"-e", "trace=" + point.first, "-e",
         "inject=" + point.first + ":signal=KILL:when=" + std::to_string(point.second)});
    if (killed.exit_code != 128 + 9) {
      return at + ": not killed (exit " + std::to_string(killed.exit_code) + ")";
    }
    const std::string settled = settle(copy.path());
    if (!settled.empty()) return at + ": " + settled;
    for (int board = 1; board <= kBoards; ++board) {
      const fs::path dir = copy.path() / ("board" + std::to_string(board));
      const std::vector<records::LeagueGame> logged = records::read_league_log(dir);
      std::vector<Game> games;
      for (const records::LeagueGame& game : logged) {
        games.emplace_back(game.board, game.name, game.date, game.score, game.last_frame);
      }
      std::sort(games.begin(), games.end());
      if (games != expected) {
        return at + ": board " + std::to_string(board) + "'s league log holds " +
               std::to_string(games.size()) + " games, not the " + std::to_string(expected.size()) +
               " of the play logs";
      }
      const std::vector<std::string> left = leftovers(dir);
      if (!left.empty()) return at + ": left behind " + left.front();
      // Whatever the killed run had written of pnvllmon.dat and the months' tallies, the last
      // run left the file up to date, giving the month's tables as its league log does.
      const std::optional<records::LeagueTables> stored =
          records::stored_league_month(dir, records::LeagueLogWriter(dir).mark(),
                                       league_test::kStartYear, league_test::kStartMonth);
      if (!stored) return at + ": board " + std::to_string(board) + "'s pnvllmon.dat is stale";
      if (*stored !=
          records::league_tables(logged, league_test::kStartYear, league_test::kStartMonth)) {
        return at + ": board " + std::to_string(board) +
               "'s pnvllmon.dat gives other tables than its league log";
      }
    }
    return "";
  };

  // The points run a few at a time; each is its own copy.
  const std::size_t workers = std::max(2u, std::min(6u, std::thread::hardware_concurrency()));
  std::vector<std::string> failures;
  for (std::size_t first = 0; first < points.size(); first += workers) {
    std::vector<std::future<std::string>> running;
    for (std::size_t i = first; i < std::min(points.size(), first + workers); ++i) {
      running.push_back(std::async(std::launch::async, check_point, points[i]));
    }
    for (auto& result : running) {
      std::string failure = result.get();
      if (!failure.empty()) failures.push_back(std::move(failure));
    }
  }
  std::ostringstream all;
  for (const std::string& failure : failures) all << failure << "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << points.size()
                                << " kill points failed:\n"
                                << all.str();
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, LeagueKilled,
    ::testing::Values(KillCase{"FirstRun", HubRun::First, false, true},
                      KillCase{"LaterRun", HubRun::Later, false, true},
                      KillCase{"AfterRepair", HubRun::Repaired, false, true},
                      KillCase{"AfterRestore", HubRun::Restored, false, true},
                      KillCase{"BundlesFirstRun", HubRun::First, true, false},
                      KillCase{"BundlesAndMailerLaterRun", HubRun::Later, true, true}),
    [](const ::testing::TestParamInfo<KillCase>& row) { return row.param.name; });

}  // namespace
