// Several nodes in one directory, and file-system failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "records/dailyplay.h"
#include "tests/records/records_fixture.h"
#include "tests/support/records/tracker_steps.h"

namespace records_test {
namespace {

using Nodes = RecordsTest;

TEST_F(Nodes, GamesEndingAtOnceAllKeepTheirRecordAndTheRecordsFileMatchesARebuild) {
  constexpr int kNodes = 6;
  constexpr int kGames = 10;
  // Every total of a different set of games differs: node n's games score n * 4096 + 2^g.
  auto score = [](int node, int game) { return (node + 1) * 4096 + (1 << game); };
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    children.push_back(start_child([&, node] {
      records::TDailyTracker tracker([] { return date(2025, 9, 25); }, dir_.path());
      for (int game = 0; game < kGames; ++game) {
        tracker.record_game("Node" + std::to_string(node), score(node, game),
                            date(2025, 8 + game % 2, 1 + game), 10);
      }
      return true;
    }));
  }
  // Readers and a rebuild run alongside the writers and must never fail or see a torn record.
  children.push_back(start_child([&] {
    records::TDailyTracker tracker([] { return date(2025, 9, 25); }, dir_.path());
    for (int i = 0; i < 40; ++i) {
      records::TAllTimeRecords loaded;
      tracker.LoadRecords(loaded);
      for (const auto& day : tracker.day_results(date(2025, 9, 2), 100)) {
        if (day.Name.rfind("Node", 0) != 0) return false;
      }
      if (i % 10 == 0) tracker.RebuildRecords();
    }
    return true;
  }));
  for (pid_t child : children) EXPECT_TRUE(child_succeeded(child));

  const Bytes log = read_bytes(log_path());
  ASSERT_EQ(log.size(), std::size_t{kNodes * kGames * 64});
  std::map<std::pair<std::string, int32_t>, int> seen;
  for (std::size_t at = 0; at < log.size(); at += 64) {
    const auto record = records::decode_play_record(&log[at]);
    ++seen[{record.PlayerName, record.Score}];
  }
  for (int node = 0; node < kNodes; ++node) {
    for (int game = 0; game < kGames; ++game) {
      EXPECT_EQ((seen[{"Node" + std::to_string(node), score(node, game)}]), 1)
          << "node " << node << " game " << game;
    }
  }

  const Bytes updated = read_bytes(records_path());
  tracker_.RebuildRecords();
  EXPECT_EQ(read_bytes(records_path()), updated);
}

// Runs body as an ordinary user, so that permissions apply even when the tests run as root.
bool run_unprivileged(const std::function<bool()>& body) {
  return child_succeeded(start_child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    return body();
  }));
}

// True when op throws an IoError whose file names the given file.
bool throws_io_error_naming(const std::function<void()>& op, const std::string& file) {
  try {
    op();
  } catch (const base::IoError& error) {
    return error.file().find(file) != std::string::npos &&
           std::string(error.what()).find("Permission denied") != std::string::npos;
  }
  return false;
}

TEST_F(Nodes, AnUnwritableDirectoryGivesIoErrorNamingTheFile) {
  ::chmod(dir_.path().c_str(), 0755);  // others may look, not write
  EXPECT_TRUE(run_unprivileged([&] {
    records::TDailyTracker tracker([] { return date(2025, 9, 13); }, dir_.path());
    return throws_io_error_naming(
        [&] { records::TrackerSteps::RecordPlay(tracker, "Ann", 1, date(2025, 9, 13), 1); },
        "pnvlplay.dat");
  }));

  // A writable log in a directory that takes no new files: the save cannot finish (the records
  // file could not be replaced), so it is refused before the game reaches the log, and no
  // temporary file is left behind.
  write_bytes(log_path(), {});
  ::chmod(log_path().c_str(), 0666);
  EXPECT_TRUE(run_unprivileged([&] {
    records::TDailyTracker tracker([] { return date(2025, 9, 13); }, dir_.path());
    return throws_io_error_naming([&] { tracker.record_game("Ann", 120, date(2025, 9, 13), 10); },
                                  "pnvlrec.dat");
  }));
  EXPECT_TRUE(read_bytes(log_path()).empty());
  EXPECT_FALSE(std::filesystem::exists(records_path()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(Nodes, AnUnreadableLogGivesIoErrorToReaders) {
  write_bytes(log_path(), raw_play_record("Ann", date(2025, 9, 13), 120, 10));
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(log_path().c_str(), 0200);
  EXPECT_TRUE(run_unprivileged([&] {
    records::TDailyTracker tracker([] { return date(2025, 9, 13); }, dir_.path());
    return throws_io_error_naming([&] { tracker.HasPlayed("Ann", date(2025, 9, 13)); },
                                  "pnvlplay.dat");
  }));
}

}  // namespace
}  // namespace records_test
