/*
 * Runs test bodies in forked processes and writes play logs, either record by record or generated
 * whole from a seed. A child reports back through its exit status alone, so each started pid goes
 * to child_succeeded once, which also reaps it. Generated games pass from random_log to write_log,
 * which lays them end to end as raw records.
 */
#include "tests/records/records_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace records_test {

pid_t start_child(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  // The child must leave through _exit: returning would run the rest of the test a second time,
  // and exit would run the parent's exit handlers.
  if (pid == 0) {
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  return pid;
}

bool child_succeeded(pid_t pid) {
  int status = 0;
  // The pid is tested first because waitpid(-1) would wait for any child.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void RecordsTest::append_raw(const Bytes& record) {
  std::ofstream out(log_path(), std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(record.data()),
            static_cast<std::streamsize>(record.size()));
}

}  // namespace records_test

#include <random>

namespace records_test {

void write_log(const std::filesystem::path& path, const std::vector<RawPlay>& plays) {
  Bytes bytes;
  bytes.reserve(plays.size() * 64);
  for (const RawPlay& play : plays) {
    const Bytes record = raw_play_record(play.name, play.when, play.score, 10);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  write_bytes(path, bytes);
}

std::vector<RawPlay> random_log(uint32_t seed, std::size_t length, int names, int month, int year) {
  std::mt19937 gen(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  static constexpr int32_t kScores[] = {0, 60, 90, 90, 120, 150, 150, 150, 180, 300};
  std::vector<RawPlay> plays;
  plays.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    int y = year, m = month;
    // Seven draws in ten keep the given month.
    switch (pick(0, 9)) {
      case 0:
        m = month == 1 ? 12 : month - 1, y = month == 1 ? year - 1 : year;
        break;
      case 1:
        m = month == 12 ? 1 : month + 1, y = month == 12 ? year + 1 : year;
        break;
      case 2:
        y = year - 1;
        break;
      default:
        break;
    }
    // Drawn after the month is settled, so the day exists in it.
    const int d = pick(1, engine::days_in_month(y, m));
    const double time_of_day = pick(0, 3) == 0 ? 0.5 : 0.0;
    plays.push_back(RawPlay{"P" + std::to_string(pick(1, names)),
                            engine::encode_date(y, m, d) + time_of_day, kScores[pick(0, 9)]});
  }
  return plays;
}

}  // namespace records_test
