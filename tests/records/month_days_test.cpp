// The days of a month that have games, whoever played them.
#include "records/month_days.h"

#include <gtest/gtest.h>

#include "tests/records/records_fixture.h"

namespace records_test {
namespace {

using MonthDays = RecordsTest;

TEST_F(MonthDays, EachDayWithAGameOfThatMonthAndYearIsMarkedOnce) {
  EXPECT_EQ(records::days_with_games(tracker_, 9, 2025), (std::array<bool, 32>{}));
  append_raw(raw_play_record("Ann", date(2025, 9, 2), 100, 10));
  append_raw(raw_play_record("Bob", date(2025, 9, 30) + 0.5, 80, 10));  // a time of day
  append_raw(raw_play_record("Cy", date(2025, 9, 30), 90, 10));
  append_raw(raw_play_record("Di", date(2025, 8, 5), 90, 10));  // another month
  append_raw(raw_play_record("Ed", date(2024, 9, 7), 90, 10));  // another year
  append_raw(Bytes(30, 0x41));                                  // a torn tail
  std::array<bool, 32> want{};
  want[2] = true;
  want[30] = true;
  EXPECT_EQ(records::days_with_games(tracker_, 9, 2025), want);
  EXPECT_EQ(records::days_with_games(tracker_, 13, 2025), (std::array<bool, 32>{}));
}

}  // namespace
}  // namespace records_test
