// Process start to the first byte the caller sees: the built door is started under a
// pseudo-terminal in stdio mode (-X with a DOOR32.SYS of comm type 0, as a board that runs doors
// on standard I/O starts it), over a data directory holding a play log of a million games and its
// records file, and timed from just before fork to the moment its first byte can be read from
// the terminal. Nothing at start-up may read the whole log, so the figure must not grow with it;
// the same start over an empty directory, and a trivial program under the same terminal, are
// measured alongside. The door is killed once it has spoken.
//
//   pinvale_startup_bench [--records=1000000] [google benchmark flags]
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/log_generator.h"
#include "records/dailyplay.h"

namespace bench {
namespace {

constexpr const char* kDoor32 =
    "0\r\n-1\r\n38400\r\nBench BBS\r\n1\r\nBench Caller\r\nBencher\r\n10\r\n60\r\n1\r\n1\r\n";

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + path.string());
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

// Starts argv under a new 80x25 pseudo-terminal and gives the seconds until its first byte
// arrived; the child is killed and reaped before returning.
double seconds_to_first_byte(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  struct pollfd wait {
    master, POLLIN, 0
  };
  const int ready = ::poll(&wait, 1, 5000);
  const auto spoke = std::chrono::steady_clock::now();
  char byte[256];
  const bool got = ready == 1 && ::read(master, byte, sizeof byte) > 0;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  if (!got) throw std::runtime_error(argv[0] + std::string(" sent nothing within 5 s"));
  return std::chrono::duration<double>(spoke - start).count();
}

struct StartupDirs {
  explicit StartupDirs(std::size_t records) : full("startup-full"), empty("startup-empty") {
    log = write_log(full.path() / records::kPlayLogName, shape_for(records));
    records::TDailyTracker tracker([&] { return log.shape.last_day; }, full.path());
    tracker.RebuildRecords();
    write_text(full.path() / "door32.sys", kDoor32);
    write_text(empty.path() / "door32.sys", kDoor32);
  }
  ScratchDir full;
  ScratchDir empty;
  GeneratedLog log;
};

void run_start(benchmark::State& state, const std::vector<std::string>& argv) {
  seconds_to_first_byte(argv);  // warm: the binary and its libraries in the page cache
  for (auto _ : state) state.SetIterationTime(seconds_to_first_byte(argv));
}

// The door with its data in dir, sent a caller by the drop file there.
std::vector<std::string> door_in(const std::filesystem::path& dir) {
  return {PINVALE_BINARY, "-X", "--data", dir.string(), (dir / "door32.sys").string()};
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  std::size_t records = 1'000'000;
  if (!bench::start_benchmarks(argc, argv,
                               {{"--records=", [&](const char* v) { records = std::stoul(v); }}})) {
    return 1;
  }

  const bench::StartupDirs dirs(records);
  // Each start is timed by hand, from the fork to the first byte the child sends.
  const auto register_start = [](const std::string& name, std::vector<std::string> args) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [args](benchmark::State& state) { bench::run_start(state, args); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(40);
  };
  register_start("first_byte/pinvale/log_" + std::to_string(records),
                 bench::door_in(dirs.full.path()));
  register_start("first_byte/pinvale/no_data", bench::door_in(dirs.empty.path()));
  register_start("first_byte/echo", {"/bin/echo", "x"});
  bench::run_benchmarks();
  return 0;
}
