// The house player's speed and strength. Speed: one whole house game, and what the frame solver
// (the yardstick of tests/support/engine/) solves before its first move (every frame's table),
// timed on one core. Strength: every date of a range (2024-2026 by default) for one site value,
// played by the house, the frame solver and each simple policy through the real game; each
// player's mean, median, spread and score distribution, and the house's lead over the best simple
// policy, are printed at the end.
//
//   pinvale_house_bench [--first=2024-01-01] [--last=2026-12-31] [--site=12345]
//                       [--every=N (every Nth date of the range)]
//                       [--random=N (N random deals instead of dates)] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/house_player.h"
#include "engine/simple_policies.h"
#include "tests/support/engine/frame_solver.h"

namespace {

struct Range {
  engine::CalendarDate first = engine::encode_date(2024, 1, 1);
  engine::CalendarDate last = engine::encode_date(2026, 12, 31);
  int32_t site = 12345;
  int every = 1;
  int random = 0;  // > 0: that many random deals (seeds from a fixed generator) instead of dates
};
Range g_range;

std::vector<int32_t> seeds() {
  std::vector<int32_t> out;
  if (g_range.random > 0) {
    std::mt19937 draw(777);
    for (int i = 0; i < g_range.random; ++i) out.push_back(static_cast<int32_t>(draw()));
    return out;
  }
  for (engine::CalendarDate d = g_range.first; d <= g_range.last; d += g_range.every)
    out.push_back(engine::DailySeed(d, g_range.site));
  return out;
}

// What the frame solver works out before its first move: every frame's table, and from them
// the strike and spare worths and the expected score of its play.
void BM_SolveFrames(benchmark::State& state) {
  std::size_t states = 0;
  yardstick::GameTerms terms;
  for (auto _ : state) terms = yardstick::solve_game_terms(&states);
  state.counters["states"] = static_cast<double>(states);
  state.counters["expected_score"] =
      static_cast<double>(terms.expected_score) / yardstick::kValueOne;
  state.SetLabel("every frame's table");
}

void BM_HouseGame(benchmark::State& state) {
  const std::vector<int32_t> all = seeds();
  std::size_t next = 0;
  int total = 0;
  for (auto _ : state) {
    const engine::HouseGame game = engine::play_house_game(all[next]);
    total += game.total;
    benchmark::DoNotOptimize(total);
    next = (next + 1) % all.size();
  }
  state.SetLabel("one whole house game");
}

struct Player {
  const char* name;
  engine::Policy policy;  // null: the house, or with `solved` the frame solver
  bool solved = false;
};
constexpr Player kPlayers[] = {
    {"house", nullptr},
    {"frame_solver", nullptr, true},
    {"first_legal_pin", engine::first_legal_pin},
    {"last_legal_pin", engine::last_legal_pin},
    {"nearest_natural_pin", engine::nearest_natural_pin},
    {"most_room_left", engine::most_room_left},
};

std::map<std::string, std::vector<int>> g_scores;

void BM_Strength(benchmark::State& state, Player player) {
  std::vector<int> scores;
  for (auto _ : state) {
    scores.clear();
    for (const int32_t seed : seeds())
      scores.push_back(player.policy   ? engine::play_policy_game(seed, player.policy).total
                       : player.solved ? yardstick::play_solved_game(seed).total
                                       : engine::play_house_game(seed).total);
  }
  double sum = 0;
  for (int s : scores) sum += s;
  state.counters["mean"] = sum / static_cast<double>(scores.size());
  state.counters["dates"] = static_cast<double>(scores.size());
  g_scores[player.name] = scores;
}

double percentile(std::vector<int> sorted, double p) {
  std::sort(sorted.begin(), sorted.end());
  const double at = p * static_cast<double>(sorted.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (at - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

void print_strength() {
  if (g_scores.empty()) return;
  if (g_range.random > 0)
    std::printf("\nStrength over %zu random deals\n", g_scores.begin()->second.size());
  else
    std::printf("\nStrength over %zu dates (site value %d)\n", g_scores.begin()->second.size(),
                g_range.site);
  std::printf("%-20s %7s %7s %7s %5s %5s %5s %5s\n", "player", "mean", "median", "sd", "p10", "p90",
              "min", "max");
  double best_simple = -1;
  double house = -1;
  double solver = -1;
  for (const Player& p : kPlayers) {
    const auto found = g_scores.find(p.name);
    if (found == g_scores.end()) continue;
    const std::vector<int>& s = found->second;
    double mean = 0;
    for (int v : s) mean += v;
    mean /= static_cast<double>(s.size());
    double var = 0;
    for (int v : s) var += (v - mean) * (v - mean);
    const double sd = std::sqrt(var / static_cast<double>(s.size()));
    std::printf("%-20s %7.2f %7.1f %7.2f %5.0f %5.0f %5d %5d\n", p.name, mean, percentile(s, 0.5),
                sd, percentile(s, 0.1), percentile(s, 0.9), *std::min_element(s.begin(), s.end()),
                *std::max_element(s.begin(), s.end()));
    if (p.policy)
      best_simple = std::max(best_simple, mean);
    else if (p.solved)
      solver = mean;
    else
      house = mean;
  }
  std::printf("\nDistribution (games per 20-point band)\n%-20s", "player");
  for (int band = 0; band < 300; band += 20) std::printf(" %4d", band);
  std::printf("\n");
  for (const Player& p : kPlayers) {
    const auto found = g_scores.find(p.name);
    if (found == g_scores.end()) continue;
    int bands[15] = {};
    for (int v : found->second) ++bands[std::min(v / 20, 14)];
    std::printf("%-20s", p.name);
    for (int b : bands) std::printf(" %4d", b);
    std::printf("\n");
  }
  if (house >= 0 && best_simple >= 0)
    std::printf("\nhouse lead over the best simple policy: %+.2f points\n", house - best_simple);
  if (solver >= 0 && best_simple >= 0)
    std::printf("frame solver lead over the best simple policy: %+.2f points\n",
                solver - best_simple);
}

bool parse_date(const char* text, engine::CalendarDate& out) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(text, "%d-%d-%d", &y, &m, &d) != 3 || y < 1 || m < 1 || m > 12 || d < 1 ||
      d > engine::days_in_month(y, m))
    return false;
  out = engine::encode_date(y, m, d);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool ok = true;
    if (arg.rfind("--first=", 0) == 0)
      ok = parse_date(argv[i] + 8, g_range.first);
    else if (arg.rfind("--last=", 0) == 0)
      ok = parse_date(argv[i] + 7, g_range.last);
    else if (arg.rfind("--site=", 0) == 0)
      g_range.site = static_cast<int32_t>(std::strtol(argv[i] + 7, nullptr, 10));
    else if (arg.rfind("--every=", 0) == 0)
      ok = (g_range.every = std::atoi(argv[i] + 8)) >= 1;
    else if (arg.rfind("--random=", 0) == 0)
      ok = (g_range.random = std::atoi(argv[i] + 9)) >= 1;
    else
      rest.push_back(argv[i]);
    if (!ok) {
      std::fprintf(stderr, "pinvale_house_bench: bad option %s\n", argv[i]);
      return 2;
    }
  }
  if (g_range.last < g_range.first) {
    std::fprintf(stderr, "pinvale_house_bench: --last is before --first\n");
    return 2;
  }
  benchmark::RegisterBenchmark("SolveFrames", BM_SolveFrames)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HouseGame", BM_HouseGame)->Unit(benchmark::kMillisecond);
  for (const Player& p : kPlayers)
    benchmark::RegisterBenchmark(("Strength/" + std::string(p.name)).c_str(), BM_Strength, p)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_strength();
  return 0;
}
