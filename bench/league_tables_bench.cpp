// The league's pages at league scale: a month of a league of 500 boards, each with 100 games a
// day from 200 players, is 1.55 million games. Timed: the three tables from the month's games in
// memory, and the whole work of opening [L]eague (or writing the league bulletin): one scan of a
// league log of that month's games plus the tables. Peak heap use is counted through the
// replaced operator new.
//
// Then the same month shown from a league log holding 1 or 12 months of history (the month shown
// is the last): the [L]eague pages' reading (tables, roster, league.cfg), the league bulletin
// written (kept as it was, and replaced), and the JSON export of a league board with no games of
// its own (so the export is its league member), each beside one read of the shown month's records
// of that log: what a page costs against what the month it shows costs to read. The logs' months
// file is made as an exchange makes it, after the log is written.
//
//   pinvale_league_tables_bench [--boards=500] [--dir=/tmp] [google benchmark flags]
// (--dir: where the league logs are made; the 12 months of 500 boards take 1.4 GiB.
// --without-months: the logs get no months file pnvllmon.dat, so the readers scan the log.)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/maint_commands.h"
#include "base/file_io.h"
#include "bench/alloc_counter.h"
#include "bench/bench_main.h"
#include "league/league_config.h"
#include "league/league_log.h"
#include "league/league_months.h"
#include "league/league_state.h"
#include "league/league_tables.h"
#include "screens/pages/league_bulletin.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

int g_boards = 500;
std::string g_dir = "/tmp";
bool g_without_months = false;  // --without-months: no pnvllmon.dat, so readers scan the log
constexpr int kGamesPerBoardPerDay = 100;
constexpr int kPlayersPerBoard = 200;
constexpr int kYear = 2025, kMonth = 10;  // 31 days

// Every board's games of a month: each day, 100 of its 200 players play once.
std::vector<records::LeagueGame> month_of_games(int boards, int year = kYear, int month = kMonth) {
  std::mt19937 random(year == kYear && month == kMonth ? 2025u
                                                       : static_cast<unsigned>(year * 100 + month));
  const int days = engine::days_in_month(year, month);
  std::vector<records::LeagueGame> games;
  games.reserve(static_cast<std::size_t>(boards) * kGamesPerBoardPerDay *
                static_cast<std::size_t>(days));
  for (int day = 1; day <= days; ++day) {
    const double date = engine::encode_date(year, month, day);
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

// A league board's data directory (board 2 of league 7, no games of its own, no roster) whose
// league log holds `months` months, the last of them the month shown, each written in one
// commit; and where in the log the shown month's records lie.
class History {
 public:
  explicit History(int months) {
    std::string pattern = g_dir + "/pinvale-league-history-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp in " + g_dir);
    dir_ = pattern;
    std::ofstream(dir_ / records::kLeagueConfigName)
        << "League 7\nBoard 2\nSiteValue 58213\nStart 2024-01\nInbound in\nOutbound out\n";
    records::LeagueLogWriter writer(dir_);
    uint32_t sequence = 0;
    for (int back = months - 1; back >= 0; --back) {
      const int index = kYear * 12 + (kMonth - 1) - back;
      const int year = index / 12, month = index % 12 + 1;
      const std::vector<records::LeagueGame> month_games =
          back == 0 ? games() : month_of_games(g_boards, year, month);
      if (back == 0) shown_first_ = writer.records() * records::kLeagueRecordSize;
      // The shown month's last day comes in an exchange of its own, so the months file as it
      // stood before that day is kept for BM_MonthsRefreshAfterADay.
      const std::size_t last_day =
          month_games.size() - static_cast<std::size_t>(g_boards) * kGamesPerBoardPerDay;
      for (std::size_t at = 0; at < month_games.size(); at += kGamesPerBoardPerDay) {
        if (back == 0 && at == last_day) {
          writer.commit();
          if (!g_without_months) {
            records::refresh_league_months(dir_, writer);
            for (const fs::path& file : months_files()) before_last_day_[file] = read_bytes(file);
          }
        }
        const auto first = month_games.begin() + static_cast<std::ptrdiff_t>(at);
        const std::vector<records::LeagueGame> packet(first, first + kGamesPerBoardPerDay);
        writer.stage_packet(packet.front().board, ++sequence, packet);
      }
      writer.commit();
    }
    shown_end_ = writer.records() * records::kLeagueRecordSize;
    if (!g_without_months) records::refresh_league_months(dir_, writer);  // as an exchange does
  }
  // Puts back the months file and the months' tallies made before the shown month's last day.
  void undo_last_day_in_months() const {
    for (const auto& [file, bytes] : before_last_day_) {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
  }
  ~History() {
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  const fs::path& dir() const { return dir_; }
  uint64_t shown_first() const { return shown_first_; }
  uint64_t shown_end() const { return shown_end_; }

 private:
  // pnvllmon.dat and every month's tally file beside it.
  std::vector<fs::path> months_files() const {
    std::vector<fs::path> files = {dir_ / records::kLeagueMonthsName};
    for (const fs::directory_entry& entry :
         fs::directory_iterator(dir_ / records::kLeagueTallyDir)) {
      files.push_back(entry.path());
    }
    return files;
  }
  static std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  uint64_t shown_first_ = 0, shown_end_ = 0;
  std::map<fs::path, std::string> before_last_day_;
};

// Each length of history made once, by the first benchmark that needs it.
const History& history(int months) {
  static std::map<int, std::unique_ptr<History>> made;
  std::unique_ptr<History>& slot = made[months];
  if (!slot) slot = std::make_unique<History>(months);
  return *slot;
}

void report_history(benchmark::State& state, const History& log) {
  state.counters["log_MiB"] =
      static_cast<double>(fs::file_size(log.dir() / records::kLeagueLogName)) / (1024.0 * 1024.0);
  state.counters["month_MiB"] =
      static_cast<double>(log.shown_end() - log.shown_first()) / (1024.0 * 1024.0);
}

// The yardstick: one read of the shown month's records, in the blocks the log's scan reads in,
// under the same shared lock, and nothing done with them.
void BM_MonthRecordsRead(benchmark::State& state) {
  const History& log = history(static_cast<int>(state.range(0)));
  std::vector<uint8_t> block(4096 * records::kLeagueRecordSize);
  for (auto _ : state) {
    const base::FileHandle file =
        base::open_file(log.dir() / records::kLeagueLogName, O_RDONLY, false);
    base::lock_whole_file(file, false);
    for (uint64_t at = log.shown_first(); at < log.shown_end(); at += block.size()) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<uint64_t>(block.size(), log.shown_end() - at));
      benchmark::DoNotOptimize(base::read_at(file, block.data(), wanted, at));
    }
  }
  report_history(state, log);
}

// What every [L]eague page reads before it draws: the month's tables, the roster, league.cfg.
void BM_LeaguePagesOfMonth(benchmark::State& state) {
  const History& log = history(static_cast<int>(state.range(0)));
  auto work = [&] {
    benchmark::DoNotOptimize(records::league_tables_of_month(log.dir(), kYear, kMonth));
    benchmark::DoNotOptimize(records::read_roster(log.dir()));
    benchmark::DoNotOptimize(records::read_league_config(log.dir()));
  };
  for (auto _ : state) work();
  report_heap(state, bench::measure_heap(work));
  report_history(state, log);
}

// The league bulletin's two files written, as every caller's session and the nightly run write
// them: here the files already hold the bulletin, as between two exchanges, so they are read and
// kept.
void BM_LeagueBulletinOfMonth(benchmark::State& state) {
  const History& log = history(static_cast<int>(state.range(0)));
  const engine::CalendarDate today = engine::encode_date(kYear, kMonth, 31);
  auto work = [&] { benchmark::DoNotOptimize(screens::write_league_bulletin(log.dir(), today)); };
  for (auto _ : state) work();
  report_heap(state, bench::measure_heap(work));
  report_history(state, log);
}

// The same when the bulletin has changed since it was last written (the first session after an
// exchange that brought games): both files replaced whole, each flushed with its directory.
void BM_LeagueBulletinOfMonthChanged(benchmark::State& state) {
  const History& log = history(static_cast<int>(state.range(0)));
  const engine::CalendarDate today = engine::encode_date(kYear, kMonth, 31);
  const auto outdate = [&] {
    for (const char* name : {screens::kLeagueBulletinAnsiName, screens::kLeagueBulletinPlainName}) {
      std::ofstream(log.dir() / name, std::ios::binary | std::ios::trunc) << "older";
    }
  };
  auto work = [&] { benchmark::DoNotOptimize(screens::write_league_bulletin(log.dir(), today)); };
  for (auto _ : state) {
    state.PauseTiming();
    outdate();
    state.ResumeTiming();
    work();
  }
  outdate();
  report_heap(state, bench::measure_heap(work));
  report_history(state, log);
}

// --export-json of a board with no play log: all its work is the league member.
void BM_LeagueJsonOfMonth(benchmark::State& state) {
  const History& log = history(static_cast<int>(state.range(0)));
  auto work = [&] {
    std::ostringstream out, err;
    const app::MaintenanceContext ctx{log.dir(), door::LocalTime{kYear, kMonth, 31, 12}, out, err};
    benchmark::DoNotOptimize(app::export_json(app::gather_export(ctx)));
  };
  for (auto _ : state) work();
  report_heap(state, bench::measure_heap(work));
  report_history(state, log);
}

// False, the benchmark skipped, when the logs were made with no months file.
bool months_file_made(benchmark::State& state) {
  if (g_without_months) state.SkipWithError("no months file with --without-months");
  return !g_without_months;
}

// What the exchange does for the months once it has applied its packets.
void refresh_months(const History& log) {
  const records::LeagueLogWriter writer(log.dir());
  records::refresh_league_months(log.dir(), writer);
}

// What an exchange adds for the months file: the last day's 500 packets are in the log, the file
// and the months' tallies are as they were before them, and the file is brought up to date (the
// day's games added to the shown month's tally).
void BM_MonthsRefreshAfterADay(benchmark::State& state) {
  if (!months_file_made(state)) return;
  const History& log = history(static_cast<int>(state.range(0)));
  auto work = [&] { refresh_months(log); };
  for (auto _ : state) {
    state.PauseTiming();
    log.undo_last_day_in_months();
    state.ResumeTiming();
    work();
  }
  log.undo_last_day_in_months();
  report_heap(state, bench::measure_heap(work));
  report_history(state, log);
}

// An exchange that brought no games: the months file is read and checked, found up to date (the
// league log's mark is its own), and nothing is written.
void BM_MonthsRefreshUpToDate(benchmark::State& state) {
  if (!months_file_made(state)) return;
  const History& log = history(static_cast<int>(state.range(0)));
  auto work = [&] { refresh_months(log); };
  for (auto _ : state) work();
  report_heap(state, bench::measure_heap(work));
  report_history(state, log);
}

// What every exchange pays for its own play log's digest (pnvllsta.dat's check that the log
// still begins as the state remembers): FNV-1a over every record, here a year of 100 games a
// day, in the blocks the exchange reads them in.
void BM_PlayLogDigestOfAYear(benchmark::State& state) {
  constexpr std::size_t kRecords = 365 * kGamesPerBoardPerDay;
  std::vector<uint8_t> log(kRecords * records::kPlayRecordSize);
  std::mt19937 random(7);
  for (uint8_t& byte : log) byte = static_cast<uint8_t>(random());
  for (auto _ : state) {
    uint64_t digest = records::kPlayLogDigestStart;
    for (std::size_t at = 0; at < log.size(); at += records::kPlayRecordSize) {
      digest = records::play_log_digest(digest, log.data() + at, records::kPlayRecordSize);
    }
    benchmark::DoNotOptimize(digest);
  }
  state.counters["play_log_MiB"] = static_cast<double>(log.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PlayLogDigestOfAYear)->Unit(benchmark::kMillisecond);

void history_args(benchmark::internal::Benchmark* b) {
  b->ArgName("months")->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_MonthRecordsRead)->Apply(history_args);
BENCHMARK(BM_LeaguePagesOfMonth)->Apply(history_args);
BENCHMARK(BM_LeagueBulletinOfMonth)->Apply(history_args);
BENCHMARK(BM_LeagueBulletinOfMonthChanged)->Apply(history_args);
BENCHMARK(BM_LeagueJsonOfMonth)->Apply(history_args);
BENCHMARK(BM_MonthsRefreshAfterADay)->Apply(history_args);
BENCHMARK(BM_MonthsRefreshUpToDate)->Apply(history_args);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_benchmarks(
          argc, argv,
          {{"--boards=", [](const char* v) { g_boards = std::atoi(v); }},
           {"--dir=", [](const char* v) { g_dir = v; }},
           {"--without-months", [](const char*) { g_without_months = true; }}})) {
    return 1;
  }
  bench::run_benchmarks();
  return 0;
}
