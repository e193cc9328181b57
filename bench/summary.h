// A console reporter that also keeps every run, and at the end prints one table per log size:
// each piece of work's median time, its ratio to the sequential read measured alongside it, the
// reference procedures''s time and how many times faster the work is, and its peak heap use.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void print_summary(std::FILE* out) const;

 private:
  struct Samples {
    std::vector<double> seconds;  // per iteration, one per repetition
    std::map<std::string, std::vector<double>> counters;
  };
  std::vector<std::string> order_;  // names in the order they first ran
  std::map<std::string, Samples> samples_;
};

}  // namespace bench
