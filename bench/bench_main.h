// The command line of a benchmark program: its own `--name=value` options taken off, the rest
// handed to Google Benchmark, which refuses what it does not know.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace bench {

// One option of the program's own. A name ending in '=' takes a value, which `take` is given;
// any other name is a flag, matched whole, and `take` is given "".
struct OwnOption {
  std::string_view name;
  std::function<void(const char*)> take;
};

// Takes the program's own options out of argv (argv[0] stays), then starts Google Benchmark on
// the rest. False when an argument is neither the program's nor Google Benchmark's: it has been
// named on standard error and the program should exit 1.
inline bool start_benchmarks(int& argc, char** argv, std::initializer_list<OwnOption> own) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool taken = false;
    for (const OwnOption& option : own) {
      const bool with_value = option.name.ends_with('=');
      if (with_value ? arg.starts_with(option.name) : arg == option.name) {
        option.take(argv[i] + option.name.size());
        taken = true;
        break;
      }
    }
    if (!taken) argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Runs every registered benchmark and shuts Google Benchmark down.
inline void run_benchmarks() {
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

}  // namespace bench
