// The all-time records: the rules that enter a game, updates against rebuilds, and damaged or
// missing files.
#include <gtest/gtest.h>

#include <optional>

#include "records/dailyplay.h"
#include "records/record_tables.h"
#include "tests/records/records_fixture.h"
#include "tests/support/records/tracker_steps.h"

namespace records_test {
namespace {

using records::TAllTimeRecords;
using records::TBestDay;
using AllTime = RecordsTest;

// Games go into a tracker on a temporary directory, and the result is compared either as raw bytes
// of the records file or as loaded tables. The log is the source and the records file is derived
// from it, so several tests spoil or remove the records file and expect the log to restore it. The
// table rules are also tested alone, on tables in memory. Where the two steps are called
// separately, RecordPlay comes before UpdateRecords, so that the log already holds the game if the
// tables must be made again from it.
TEST_F(AllTime, FirstGameEverWritesThatGameIntoEachTable) {
  records::TrackerSteps::RecordPlay(tracker_, "Ann", 120, date(2025, 9, 13), 10);
  records::TrackerSteps::UpdateRecords(tracker_, "Ann", 120, date(2025, 9, 13));
  // Three best days of 56 bytes fill 0 to 167. Ten month names of 41 bytes start at 168, their
  // totals at 580 and dates at 624; lifetime names start at 704, totals at 1116 and game counts at
  // 1156. Starting from zeros also checks that gaps and unused places are written as zero.
  Bytes expected(1200, 0);
  poke_name(expected, 0, "Ann");
  poke_i32(expected, 44, 120);
  poke_f64(expected, 48, date(2025, 9, 13));
  poke_name(expected, 168, "Ann");
  poke_i32(expected, 580, 120);
  // A monthly entry carries the first day of its month, not the day of the game.
  poke_f64(expected, 624, date(2025, 9, 1));
  poke_name(expected, 704, "Ann");
  poke_i32(expected, 1116, 120);
  poke_i32(expected, 1156, 1);
  EXPECT_EQ(read_bytes(records_path()), expected);
}

// The tables that kAnnAndBobLog must give. Ann's September is 120 + 100 = 220. Bob's 150 and 90
// fall in different months, so they stay two monthly entries but add up to 240 for life, which
// puts him above Ann there. His 90 is too low for the three best days.
TAllTimeRecords ann_and_bob() {
  TAllTimeRecords r;
  r.BestDays = {TBestDay{"Bob", 150, date(2025, 9, 13)}, TBestDay{"Ann", 120, date(2025, 9, 13)},
                TBestDay{"Ann", 100, date(2025, 9, 14)}};
  r.MonthNames[0] = "Ann", r.MonthTotals[0] = 220, r.MonthDates[0] = date(2025, 9, 1);
  r.MonthNames[1] = "Bob", r.MonthTotals[1] = 150, r.MonthDates[1] = date(2025, 9, 1);
  r.MonthNames[2] = "Bob", r.MonthTotals[2] = 90, r.MonthDates[2] = date(2025, 10, 1);
  r.LifeNames[0] = "Bob", r.LifeTotals[0] = 240, r.LifeGames[0] = 2;
  r.LifeNames[1] = "Ann", r.LifeTotals[1] = 220, r.LifeGames[1] = 2;
  return r;
}

// Kept in order of play. The damaged-file test leaves out the last game and adds it again later,
// so changing that entry changes what that test covers.
const std::vector<RawPlay> kAnnAndBobLog = {{"Ann", date(2025, 9, 13), 120},
                                            {"Bob", date(2025, 9, 13), 150},
                                            {"Ann", date(2025, 9, 14), 100},
                                            {"Bob", date(2025, 10, 1), 90}};

TEST_F(AllTime, UpdatesGameByGameAndARebuildAgree) {
  for (const RawPlay& play : kAnnAndBobLog) {
    records::TrackerSteps::RecordPlay(tracker_, play.name, play.score, play.when, 10);
    records::TrackerSteps::UpdateRecords(tracker_, play.name, play.score, play.when);
  }
  TAllTimeRecords updated;
  tracker_.LoadRecords(updated);
  EXPECT_EQ(updated, ann_and_bob());

  // With the file gone, the rebuild can take nothing from the earlier updates and has only the log
  // to work from.
  std::filesystem::remove(records_path());
  tracker_.RebuildRecords();
  TAllTimeRecords rebuilt;
  tracker_.LoadRecords(rebuilt);
  EXPECT_EQ(rebuilt, ann_and_bob());
}

TEST_F(AllTime, RecordGameAppendsAndUpdatesInOneStep) {
  for (const RawPlay& play : kAnnAndBobLog)
    tracker_.record_game(play.name, play.score, play.when, 10);
  // Each game is one log record of 64 bytes.
  EXPECT_EQ(read_bytes(log_path()).size(), 4u * 64);
  TAllTimeRecords records;
  tracker_.LoadRecords(records);
  EXPECT_EQ(records, ann_and_bob());
}

TEST(BestDays, AScoreGoesBelowEveryScoreItOnlyEquals) {
  struct Case {
    int32_t score;
    std::array<int32_t, 3> after;
    int new_place;  // 1 to 3, or 0 when it does not enter
  };
  // A score enters only above a strictly smaller one. 150 passes C's 100 but not B's equal 150, so
  // it takes third place, while 100 only equals the last score and stays out.
  const Case cases[] = {
      {250, {250, 200, 150}, 1}, {200, {200, 200, 150}, 2}, {180, {200, 180, 150}, 2},
      {150, {200, 150, 150}, 3}, {120, {200, 150, 120}, 3}, {100, {200, 150, 100}, 0},
      {50, {200, 150, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    TAllTimeRecords r;
    r.BestDays = {TBestDay{"A", 200, 1}, TBestDay{"B", 150, 2}, TBestDay{"C", 100, 3}};
    records::enter_best_day(r, "New", c.score, 9);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(r.BestDays[k].Score, c.after[k]);
      // The scores alone cannot tell a new 200 from the old one; the name shows which of the two
      // stands higher.
      EXPECT_EQ(r.BestDays[k].Name == "New", k + 1 == c.new_place) << "place " << k + 1;
    }
  }
  TAllTimeRecords empty;
  // Empty places hold a score of 0, which a zero does not beat, so nothing is entered.
  records::enter_best_day(empty, "Zero", 0, 9);
  EXPECT_EQ(empty, TAllTimeRecords{});
}

// A monthly table of the given totals, all in September 2025, named M1, M2, ...
TAllTimeRecords monthly(std::vector<int32_t> totals) {
  TAllTimeRecords r;
  for (std::size_t k = 0; k < totals.size(); ++k) {
    r.MonthNames[k] = "M" + std::to_string(k + 1);
    r.MonthTotals[k] = totals[k];
    r.MonthDates[k] = date(2025, 9, 1);
  }
  return r;
}

std::vector<std::string> month_names(const TAllTimeRecords& r) {
  return std::vector<std::string>(r.MonthNames.begin(), r.MonthNames.end());
}

TEST(MonthlyTable, EnteringATotal) {
  struct Case {
    const char* label;
    std::vector<int32_t> table;
    const char* name;
    int32_t total;
    double when;
    std::vector<std::string> names_after;
    std::vector<int32_t> totals_after;
  };
  // Both dates are later than the first of their month, while the table holds firsts. A match with
  // an existing entry therefore has to go by month, not by exact date.
  const double sep = date(2025, 9, 20), oct = date(2025, 10, 2);
  const std::vector<int32_t> ten = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
  const std::vector<std::string> ten_names = {"M1", "M2", "M3", "M4", "M5",
                                              "M6", "M7", "M8", "M9", "M10"};
  // clang-format off
  const Case cases[] = {
      {"second game moves up past smaller but not equal totals", {300, 250, 200, 150}, "M4", 250, sep,
       {"M1", "M2", "M4", "M3", "", "", "", "", "", ""}, {300, 250, 250, 200, 0, 0, 0, 0, 0, 0}},
      {"another month of the same player is a new entry", {300, 250}, "M2", 260, oct,
       {"M1", "M2", "M2", "", "", "", "", "", "", ""}, {300, 260, 250, 0, 0, 0, 0, 0, 0, 0}},
      {"below all ten does not enter", ten, "New", 5, sep, ten_names, ten},
      {"equal to the tenth does not enter", ten, "New", 10, sep, ten_names, ten},
      {"above the tenth enters and drops it", ten, "New", 15, sep,
       {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "New"}, {100, 90, 80, 70, 60, 50, 40, 30, 20, 15}},
      {"a new top total moves everything down", ten, "New", 500, sep,
       {"New", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"}, {500, 100, 90, 80, 70, 60, 50, 40, 30, 20}},
      {"a zero total takes the first empty slot", {100, 50}, "New", 0, sep,
       {"M1", "M2", "New", "", "", "", "", "", "", ""}, {100, 50, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TAllTimeRecords r = monthly(c.table);
    // The total is the player's whole sum for the month and replaces the old one. M4 goes from 150
    // to 250, not 400, then climbs past M3's 200 and stops below M2's equal 250.
    records::enter_month_total(r, c.name, c.total, c.when);
    EXPECT_EQ(month_names(r), c.names_after);
    EXPECT_EQ(std::vector<int32_t>(r.MonthTotals.begin(), r.MonthTotals.end()), c.totals_after);
    for (std::size_t k = 0; k < 10; ++k) {
      // M2 stands in the table twice in the October case, so the total is needed to pick out the
      // new entry.
      if (r.MonthNames[k] == "M2" && r.MonthTotals[k] == 260) {
        EXPECT_EQ(r.MonthDates[k], date(2025, 10, 1));
      } else if (!r.MonthNames[k].empty()) {
        EXPECT_EQ(r.MonthDates[k], date(2025, 9, 1)) << "place " << k + 1;
      }
    }
  }
}

TEST(LifetimeTable, RaisesAnEntryOrInsertsANewOne) {
  TAllTimeRecords r;
  records::enter_life_total(r, "A", 300, 2);
  records::enter_life_total(r, "B", 200, 1);
  records::enter_life_total(r, "C", 100, 1);
  records::enter_life_total(r, "C", 300, 2);  // equal to A: stops below it
  records::enter_life_total(r, "D", 250, 3);
  // The empty fifth name shows that raising C moved its entry and left no second copy behind. D's
  // 250 then goes between C's 300 and B's 200.
  EXPECT_EQ(std::vector<std::string>(r.LifeNames.begin(), r.LifeNames.begin() + 5),
            (std::vector<std::string>{"A", "C", "D", "B", ""}));
  EXPECT_EQ(std::vector<int32_t>(r.LifeGames.begin(), r.LifeGames.begin() + 5),
            (std::vector<int32_t>{2, 2, 3, 1, 0}));
}

TEST_F(AllTime, MissingFiles) {
  TAllTimeRecords loaded;
  // A leftover value, to show that loading clears the caller's tables even when there is no file
  // to read.
  loaded.LifeTotals[3] = 7;
  tracker_.LoadRecords(loaded);
  EXPECT_EQ(loaded, TAllTimeRecords{});

  tracker_.RebuildRecords();  // no log: nothing is written
  EXPECT_FALSE(std::filesystem::exists(records_path()));

  write_bytes(log_path(), {});  // an empty log rebuilds to zeros
  tracker_.RebuildRecords();
  EXPECT_EQ(read_bytes(records_path()), Bytes(1200, 0));
}

// Anything but a records file as the writers make it: the log holds everything needed to make it
// again, so no junk from it is ever shown or carried on.
TEST_F(AllTime, ARecordsFileNotAsWrittenIsMadeAgainFromTheLog) {
  // The bytes a rebuild makes from all four games: the base for the damaged copies and also the
  // result each case must reach in the end.
  const Bytes good = [&] {
    write_log(log_path(), kAnnAndBobLog);
    tracker_.RebuildRecords();
    return read_bytes(records_path());
  }();
  auto with_name = [&good](std::size_t at, std::string_view name) {
    Bytes bytes = good;
    poke_name(bytes, at, name);
    return bytes;
  };
  Bytes overlong = good;
  // The first 1200 bytes are still sound here and in the next copy, so only the file's size can
  // give them away.
  overlong.resize(1300, 0xFF);
  Bytes one_more = good;
  one_more.push_back(0);
  Bytes length_41 = good;
  // Offset 704 is the length byte of the first lifetime name. A name has 41 bytes including that
  // one, so 40 is the longest that fits.
  length_41[704] = 41;
  struct Case {
    const char* label;
    std::optional<Bytes> records_file;
  };
  // The offsets pick one name from each table: 56 is the second best day, 168 + 41 * 9 = 537 the
  // tenth month name, and 745 the second lifetime name. The NUL case gives its length explicitly,
  // because a plain literal would end at the NUL.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", Bytes{}},
      {"short", Bytes(good.begin(), good.begin() + 700)},
      {"1300 bytes", overlong},
      {"1201 bytes", one_more},
      {"BEL in best day 2", with_name(56, "Ann\x07")},
      {"ESC in month name 10", with_name(168 + 41 * 9, "\x1b[2J")},
      {"DEL in lifetime name 1", with_name(704, "Bob\x7f")},
      {"NUL in lifetime name 2", with_name(745, std::string_view("A\0n", 3))},
      {"name length 41", length_41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The log is written again for each case without Bob's October game, which is added further
    // down.
    write_log(log_path(), std::vector<RawPlay>(kAnnAndBobLog.begin(), kAnnAndBobLog.end() - 1));
    std::filesystem::remove(records_path());
    if (c.records_file) write_bytes(records_path(), *c.records_file);
    EXPECT_TRUE(tracker_.records_may_lag());

    TAllTimeRecords loaded;
    loaded.BestDays[0].Score = 5;
    tracker_.LoadRecords(loaded);
    // Loading alone does not rebuild: it gives empty tables, neither the damaged contents nor the
    // caller's old score of 5.
    EXPECT_EQ(loaded, TAllTimeRecords{});

    const RawPlay& last = kAnnAndBobLog.back();
    records::TrackerSteps::RecordPlay(tracker_, last.name, last.score, last.when, 10);
    records::TrackerSteps::UpdateRecords(tracker_, last.name, last.score, last.when);
    // Entering only Bob's last game into empty tables would lose the three before it. Equal bytes
    // show that the update went back to the whole log.
    EXPECT_EQ(read_bytes(records_path()), good);
    EXPECT_FALSE(tracker_.records_may_lag());
  }
}

// Only the characters of a name are judged: CP437 letters are names, and whatever lies after a
// name's last character is skipped as the readers always have.
TEST_F(AllTime, ASoundRecordsFileIsUsedAsItIs) {
  // The log is empty, so a rebuild would give zeros. The 77 can only be loaded if the records file
  // itself was used.
  write_log(log_path(), {});
  Bytes file = Bytes(1200, 0);
  poke_name(file, 0, "Caf\x82");
  poke_i32(file, 44, 77);
  // The name has length 4 and fills bytes 1 to 4, so these two control characters lie just behind
  // it, inside the field but outside the name.
  file[5] = 0x07;
  file[6] = 0x1B;
  write_bytes(records_path(), file);
  EXPECT_FALSE(tracker_.records_may_lag());
  TAllTimeRecords loaded;
  tracker_.LoadRecords(loaded);
  TAllTimeRecords expected;
  expected.BestDays[0] = {"Caf\x82", 77, 0};
  EXPECT_EQ(loaded, expected);
}

TEST_F(AllTime, RewritesLeaveNoTemporaryFilesAndKeepThePermissions) {
  write_log(log_path(), kAnnAndBobLog);
  tracker_.RebuildRecords();
  // Set to a mode of its own so that the next game's rewrite has to carry it over to the new file.
  std::filesystem::permissions(records_path(), std::filesystem::perms(0640));
  tracker_.record_game("Cy", 10, date(2025, 10, 2), 10);
  EXPECT_EQ(std::filesystem::status(records_path()).permissions(), std::filesystem::perms(0640));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory entries come in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pnvlplay.dat", "pnvlrec.dat"}));
}

}  // namespace
}  // namespace records_test
