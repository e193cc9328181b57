/*
 * Prints the usual console output while gathering raw timings and counters, then condenses them
 * into tables of medians. The reporter is handed finished runs first and fills a map of samples by
 * benchmark name, along with a list of names in first-seen order. The summary is printed from
 * those two once the runs are over. Names carry the structure: their last two slash-separated
 * parts decide which table and row a figure lands in.
 */
#include "bench/summary.h"

#include <algorithm>
#include <set>

namespace bench {
namespace {

// Takes its argument by value because sorting reorders it. An even count averages the middle two,
// so 1, 2, 4, 9 gives 3; an empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// "work/variant/size" split at its last two slashes; other names have no variant.
struct Name {
  std::string work, variant, size;
};

Name split(const std::string& name) {
  // "calendar/fast/10000" gives calendar, fast and 10000. "read/10000" has one slash, so its
  // variant stays empty. The last part need not be a number: "replace_records_file/disk" gives the
  // size "disk", so callers test for digits.
  const std::size_t last = name.rfind('/');
  if (last == std::string::npos) return {name, "", ""};
  const std::size_t mid = name.rfind('/', last - 1);
  if (mid == std::string::npos) return {name.substr(0, last), "", name.substr(last + 1)};
  return {name.substr(0, mid), name.substr(mid + 1, last - mid - 1), name.substr(last + 1)};
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregate rows, such as the library's own mean and median, would count as extra samples;
    // zero iterations would divide by zero.
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
    // The bare registered name, without suffixes such as the iteration count, so repetitions share
    // one key and the summary's lookups by name match.
    const std::string name = run.run_name.function_name;
    // Must come before the indexing below, which creates the entry.
    if (!samples_.count(name)) order_.push_back(name);
    Samples& s = samples_[name];
    s.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    for (const auto& [key, counter] : run.counters) s.counters[key].push_back(counter.value);
  }
}

void SummaryReporter::print_summary(std::FILE* out) const {
  // A missing benchmark or counter gives -1, which no real timing can be.
  auto counter = [&](const std::string& name, const char* key) {
    const auto found = samples_.find(name);
    if (found == samples_.end()) return -1.0;
    const auto c = found->second.counters.find(key);
    return c == found->second.counters.end() ? -1.0 : median(c->second);
  };
  auto seconds = [&](const std::string& name) {
    const auto found = samples_.find(name);
    return found == samples_.end() ? -1.0 : median(found->second.seconds);
  };

  std::vector<std::string> sizes;
  for (const std::string& name : order_) {
    const Name n = split(name);
    if (!n.size.empty() && std::find(sizes.begin(), sizes.end(), n.size) == sizes.end() &&
        std::all_of(n.size.begin(), n.size.end(), ::isdigit)) {
      sizes.push_back(n.size);
    }
  }
  std::fprintf(out,
               "\nMedians over the repetitions. x stream: the work's time over one read of the "
               "whole log in\n256 KiB blocks into one small buffer (the bare copy out of the page "
               "cache: the floor),\nmeasured interleaved with the work; x read: the same over a "
               "read into a buffer the size\nof the log. ref/fast: how many times longer the "
               "reference procedures' per-question full\nscans take. (per_call): the same "
               "answers from a call per question, a pass each.\n");
  for (const std::string& size : sizes) {
    const double read = seconds("read/" + size);
    if (read >= 0) {
      std::fprintf(out, "\n%s records (sequential read %.3f ms)\n", size.c_str(), read * 1e3);
    } else {
      std::fprintf(out, "\n%s records\n", size.c_str());
    }
    std::fprintf(out, "  %-30s %10s %9s %7s %12s %9s %9s %7s\n", "work", "fast ms", "x stream",
                 "x read", "reference ms", "ref/fast", "peak KiB", "allocs");
    std::set<std::string> done;
    for (const std::string& name : order_) {
      const Name n = split(name);
      // Reference timings become columns of the other rows, and the plain read is already in the
      // heading.
      if (n.size != size || n.variant == "reference" || n.variant.empty()) continue;
      const std::string row = n.work + (n.variant == "fast" ? "" : " (" + n.variant + ")");
      if (!done.insert(row).second) continue;
      const double fast = seconds(name);
      // A per_call row is set against the same reference as its fast row.
      const double reference = seconds(n.work + "/reference/" + size);
      char reference_text[32] = "-", ratio_text[32] = "-";
      if (reference >= 0) {
        std::snprintf(reference_text, sizeof reference_text, "%.2f", reference * 1e3);
        std::snprintf(ratio_text, sizeof ratio_text, "%.0f", reference / fast);
      }
      std::fprintf(out, "  %-30s %10.3f %9.2f %7.2f %12s %9s %9.1f %7.0f\n", row.c_str(),
                   fast * 1e3, counter(name, "x_stream"), counter(name, "x_read"), reference_text,
                   ratio_text, counter(name, "peak_KiB"), counter(name, "allocs"));
    }
  }
  // Anything without a size (the rewrite timings) is listed as it is.
  bool header = false;
  for (const std::string& name : order_) {
    const Name n = split(name);
    if (!n.size.empty() && std::all_of(n.size.begin(), n.size.end(), ::isdigit)) continue;
    if (!header) std::fprintf(out, "\nother\n"), header = true;
    std::fprintf(out, "  %-28s %12.3f ms\n", name.c_str(), seconds(name) * 1e3);
  }
}

}  // namespace bench
