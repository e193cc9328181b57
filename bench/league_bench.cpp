// A league exchange at the scale of 500 boards: one day's games of the whole league (500
// packets of 100 games each, 50,000 games) arrive at a member board, which checks every
// signature, applies every packet to its league log and writes its state. The packets are
// written into the inbound directory again before each timed run (not timed); the league log and
// the state start empty each time.
//
// Then the same day at a hub with 500 members: each member's packet arrives, and the hub passes
// each on to its 499 other links and hands them to the links' file boxes, one file per packet
// per link (links that read no bundles), and again with every link reading bundles (one file
// per link). Beside it, one read of the 500 inbound packets and one write of the bytes the links
// are owed, one file per link, and one flush of the file system: the least such an exchange has
// to move. The bundled hub's run also times that yardstick in each iteration, so its ratio to it
// holds however the shared machine's speed drifts, and reports its peak heap.
//
//   pinvale_league_bench [--boards=500] [--games=100] [--dir=/tmp] [google benchmark flags]
// (--dir: where the board's data directory is made, so a disk and a RAM file system compare)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_main.h"
#include "engine/calendar_date.h"
#include "league/league_exchange.h"
#include "league/league_keys.h"
#include "league/league_packet.h"
#include "league/league_roster.h"
#include "league/league_transport.h"

namespace {

namespace fs = std::filesystem;

int g_boards = 500;
int g_games = 100;
std::string g_dir = "/tmp";

void write_text(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(path, perms);
}

// Regular files under dir, and the bytes they hold; none when dir is not there.
std::pair<std::size_t, std::uintmax_t> files_under(const fs::path& dir) {
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file()) {
      ++files;
      bytes += it->file_size();
    }
  }
  return {files, bytes};
}

// One day of a league of g_boards + 1 boards, seen from one board. As a member (board 2) it
// receives the packets of every other board; as the hub (board 1, every other board's uplink) it
// receives one packet from each of its g_boards members and passes each on to the others.
class LeagueDay {
 public:
  enum class At { Member, Hub, BundlingHub };

  explicit LeagueDay(At at) : bundles_(at == At::BundlingHub) {
    std::string pattern = g_dir + "/pinvale-league-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp in " + g_dir);
    dir_ = pattern;
    fs::create_directories(dir_ / "in");
    const int self = at == At::Member ? 2 : 1;
    write_text(dir_ / "league.cfg",
               "League 7\nBoard " + std::to_string(self) +
                   "\nSiteValue 58213\nStart 2026-01\nInbound in\nOutbound out\n" +
                   (bundles_ ? "Bundles all\n" : ""),
               fs::perms::owner_read | fs::perms::owner_write);
    std::vector<records::BoardKey> keys;
    records::Roster roster;
    roster.league = 7;
    roster.serial = 1;
    const int boards = g_boards + 1;  // the board itself is not one of the senders
    for (int board = 1; board <= boards; ++board) {
      keys.push_back(records::BoardKey::generate());
      roster.boards.push_back({board, "Board " + std::to_string(board),
                               "2:250/" + std::to_string(board), keys.back().public_key(),
                               board == 1 ? 0 : 1});
    }
    write_text(dir_ / records::kBoardKeyName, keys[self - 1].file_text(),
               fs::perms::owner_read | fs::perms::owner_write);
    records::record_coordinator_key(dir_, keys[0].public_key());
    records::install_roster(dir_, records::signed_roster_text(roster, keys[0]));

    std::mt19937 random(42);
    const double first = engine::encode_date(2026, 1, 1);
    for (int board = 1; board <= boards; ++board) {
      if (board == self) continue;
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

  // The day's packets in the inbound directory, and no league data, queue or file box yet.
  void reset() const {
    for (const char* name : {"pnvlleag.dat", "pnvllsta.dat"}) fs::remove(dir_ / name);
    for (const char* folder : {"out", records::kLeagueQueueDir, "copies"}) {
      fs::remove_all(dir_ / folder);
    }
    for (const auto& [name, bytes] : packets_) {
      std::ofstream(dir_ / "in" / name, std::ios::binary | std::ios::trunc) << bytes;
    }
  }

  // Files the last exchange wrote for the links. A packet passed on loose is first queued for
  // its link, then copied into the link's file box (and its queued copy removed), so every file
  // in a file box was written twice and one still queued once; a bundle is written once,
  // straight into its file box.
  std::size_t files_written() const {
    return (bundles_ ? 1 : 2) * files_under(dir_ / "out").first +
           files_under(dir_ / records::kLeagueQueueDir).first;
  }
  std::uintmax_t bytes_for_links() const { return files_under(dir_ / "out").second; }

  const fs::path& dir() const { return dir_; }
  std::size_t packets() const { return packets_.size(); }
  std::size_t packet_bytes() const { return packet_bytes_; }

 private:
  bool bundles_;
  fs::path dir_;
  std::vector<std::pair<std::string, std::string>> packets_;
  std::size_t packet_bytes_ = 0;
};

void report_day(benchmark::State& state, const LeagueDay& day) {
  const double games = static_cast<double>(day.packets()) * g_games;
  state.counters["games"] = games;
  state.counters["packets"] = static_cast<double>(day.packets());
  state.counters["packet_bytes"] = static_cast<double>(day.packet_bytes());
  state.counters["games_per_s"] = benchmark::Counter(
      games * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The timed runs of an exchange, each from the day's packets in Inbound and no league data
// (set up untimed); the last run's report.
records::ExchangeReport run_exchanges(benchmark::State& state, const LeagueDay& day) {
  records::ExchangeReport report;
  for (auto _ : state) {
    state.PauseTiming();
    day.reset();
    state.ResumeTiming();
    report = records::run_league_exchange(day.dir(), 1767225600);
    benchmark::DoNotOptimize(report.lines.data());
  }
  return report;
}

void BM_ExchangeOfADay(benchmark::State& state) {
  const LeagueDay day(LeagueDay::At::Member);
  const records::ExchangeReport report = run_exchanges(state, day);
  if (report.lines.size() < day.packets()) state.SkipWithError("not every packet was applied");
  report_day(state, day);
}
BENCHMARK(BM_ExchangeOfADay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void report_hub(benchmark::State& state, const LeagueDay& day) {
  report_day(state, day);
  state.counters["links"] = static_cast<double>(g_boards);
  state.counters["files_written"] = static_cast<double>(day.files_written());
  state.counters["MB_for_links"] = static_cast<double>(day.bytes_for_links()) / 1e6;
}

void BM_HubExchangeOfADay(benchmark::State& state) {
  const LeagueDay day(LeagueDay::At::Hub);
  if (run_exchanges(state, day).fault) state.SkipWithError("the hub refused a packet");
  report_hub(state, day);
}
BENCHMARK(BM_HubExchangeOfADay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The yardstick for the hub: every inbound packet read once, then for each link one file of the
// packets of every other board, written with one write per packet, and one flush. Returns the
// bytes written.
std::uintmax_t read_and_write(const LeagueDay& day) {
  std::vector<std::vector<uint8_t>> packets;
  for (const fs::directory_entry& entry : fs::directory_iterator(day.dir() / "in")) {
    std::ifstream in(entry.path(), std::ios::binary);
    packets.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const fs::path copies = day.dir() / "copies";
  fs::create_directory(copies);
  std::uintmax_t written = 0;
  for (std::size_t link = 0; link < packets.size(); ++link) {
    const int fd = ::open((copies / std::to_string(link)).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write in " + copies.string());
    for (std::size_t other = 0; other < packets.size(); ++other) {
      if (other == link) continue;
      if (::write(fd, packets[other].data(), packets[other].size()) !=
          static_cast<ssize_t>(packets[other].size())) {
        throw std::runtime_error("short write in " + copies.string());
      }
      written += packets[other].size();
    }
    ::close(fd);
  }
  base::flush_file_system(copies);
  return written;
}

void BM_HubReadAndWrite(benchmark::State& state) {
  const LeagueDay day(LeagueDay::At::Hub);
  std::uintmax_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    day.reset();
    state.ResumeTiming();
    written = read_and_write(day);
  }
  report_day(state, day);
  state.counters["links"] = static_cast<double>(g_boards);
  state.counters["files_written"] = static_cast<double>(files_under(day.dir() / "copies").first);
  state.counters["MB_for_links"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_HubReadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The hub whose links all read bundles. Each iteration times its exchange, then (from the same
// inbound packets) the yardstick; the time reported is the exchange's.
void BM_HubExchangeOfADayInBundles(benchmark::State& state) {
  const LeagueDay day(LeagueDay::At::BundlingHub);
  double exchanges = 0;
  double yardsticks = 0;
  bool fault = false;
  bench::HeapUse heap;
  for (auto _ : state) {
    day.reset();
    auto start = std::chrono::steady_clock::now();
    heap = bench::measure_heap(
        [&] { fault = records::run_league_exchange(day.dir(), 1767225600).fault || fault; });
    const double exchange = seconds_since(start);
    state.SetIterationTime(exchange);
    exchanges += exchange;
    const std::size_t files = day.files_written();
    day.reset();
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read_and_write(day));
    yardsticks += seconds_since(start);
    state.counters["files_written"] = static_cast<double>(files);
  }
  if (fault) state.SkipWithError("the hub refused a packet");
  const std::size_t files = static_cast<std::size_t>(state.counters["files_written"]);
  report_day(state, day);
  state.counters["links"] = static_cast<double>(g_boards);
  state.counters["files_written"] = static_cast<double>(files);
  state.counters["x_yardstick"] = exchanges / yardsticks;
  state.counters["peak_heap_MB"] = static_cast<double>(heap.peak_bytes) / 1e6;
}
BENCHMARK(BM_HubExchangeOfADayInBundles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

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
