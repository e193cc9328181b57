// A league exchange at the scale of 500 boards: one day's games of the whole league (500
// packets of 100 games each, 50,000 games) arrive at a member board, which checks every
// signature, applies every packet to its league log and writes its state. The packets are
// written into the inbound directory again before each timed run (not timed); the league log and
// the state start empty each time.
//
//   pinvale_league_bench [--boards=500] [--games=100] [--dir=/tmp] [google benchmark flags]
// (--dir: where the board's data directory is made, so a disk and a RAM file system compare)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/calendar_date.h"
#include "league/league_exchange.h"
#include "league/league_keys.h"
#include "league/league_packet.h"
#include "league/league_roster.h"

namespace {

namespace fs = std::filesystem;

int g_boards = 500;
int g_games = 100;
std::string g_dir = "/tmp";

void write_text(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(path, perms);
}

// A member board (number 2) of a league of g_boards + 1 boards, and the packets of every other
// board of one day.
class LeagueDay {
 public:
  LeagueDay() {
    std::string pattern = g_dir + "/pinvale-league-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp in " + g_dir);
    dir_ = pattern;
    fs::create_directories(dir_ / "in");
    write_text(dir_ / "league.cfg",
               "League 7\nBoard 2\nSiteValue 58213\nStart 2026-01\nInbound in\nOutbound out\n",
               fs::perms::owner_read | fs::perms::owner_write);
    std::vector<records::BoardKey> keys;
    records::Roster roster;
    roster.league = 7;
    roster.serial = 1;
    const int boards = g_boards + 1;  // the member itself is not one of the senders
    for (int board = 1; board <= boards; ++board) {
      keys.push_back(records::BoardKey::generate());
      roster.boards.push_back({board, "Board " + std::to_string(board),
                               "2:250/" + std::to_string(board), keys.back().public_key(),
                               board == 1 ? 0 : 1});
    }
    write_text(dir_ / records::kBoardKeyName, keys[1].file_text(),
               fs::perms::owner_read | fs::perms::owner_write);
    records::record_coordinator_key(dir_, keys[0].public_key());
    records::install_roster(dir_, records::signed_roster_text(roster, keys[0]));

    std::mt19937 random(42);
    const double first = engine::encode_date(2026, 1, 1);
    for (int board = 1; board <= boards; ++board) {
      if (board == 2) continue;
      records::Packet packet;
      packet.league = 7;
      packet.board = board;
      packet.sequence = 1;
      for (int i = 0; i < g_games; ++i) {
        packet.games.push_back({"Player " + std::to_string(board) + "-" + std::to_string(i),
                                first + static_cast<double>(random() % 28),
                                static_cast<int32_t>(random() % 301), 10});
      }
      const std::vector<uint8_t> bytes = records::encode_packet(packet, keys[board - 1]);
      packet_bytes_ += bytes.size();
      packets_.emplace_back(records::packet_file_name(7, board, 1),
                            std::string(bytes.begin(), bytes.end()));
    }
  }
  ~LeagueDay() {
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  // The day's packets in the inbound directory, and no league data yet.
  void reset() const {
    for (const char* name : {"pnvlleag.dat", "pnvllsta.dat"}) fs::remove(dir_ / name);
    for (const auto& [name, bytes] : packets_) {
      std::ofstream(dir_ / "in" / name, std::ios::binary | std::ios::trunc) << bytes;
    }
  }

  const fs::path& dir() const { return dir_; }
  std::size_t packets() const { return packets_.size(); }
  std::size_t packet_bytes() const { return packet_bytes_; }

 private:
  fs::path dir_;
  std::vector<std::pair<std::string, std::string>> packets_;
  std::size_t packet_bytes_ = 0;
};

void BM_ExchangeOfADay(benchmark::State& state) {
  const LeagueDay day;
  std::size_t applied = 0;
  for (auto _ : state) {
    state.PauseTiming();
    day.reset();
    state.ResumeTiming();
    const records::ExchangeReport report = records::run_league_exchange(day.dir(), 1767225600);
    benchmark::DoNotOptimize(report.lines.data());
    applied = report.lines.size();
  }
  if (applied < day.packets()) state.SkipWithError("not every packet was applied");
  const double games = static_cast<double>(day.packets()) * g_games;
  state.counters["games"] = games;
  state.counters["packets"] = static_cast<double>(day.packets());
  state.counters["packet_bytes"] = static_cast<double>(day.packet_bytes());
  state.counters["games_per_s"] = benchmark::Counter(
      games * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExchangeOfADay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_benchmarks(argc, argv,
                               {{"--boards=", [](const char* v) { g_boards = std::atoi(v); }},
                                {"--dir=", [](const char* v) { g_dir = v; }},
                                {"--games=", [](const char* v) { g_games = std::atoi(v); }}})) {
    return 1;
  }
  bench::run_benchmarks();
  return 0;
}
