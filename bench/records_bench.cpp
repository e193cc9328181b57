// The tournament's data work at board scale. For logs of 10^4, 10^5 and 10^6 games, each screen's
// questions are timed three ways in one run: as the records layer answers them, as the reference
// procedures' per-question full scans would (reference::ReferenceTracker, tests/support/records),
// and against one sequential read of the same
// file into a buffer, the physical limit. The read is interleaved with the work being measured,
// iteration by iteration, so the ratio holds however the shared machine's speed drifts. Peak heap
// use of each screen's work is counted through the replaced operator new.
//
//   pinvale_bench [--sizes=10000,100000,1000000] [--no-reference] [google benchmark flags]
// (three repetitions by default; the summary gives medians)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "bench/alloc_counter.h"
#include "bench/log_generator.h"
#include "bench/summary.h"
#include "records/dailyplay.h"
#include "records/play_log.h"
#include "records/played_check.h"
#include "tests/support/records/reference_tracker.h"
#include "tests/support/records/tracker_steps.h"

namespace bench {
namespace {

constexpr std::size_t kCapacity = 100;  // every screen passes 100 standing entries

struct Month {
  int month, year;
};

Month month_before(Month m, int back) {
  int index = m.year * 12 + (m.month - 1) - back;
  return Month{index % 12 + 1, index / 12};
}

// A page-aligned buffer, touched once. Alignment matters: the kernel's copy out of the page
// cache runs several times slower into a destination a few bytes off its page alignment, which
// is where a plain heap block of this size starts.
class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(std::size_t size)
      : data_(static_cast<uint8_t*>(::operator new (size, std::align_val_t{4096}))), size_(size) {
    std::memset(data_.get(), 1, size);
  }
  uint8_t* data() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Delete {
    void operator()(uint8_t* p) const { ::operator delete (p, std::align_val_t{4096}); }
  };
  std::unique_ptr<uint8_t, Delete> data_;
  std::size_t size_ = 0;
};

// One generated board: the log, a records file rebuilt from it, and what the screens ask.
struct Board {
  explicit Board(std::size_t records)
      : dir("records" + std::to_string(records)),
        log(write_log(dir.path() / records::kPlayLogName, shape_for(records))),
        today(log.shape.last_day),
        tracker([this] { return today; }, dir.path()),
        reference(dir.path() / records::kPlayLogName) {
    const engine::Ymd ymd = engine::decode_date(today);
    current = Month{ymd.month, ymd.year};
    player = log.names[0];
    const auto played = tracker.played_days_of_month(player, current.month, current.year);
    for (int d = 1; d <= 31; ++d) {
      if (played[static_cast<std::size_t>(d)]) {
        day_played = engine::encode_date(current.year, current.month, d);
        break;
      }
    }
    if (day_played == 0) throw std::runtime_error("the most active player missed the month");
    // The most active player with no game today: the menu reads the whole log for them.
    for (const std::string& name : log.names) {
      if (!tracker.HasPlayed(name, today)) {
        absent = name;
        break;
      }
    }
    if (absent.empty()) throw std::runtime_error("everyone played today");
    tracker.RebuildRecords();
    // The physical limit's buffer is made and touched once, so that reading into it costs the
    // copy from the page cache and nothing else.
    buffer = PageBuffer(log.bytes);
    block = PageBuffer(records::kScanBlockRecords * records::kPlayRecordSize);
  }

  // One sequential read of the whole log into the buffer; the file is opened and closed each
  // time, as every question of the tracker does.
  // The same read in blocks of the scans' size into one small buffer: the copy out of the page
  // cache alone, without the cost of filling a buffer as large as the log.
  std::size_t ReadBlocks() {
    const int fd = ::open((dir.path() / records::kPlayLogName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open the log");
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, block.data(), block.size());
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
  }

  std::size_t ReadAll() {
    const int fd = ::open((dir.path() / records::kPlayLogName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open the log");
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
  }

  ScratchDir dir;
  GeneratedLog log;
  double today;
  records::TDailyTracker tracker;
  reference::ReferenceTracker reference;
  Month current{};
  std::string player;
  std::string absent;  // has not played today
  double day_played = 0;
  PageBuffer buffer;
  PageBuffer block;
};

// The same games with their records in a random order, as an imported history may have them:
// months come out of order for every player.
struct ShuffledBoard {
  explicit ShuffledBoard(const Board& b)
      : dir("shuffled" + std::to_string(b.log.shape.records)),
        tracker([] { return 0.0; }, dir.path()) {
    std::FILE* in = std::fopen((b.dir.path() / records::kPlayLogName).c_str(), "rb");
    std::vector<uint8_t> bytes(b.log.bytes);
    const bool read =
        in != nullptr && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    if (in != nullptr) std::fclose(in);
    if (!read) throw std::runtime_error("cannot read the log");
    const std::size_t n = bytes.size() / records::kPlayRecordSize;
    std::mt19937 gen(7);
    for (std::size_t i = n; i > 1; --i) {
      const std::size_t j = std::uniform_int_distribution<std::size_t>(0, i - 1)(gen);
      uint8_t* const last = bytes.data() + (i - 1) * records::kPlayRecordSize;
      std::swap_ranges(last, last + records::kPlayRecordSize,
                       bytes.data() + j * records::kPlayRecordSize);
    }
    std::FILE* out = std::fopen((dir.path() / records::kPlayLogName).c_str(), "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
      throw std::runtime_error("cannot write the shuffled log");
    }
  }
  ScratchDir dir;
  records::TDailyTracker tracker;
};

Board& board_of(std::size_t records) {
  static std::map<std::size_t, std::unique_ptr<Board>> boards;
  auto& b = boards[records];
  if (!b) b = std::make_unique<Board>(records);
  return *b;
}

ShuffledBoard& shuffled_board_of(std::size_t records) {
  static std::map<std::size_t, std::unique_ptr<ShuffledBoard>> boards;
  auto& b = boards[records];
  if (!b) b = std::make_unique<ShuffledBoard>(board_of(records));
  return *b;
}

double date_of(Month m, int day) { return engine::encode_date(m.year, m.month, day); }
int days_in(Month m) { return engine::days_in_month(m.year, m.month); }

// --- each screen's data work, as the screens do it, and by the reference procedures ---

using Work = std::function<void(Board&)>;

struct Screen {
  const char* name;
  Work fast;
  Work reference;
  Work per_call = nullptr;  // the same answers from the per-question calls, one pass each
};

void calendar_fast(Board& b) {
  auto played = b.tracker.played_days_of_month(b.player, b.current.month, b.current.year);
  int open = 0;
  for (int d = 1; d <= days_in(b.current); ++d)
    open += b.tracker.CanPlayAhead(date_of(b.current, d));
  benchmark::DoNotOptimize(played);
  benchmark::DoNotOptimize(open);
}

void calendar_reference(Board& b) {
  int played = 0, open = 0;
  for (int d = 1; d <= days_in(b.current); ++d) {
    played += b.reference.HasPlayed(b.player, date_of(b.current, d));
    open += b.tracker.CanPlayAhead(date_of(b.current, d));
  }
  benchmark::DoNotOptimize(played);
  benchmark::DoNotOptimize(open);
}

void daily_winners_fast(Board& b) {
  auto days = b.tracker.played_days_and_winners_of_month(b.player, b.current.month, b.current.year);
  benchmark::DoNotOptimize(days);
}

// The same from the two month-at-a-time calls: two passes.
void daily_winners_two_calls(Board& b) {
  auto played = b.tracker.played_days_of_month(b.player, b.current.month, b.current.year);
  auto winners = b.tracker.daily_winners_of_month(b.current.month, b.current.year);
  benchmark::DoNotOptimize(played);
  benchmark::DoNotOptimize(winners);
}

void daily_winners_reference(Board& b) {
  int played = 0;
  std::string text;
  for (int d = 1; d <= days_in(b.current); ++d) {
    played += b.reference.HasPlayed(b.player, date_of(b.current, d));
  }
  for (int d = 1; d <= days_in(b.current); ++d) {
    text = b.reference.winner(date_of(b.current, d)).Text;
  }
  benchmark::DoNotOptimize(played);
  benchmark::DoNotOptimize(text);
}

void standings_fast(Board& b) {
  std::vector<records::TStandingEntry> entries(kCapacity);
  int32_t count = 0;
  b.tracker.GetMonthlyStandings(b.current.month, b.current.year, entries, count);
  benchmark::DoNotOptimize(entries.data());
}

void standings_reference(Board& b) {
  int32_t count = 0;
  auto entries = b.reference.standings(b.current.month, b.current.year, kCapacity, count);
  benchmark::DoNotOptimize(entries.data());
}

void recent_fast(Board& b) {
  std::vector<records::MonthStandings> months;
  for (int back = 1; back <= 3; ++back) {
    const Month m = month_before(b.current, back);
    months.push_back({m.month, m.year, std::vector<records::TStandingEntry>(kCapacity), 0});
  }
  b.tracker.get_monthly_standings_of_months(months);
  benchmark::DoNotOptimize(months.data());
}

// The same from a call per month: three passes.
void recent_per_month(Board& b) {
  for (int back = 1; back <= 3; ++back) {
    const Month m = month_before(b.current, back);
    std::vector<records::TStandingEntry> entries(kCapacity);
    int32_t count = 0;
    b.tracker.GetMonthlyStandings(m.month, m.year, entries, count);
    benchmark::DoNotOptimize(entries.data());
  }
}

void recent_reference(Board& b) {
  for (int back = 1; back <= 3; ++back) {
    const Month m = month_before(b.current, back);
    int32_t count = 0;
    auto entries = b.reference.standings(m.month, m.year, kCapacity, count);
    benchmark::DoNotOptimize(entries.data());
  }
}

void day_scores_fast(Board& b) {
  bool played = b.tracker.HasPlayed(b.player, b.day_played);
  auto results = b.tracker.day_results(b.day_played, 50);
  benchmark::DoNotOptimize(played);
  benchmark::DoNotOptimize(results);
}

void day_scores_reference(Board& b) {
  bool played = b.reference.HasPlayed(b.player, b.day_played);
  auto results = b.reference.day_results(b.day_played, 50);
  benchmark::DoNotOptimize(played);
  benchmark::DoNotOptimize(results);
}

void all_time(Board& b) {
  records::TAllTimeRecords r;
  b.tracker.LoadRecords(r);
  benchmark::DoNotOptimize(r);
}

// HasPlayed for today: the menu's question on every redraw, found among the last records for a
// caller who has played; for one who has not (absent), the whole log is read. That is also all
// the day screen asks of a caller who has not played the day: it then says to play it first.
void menu_fast(Board& b) { benchmark::DoNotOptimize(b.tracker.HasPlayed(b.player, b.today)); }
void menu_reference(Board& b) {
  benchmark::DoNotOptimize(b.reference.HasPlayed(b.player, b.today));
}
void absent_fast(Board& b) { benchmark::DoNotOptimize(b.tracker.HasPlayed(b.absent, b.today)); }
void absent_reference(Board& b) {
  benchmark::DoNotOptimize(b.reference.HasPlayed(b.absent, b.today));
}

// The menu's first drawing for a caller who has not played today: the whole log is read.
void menu_absent_fast(Board& b) {
  records::PlayedCheck check(b.tracker, b.absent);
  benchmark::DoNotOptimize(check.HasPlayed(b.today));
}

// Every later redraw: only the games saved since the last one are read (none here).
void menu_redraw_fast(Board& b) {
  static std::map<const Board*, records::PlayedCheck> checks;
  auto found = checks.find(&b);
  if (found == checks.end()) {
    found = checks.emplace(&b, records::PlayedCheck(b.tracker, b.absent)).first;
    found->second.HasPlayed(b.today);
  }
  benchmark::DoNotOptimize(found->second.HasPlayed(b.today));
}

const std::vector<Screen>& screens() {
  static const std::vector<Screen> list = {
      {"calendar", calendar_fast, calendar_reference},
      {"daily_winners", daily_winners_fast, daily_winners_reference, daily_winners_two_calls},
      {"monthly_champions", standings_fast, standings_reference},
      {"recent_champions", recent_fast, recent_reference, recent_per_month},
      {"day_scores", day_scores_fast, day_scores_reference},
      {"all_time", all_time, all_time},
      {"bulletin", standings_fast, standings_reference},
      {"day_scores_not_played", absent_fast, absent_reference},
      {"menu_completed", menu_fast, menu_reference},
      {"menu_not_played", menu_absent_fast, absent_reference},
      // per_call: the whole read each redraw made before the answer was kept.
      {"menu_redraw_not_played", menu_redraw_fast, absent_reference, absent_fast},
  };
  return list;
}

// --- timing ---

double seconds_of(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Times work against the sequential read. The reported time is the work's; x_read is the mean
// work time over the mean time of one read of the whole log into a buffer of its size, x_stream
// the same over a read in scan-sized blocks (ReadBlocks). A read is made whenever the work done
// since the last read has taken as long as that read, so reads are spread over the whole run (the
// machine's drift touches both alike) without a microsecond's work paying for a read each time.
void run_against_read(benchmark::State& state, Board& b, const Work& work) {
  double work_total = 0, read_total = 0, stream_total = 0, since_read = 0, last_read = 0;
  int64_t reads = 0;
  for (auto _ : state) {
    if (reads == 0 || since_read >= last_read) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(b.ReadAll());
      const auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(b.ReadBlocks());
      const auto t2 = std::chrono::steady_clock::now();
      last_read = seconds_of(t2 - t0);
      read_total += seconds_of(t1 - t0);
      stream_total += seconds_of(t2 - t1);
      ++reads;
      since_read = 0;
    }
    const auto t1 = std::chrono::steady_clock::now();
    work(b);
    const double took = seconds_of(std::chrono::steady_clock::now() - t1);
    work_total += took;
    since_read += took;
    state.SetIterationTime(took);
  }
  // On a fresh thread, so that nothing a thread holds from earlier runs hides an allocation.
  HeapUse heap;
  std::thread([&] { heap = measure_heap([&] { work(b); }); }).join();
  const double work_mean = work_total / static_cast<double>(state.iterations());
  const double read_mean = read_total / static_cast<double>(reads);
  state.counters["x_read"] = work_mean / read_mean;
  state.counters["x_stream"] = work_mean * static_cast<double>(reads) / stream_total;
  state.counters["read_us"] = 1e6 * read_mean;
  state.counters["peak_KiB"] = static_cast<double>(heap.peak_bytes) / 1024.0;
  state.counters["allocs"] = static_cast<double>(heap.allocations);
}

void run_plain(benchmark::State& state, Board& b, const Work& work) {
  for (auto _ : state) work(b);
}

struct Options {
  std::vector<std::size_t> sizes{10'000, 100'000, 1'000'000};
  bool reference = true;
};

Options take_options(int& argc, char** argv) {
  Options options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--sizes=", 0) == 0) {
      options.sizes.clear();
      std::size_t at = 8;
      while (at < arg.size()) {
        const std::size_t comma = arg.find(',', at);
        options.sizes.push_back(std::stoul(arg.substr(at, comma - at)));
        at = comma == std::string::npos ? arg.size() : comma + 1;
      }
    } else if (arg == "--no-reference") {
      options.reference = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return options;
}

void register_all(const Options& options) {
  for (const std::size_t n : options.sizes) {
    const std::string size = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("read" + size).c_str(), [n](benchmark::State& state) {
      Board& b = board_of(n);
      for (auto _ : state) benchmark::DoNotOptimize(b.ReadAll());
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.log.bytes));
    })->Unit(benchmark::kMicrosecond);

    for (const Screen& screen : screens()) {
      const std::string name = screen.name;
      benchmark::RegisterBenchmark((name + "/fast" + size).c_str(),
                                   [n, work = screen.fast](benchmark::State& state) {
                                     run_against_read(state, board_of(n), work);
                                   })
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
      if (screen.per_call) {
        benchmark::RegisterBenchmark((name + "/per_call" + size).c_str(),
                                     [n, work = screen.per_call](benchmark::State& state) {
                                       run_against_read(state, board_of(n), work);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
      }
      if (options.reference) {
        auto* reference =
            benchmark::RegisterBenchmark((name + "/reference" + size).c_str(),
                                         [n, work = screen.reference](benchmark::State& state) {
                                           run_plain(state, board_of(n), work);
                                         });
        reference->Unit(benchmark::kMillisecond);
        if (n >= 1'000'000) reference->Iterations(1)->Repetitions(1);
      }
    }

    benchmark::RegisterBenchmark(("rebuild/fast" + size).c_str(),
                                 [n](benchmark::State& state) {
                                   Board& b = board_of(n);
                                   run_against_read(state, b,
                                                    [](Board& x) { x.tracker.RebuildRecords(); });
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    // The same games in a random order: every player's months out of order.
    benchmark::RegisterBenchmark(("rebuild_shuffled/fast" + size).c_str(),
                                 [n](benchmark::State& state) {
                                   ShuffledBoard& s = shuffled_board_of(n);
                                   run_against_read(state, board_of(n),
                                                    [&s](Board&) { s.tracker.RebuildRecords(); });
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    if (options.reference && n <= 10'000) {
      benchmark::RegisterBenchmark(("rebuild/reference" + size).c_str(),
                                   [n](benchmark::State& state) {
                                     Board& b = board_of(n);
                                     for (auto _ : state) {
                                       auto r = b.reference.rebuild();
                                       benchmark::DoNotOptimize(r);
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
    }

    // UpdateRecords for the log's last game, which is already in the log.
    benchmark::RegisterBenchmark(("update/fast" + size).c_str(),
                                 [n](benchmark::State& state) {
                                   Board& b = board_of(n);
                                   run_against_read(state, b, [](Board& x) {
                                     records::TrackerSteps::UpdateRecords(x.tracker, x.player, 150,
                                                                          x.today);
                                   });
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    if (options.reference) {
      auto* reference = benchmark::RegisterBenchmark(
          ("update/reference" + size).c_str(), [n](benchmark::State& state) {
            Board& b = board_of(n);
            for (auto _ : state)
              b.reference.update_file(b.dir.path() / records::kRecordsName, b.player, 150, b.today);
          });
      reference->Unit(benchmark::kMillisecond);
      if (n >= 1'000'000) reference->Iterations(1)->Repetitions(1);
    }
  }

  // What the game session calls: record_game, one append and the records brought up to date
  // under one lock. It appends a game per iteration, so it runs last for its log. It rebuilds the
  // whole records file instead of entering the game when it finds the mark of a save that did
  // not finish; rebuilt_pct counts how often the mark was there, which should be never.
  for (const std::size_t n : options.sizes) {
    benchmark::RegisterBenchmark(
        ("record_game/fast/" + std::to_string(n)).c_str(),
        [n](benchmark::State& state) {
          Board& b = board_of(n);
          const std::filesystem::path mark =
              b.dir.path() / (std::string(records::kRecordsName) + ".pending");
          int64_t rebuilt = 0;
          // Each game on a day of its own, past every date in the log: a name plays a date once,
          // and a second game of one would be refused without being saved.
          int32_t day = 0;
          run_against_read(state, b, [&](Board& x) {
            std::error_code error;
            if (std::filesystem::exists(mark, error)) ++rebuilt;
            x.tracker.record_game(x.player, 150, x.today + 40 + day++, 10);
          });
          state.counters["rebuilt_pct"] =
              100.0 * static_cast<double>(rebuilt) / static_cast<double>(state.iterations() + 1);
        })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }

  // The atomic rewrite alone: temporary file, fsync, rename, directory fsync. On tmpfs the
  // fsyncs cost next to nothing; the disk figure is the one a board pays.
  benchmark::RegisterBenchmark("replace_records_file/tmpfs", [](benchmark::State& state) {
    ScratchDir dir("rewrite");
    const std::vector<uint8_t> bytes(records::kRecordsFileSize, 7);
    for (auto _ : state) base::replace_file(dir.path() / records::kRecordsName, bytes);
    state.SetLabel(dir.on_tmpfs() ? "tmpfs" : "not tmpfs");
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("replace_records_file/disk", [](benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pinvale-bench-disk-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> bytes(records::kRecordsFileSize, 7);
    for (auto _ : state) base::replace_file(dir / records::kRecordsName, bytes);
    std::filesystem::remove_all(dir);
  })->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const bench::Options options = bench::take_options(argc, argv);
  // Three repetitions unless asked otherwise, so that the summary's figures are medians.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3";
  if (std::none_of(args.begin(), args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_repetitions");
      })) {
    args.push_back(repetitions.data());
  }
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::register_all(options);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary(stdout);
  benchmark::Shutdown();
  return 0;
}
