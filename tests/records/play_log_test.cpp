// The play log: appending, the per-player questions, and what a damaged or missing log reads as.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "records/dailyplay.h"
#include "tests/records/records_fixture.h"
#include "tests/support/records/tracker_steps.h"

namespace records_test {
namespace {

using PlayLog = RecordsTest;

// A game is saved only through record_game, which leaves the save mark around its two steps;
// neither step can be called on its own from outside the tracker.
template <class Tracker>
constexpr bool steps_reachable = requires(Tracker tracker) {
  // The call depends on the template parameter, so a member that cannot be reached makes the
  // expression false instead of stopping the build.
  tracker.RecordPlay("Ann", 120, 0.0, 10);
}
|| requires(Tracker tracker) { tracker.UpdateRecords("Ann", 120, 0.0); };
// Fails the build as soon as either step becomes callable from here; the tests below reach
// RecordPlay through TrackerSteps instead.
static_assert(!steps_reachable<records::TDailyTracker>);
static_assert(requires(records::TDailyTracker tracker) {
  tracker.record_game("Ann", 120, 0.0, 10);
});

// The questions come before the first append because they must not create the log themselves.
TEST_F(PlayLog, MissingLogReadsAsEmptyAndTheFirstAppendCreatesOneRecord) {
  EXPECT_FALSE(tracker_.HasPlayed("Ann", date(2025, 9, 13)));
  EXPECT_EQ(tracker_.GetMonthTotal("Ann", 9, 2025), 0);
  // Starting at -1 shows that both results are set to 0 even when there is nothing to read.
  int32_t total = -1, games = -1;
  tracker_.GetLifetimeTotals("Ann", total, games);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(games, 0);
  EXPECT_FALSE(std::filesystem::exists(log_path()));

  records::TrackerSteps::RecordPlay(tracker_, "Ann", 187, date(2025, 9, 13), 10);
  EXPECT_EQ(read_bytes(log_path()), raw_play_record("Ann", date(2025, 9, 13), 187, 10));
}

TEST_F(PlayLog, AppendGrowsByOneRecordAndLeavesEarlierBytesUnchanged) {
  records::TrackerSteps::RecordPlay(tracker_, "Ann", 120, date(2025, 9, 13), 10);
  records::TrackerSteps::RecordPlay(tracker_, "Bob", 150, date(2025, 9, 13), 4);
  const Bytes before = read_bytes(log_path());
  records::TrackerSteps::RecordPlay(tracker_, "Cy", 90, date(2025, 9, 14), 10);
  const Bytes after = read_bytes(log_path());
  ASSERT_EQ(after.size(), before.size() + 64);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // Two records of 64 bytes precede Cy's, so the new one starts at byte 128.
  EXPECT_EQ(Bytes(after.begin() + 128, after.end()),
            raw_play_record("Cy", date(2025, 9, 14), 90, 10));
}

// Names match by exact case, and a date matches by its whole day. The records are chosen so that
// each wrong match, by case, month or year, would change one of the sums below.
TEST_F(PlayLog, QuestionsAboutOnePlayer) {
  append_raw(raw_play_record("Ann", date(2025, 9, 13), 120, 10));
  append_raw(raw_play_record("ann", date(2025, 9, 14), 200, 10));         // another player
  append_raw(raw_play_record("Ann", date(2025, 9, 14) + 0.75, 100, 10));  // evening of the 14th
  append_raw(raw_play_record("Ann", date(2025, 9, 14), 50, 3));           // same date twice
  append_raw(raw_play_record("Ann", date(2024, 9, 14), 77, 10));          // a year earlier
  append_raw(raw_play_record("Ann", date(2025, 10, 1), 90, 10));

  struct Case {
    const char* name;
    double when;
    bool played;
  };
  const Case played[] = {
      {"Ann", date(2025, 9, 13), true},  {"Ann", date(2025, 9, 13) + 0.2, true},
      {"Ann", date(2025, 9, 14), true},  {"ann", date(2025, 9, 13), false},
      {"ANN", date(2025, 9, 14), false}, {"Ann", date(2025, 9, 15), false},
      {"Ann", date(2024, 9, 13), false}, {"Bob", date(2025, 9, 13), false},
  };
  for (const Case& c : played) {
    SCOPED_TRACE(std::string(c.name) + " " + records::TDailyTracker::DateKey(c.when));
    EXPECT_EQ(tracker_.HasPlayed(c.name, c.when), c.played);
  }

  // 120 + 100 + 50: both games of the 14th count, while the 200 of "ann" and the 77 of a year
  // earlier do not.
  EXPECT_EQ(tracker_.GetMonthTotal("Ann", 9, 2025), 270);
  EXPECT_EQ(tracker_.GetMonthTotal("Ann", 9, 2024), 77);
  EXPECT_EQ(tracker_.GetMonthTotal("Ann", 10, 2025), 90);
  EXPECT_EQ(tracker_.GetMonthTotal("ann", 9, 2025), 200);
  EXPECT_EQ(tracker_.GetMonthTotal("Ann", 8, 2025), 0);
  int32_t total = 0, games = 0;
  tracker_.GetLifetimeTotals("Ann", total, games);
  // All five games of "Ann" over every month and year: 120 + 100 + 50 + 77 + 90.
  EXPECT_EQ(total, 437);
  EXPECT_EQ(games, 5);
}

TEST(DateKey, IsMonthDayYearWithHyphensAndIgnoresTheTimeOfDay) {
  EXPECT_EQ(records::TDailyTracker::DateKey(date(2025, 9, 13)), "09-13-2025");
  // A time just before midnight must not round up to the 14th.
  EXPECT_EQ(records::TDailyTracker::DateKey(date(2025, 9, 13) + 0.999), "09-13-2025");
  EXPECT_EQ(records::TDailyTracker::DateKey(date(1999, 12, 31)), "12-31-1999");
}

TEST_F(PlayLog, ANameOfMoreThanFortyCharactersIsStoredAndFoundAsItsFirstForty) {
  const std::string long_name = std::string(40, 'L') + "ong";
  records::TrackerSteps::RecordPlay(tracker_, long_name, 140, date(2025, 9, 13), 10);
  const Bytes log = read_bytes(log_path());
  ASSERT_EQ(log.size(), 64u);
  // Byte 0 holds the name's length and bytes 1 to 40 its characters, so byte 41 staying 0 shows
  // that the 'o' of "ong" did not spill over.
  EXPECT_EQ(log[0], 40);
  EXPECT_EQ(log[41], 0);

  EXPECT_TRUE(tracker_.HasPlayed(long_name, date(2025, 9, 13)));
  EXPECT_TRUE(tracker_.HasPlayed(std::string(40, 'L'), date(2025, 9, 13)));
  EXPECT_EQ(tracker_.GetMonthTotal(long_name, 9, 2025), 140);
  int32_t total = 0, games = 0;
  // The name asked for is cut to forty characters as well, so a different ending still finds the
  // same player.
  tracker_.GetLifetimeTotals(long_name + "er", total, games);
  EXPECT_EQ(games, 1);
}

TEST_F(PlayLog, ATornTailIsIgnoredByReadersAndOverwrittenByTheNextAppend) {
  append_raw(raw_play_record("Ann", date(2025, 9, 13), 120, 10));
  Bytes torn = raw_play_record("Bob", date(2025, 9, 13), 150, 10);
  torn.resize(30);  // a write cut short by a crash
  append_raw(torn);

  EXPECT_FALSE(tracker_.HasPlayed("Bob", date(2025, 9, 13)));
  int32_t score = 0;
  // Bob's 150 would beat Ann's 120 if the torn record were read.
  EXPECT_EQ(tracker_.GetDailyWinner(date(2025, 9, 13), score), "Ann");

  records::TrackerSteps::RecordPlay(tracker_, "Cy", 90, date(2025, 9, 14), 10);
  // The append starts at byte 64, where the torn piece began, not at byte 94 after it. Otherwise
  // Cy's record and those that follow would be out of step with the 64-byte records.
  Bytes expected = raw_play_record("Ann", date(2025, 9, 13), 120, 10);
  const Bytes cy = raw_play_record("Cy", date(2025, 9, 14), 90, 10);
  expected.insert(expected.end(), cy.begin(), cy.end());
  EXPECT_EQ(read_bytes(log_path()), expected);
}

TEST_F(PlayLog, ScansCrossReadBlocksWithoutLosingRecords) {
  // More records than one read block holds, with the one looked for last.
  Bytes log;
  for (int i = 0; i < 2500; ++i) {
    // Days run from 1 to 28 only, so no other record shares the 30th with the one looked for.
    const Bytes r = raw_play_record("P" + std::to_string(i % 7), date(2025, 9, 1 + i % 28), 1, 1);
    log.insert(log.end(), r.begin(), r.end());
  }
  const Bytes last = raw_play_record("Last", date(2025, 9, 30), 5, 10);
  log.insert(log.end(), last.begin(), last.end());
  write_bytes(log_path(), log);

  EXPECT_TRUE(tracker_.HasPlayed("Last", date(2025, 9, 30)));
  int32_t total = 0, games = 0;
  tracker_.GetLifetimeTotals("P3", total, games);
  // 2500 is 7 * 357 + 1, and the odd one goes to P0. Each game scores 1, so the total equals the
  // count; a record lost or read twice between blocks would show in both.
  EXPECT_EQ(games, 357);  // i % 7 == 3 for i < 2500
  EXPECT_EQ(total, 357);
}

TEST_F(PlayLog, SumsWrapAtThirtyTwoBitsInsteadOfOverflowing) {
  append_raw(raw_play_record("Ann", date(2025, 9, 13), INT32_MAX, 10));
  append_raw(raw_play_record("Ann", date(2025, 9, 14), 2, 10));
  // INT32_MAX + 1 wraps to INT32_MIN, and the second point adds one more.
  EXPECT_EQ(tracker_.GetMonthTotal("Ann", 9, 2025), INT32_MIN + 1);
}

namespace fs = std::filesystem;

// The play log is followed through a link the sysop made to it, but a missing log is never
// created through one.
TEST(PlayLogCreation, NeverThroughALink) {
  TempDir dir;
  TempDir outside;
  // The target does not exist yet, so opening the log for creation in the ordinary way would make
  // the file in the other directory.
  fs::create_symlink(outside / "made-through-link", dir / "pnvlplay.dat");
  records::TDailyTracker tracker([] { return 45913.0; }, dir.path());
  try {
    tracker.record_game("Ann", 120, 45913.0, 10);
    FAIL() << "a game was saved through a dangling link";
  } catch (const base::IoError& e) {
    // The error names the link in the data directory, not the file it points to.
    EXPECT_EQ(e.file(), (dir / "pnvlplay.dat").string());
  }
  EXPECT_FALSE(fs::exists(outside / "made-through-link"));
  // The refusal comes before the records file is written, so no record stands for a game that was
  // not saved.
  EXPECT_FALSE(fs::exists(dir / "pnvlrec.dat"));

  // A log the link leads to is used as it is.
  write_bytes(outside / "made-through-link", {});
  // The same tracker saves now that the target exists, so the earlier refusal leaves nothing
  // behind that blocks it.
  tracker.record_game("Ann", 120, 45913.0, 10);
  EXPECT_EQ(read_bytes(outside / "made-through-link").size(), records::kPlayRecordSize);
  // The record was appended through the link; replacing the log by a new file would have left a
  // regular file in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir / "pnvlplay.dat"));
}

}  // namespace
}  // namespace records_test
