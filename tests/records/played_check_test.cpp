// PlayedCheck: the menu's repeated question, answered from the records appended since it was
// last asked, and from the whole log again when the log is not the one it read.
#include "records/played_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/records/records_fixture.h"

namespace records_test {
namespace {

class PlayedCheckTest : public RecordsTest {
 protected:
  void append_games(int count, const std::string& name, double when) {
    for (int i = 0; i < count; ++i) append_raw(raw_play_record(name, when, 100 + i, 10));
  }
  records::PlayedCheck check_{tracker_, "Ann"};
};

TEST_F(PlayedCheckTest, ReadsOnlyTheRecordsAppendedSinceTheLastQuestion) {
  const double today = date(2025, 9, 13);
  EXPECT_FALSE(check_.HasPlayed(today));  // no log yet
  append_games(300, "Bob", today);
  append_games(20, "Ann", date(2025, 9, 12));
  EXPECT_FALSE(check_.HasPlayed(today));
  EXPECT_EQ(check_.records_read(), 320u);

  // Another node saves games between two redraws: only those are read.
  append_games(5, "Cy", today);
  EXPECT_FALSE(check_.HasPlayed(today));
  EXPECT_EQ(check_.records_read(), 325u);
  EXPECT_FALSE(check_.HasPlayed(today));
  EXPECT_EQ(check_.records_read(), 325u);

  append_raw(raw_play_record("Ann", today + 0.5, 150, 10));
  append_games(3, "Bob", today);
  EXPECT_TRUE(check_.HasPlayed(today));
  EXPECT_TRUE(check_.HasPlayed(today));
  EXPECT_TRUE(tracker_.HasPlayed("Ann", today));
}

TEST_F(PlayedCheckTest, ATornTailIsReadOnceItIsWhole) {
  const double today = date(2025, 9, 13);
  append_games(4, "Bob", today);
  Bytes ann = raw_play_record("Ann", today, 150, 10);
  append_raw(Bytes(ann.begin(), ann.begin() + 30));  // the append is still being written
  EXPECT_FALSE(check_.HasPlayed(today));
  append_raw(Bytes(ann.begin() + 30, ann.end()));
  EXPECT_TRUE(check_.HasPlayed(today));
}

TEST_F(PlayedCheckTest, AShorterOrReplacedLogIsReadAgainFromTheStart) {
  const double today = date(2025, 9, 13);
  append_games(10, "Bob", today);
  append_raw(raw_play_record("Ann", today, 150, 10));
  ASSERT_TRUE(check_.HasPlayed(today));

  // The log cut back to its first records (a repair): Ann's game is gone.
  Bytes bytes = read_bytes(log_path());
  bytes.resize(6 * 64);
  write_bytes(log_path(), bytes);
  EXPECT_FALSE(check_.HasPlayed(today));
  EXPECT_EQ(check_.records_read(), 6u);

  // Another file put at the log's name, longer than the one read: read whole, not from record 6.
  Bytes other;
  for (int i = 0; i < 8; ++i) {
    const Bytes r = raw_play_record(i == 2 ? "Ann" : "Di", today, 90, 10);
    other.insert(other.end(), r.begin(), r.end());
  }
  const std::filesystem::path replacement = dir_ / "replacement";
  write_bytes(replacement, other);
  std::filesystem::rename(replacement, log_path());
  EXPECT_TRUE(check_.HasPlayed(today));

  // The log removed: nobody has played.
  std::filesystem::remove(log_path());
  EXPECT_FALSE(check_.HasPlayed(today));
}

TEST_F(PlayedCheckTest, ANewDayIsAskedAboutFromTheStart) {
  append_raw(raw_play_record("Ann", date(2025, 9, 13), 150, 10));
  append_games(3, "Bob", date(2025, 9, 14));
  EXPECT_TRUE(check_.HasPlayed(date(2025, 9, 13)));
  // After midnight the menu asks about the next day, which is looked for from the start.
  EXPECT_FALSE(check_.HasPlayed(date(2025, 9, 14)));
  append_raw(raw_play_record("Ann", date(2025, 9, 14), 150, 10));
  EXPECT_TRUE(check_.HasPlayed(date(2025, 9, 14)));
  EXPECT_TRUE(check_.HasPlayed(date(2025, 9, 13)));
}

}  // namespace
}  // namespace records_test
