// The league's pages at league scale: a month of a league of 500 boards, each with 100 games a
// day from 200 players, is 1.55 million games. Timed: the three tables from the month's games in
// memory, and the whole work of opening [L]eague (or writing the league bulletin): one scan of a
// league log of that month's games plus the tables. Peak heap use is counted through the
// replaced operator new.
//
//   pinvale_league_tables_bench [--boards=500] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_main.h"
#include "league/league_log.h"
#include "league/league_tables.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

int g_boards = 500;
constexpr int kGamesPerBoardPerDay = 100;
constexpr int kPlayersPerBoard = 200;
constexpr int kYear = 2025, kMonth = 10;  // 31 days

// Every board's games of the month: each day, 100 of its 200 players play once.
std::vector<records::LeagueGame> month_of_games(int boards) {
  std::mt19937 random(2025);
  std::vector<records::LeagueGame> games;
  games.reserve(static_cast<std::size_t>(boards) * kGamesPerBoardPerDay * 31);
  for (int day = 1; day <= 31; ++day) {
    const double date = engine::encode_date(kYear, kMonth, day);
    for (int board = 1; board <= boards; ++board) {
      for (int g = 0; g < kGamesPerBoardPerDay; ++g) {
        const int player = static_cast<int>(random() % kPlayersPerBoard);
        games.push_back(records::LeagueGame{board, "Player " + std::to_string(player), date,
                                            static_cast<int32_t>(random() % 301), 10});
      }
    }
  }
  return games;
}

const std::vector<records::LeagueGame>& games() {
  static const std::vector<records::LeagueGame> all = month_of_games(g_boards);
  return all;
}

// A data directory whose league log holds the month, one packet per board and day.
// Made by the first benchmark that needs it; removed when the program ends.
const fs::path& log_directory() {
  static const test_support::TempDir dir("league-bench");
  [[maybe_unused]] static const bool written = [] {
    records::LeagueLogWriter writer(dir.path());
    const auto& all = games();
    uint32_t sequence = 0;
    for (std::size_t at = 0; at < all.size(); at += kGamesPerBoardPerDay) {
      std::vector<records::LeagueGame> packet(
          all.begin() + static_cast<std::ptrdiff_t>(at),
          all.begin() + static_cast<std::ptrdiff_t>(at) + kGamesPerBoardPerDay);
      writer.append_packet(packet.front().board, ++sequence, packet);
    }
    return true;
  }();
  return dir.path();
}

void report_heap(benchmark::State& state, const bench::HeapUse& heap) {
  state.counters["peak_heap_MiB"] = static_cast<double>(heap.peak_bytes) / (1024.0 * 1024.0);
  state.counters["games"] = static_cast<double>(games().size());
}

void BM_LeagueTablesFromGames(benchmark::State& state) {
  const auto& all = games();
  for (auto _ : state) {
    benchmark::DoNotOptimize(records::league_tables(all, kYear, kMonth));
  }
  report_heap(state, bench::measure_heap([&] { records::league_tables(all, kYear, kMonth); }));
}
BENCHMARK(BM_LeagueTablesFromGames)->Unit(benchmark::kMillisecond);

void BM_LeaguePagesFromLog(benchmark::State& state) {
  const fs::path& dir = log_directory();
  auto work = [&] { return records::league_tables_of_month(dir, kYear, kMonth); };
  for (auto _ : state) benchmark::DoNotOptimize(work());
  report_heap(state, bench::measure_heap([&] { work(); }));
  state.counters["log_MiB"] =
      static_cast<double>(fs::file_size(dir / records::kLeagueLogName)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LeaguePagesFromLog)->Unit(benchmark::kMillisecond);

// The scan alone, every game handed over and dropped: what each further month kept in the log
// adds to the pages, whichever month they show.
void BM_LeagueLogScan(benchmark::State& state) {
  const fs::path& dir = log_directory();
  for (auto _ : state) {
    int64_t scores = 0;
    records::scan_league_log(dir, [&](const records::LeagueGame& game) { scores += game.score; });
    benchmark::DoNotOptimize(scores);
  }
  state.counters["games"] = static_cast<double>(games().size());
}
BENCHMARK(BM_LeagueLogScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_benchmarks(argc, argv,
                               {{"--boards=", [](const char* v) { g_boards = std::atoi(v); }}})) {
    return 1;
  }
  bench::run_benchmarks();
  return 0;
}
