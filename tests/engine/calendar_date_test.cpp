/*
 * Checks the conversion between calendar dates and day counts held in a double, where 0 is
 * 1899-12-30 and any fraction is a time of day. A table of known days fixes the absolute values. A
 * walk over every day from 1896 to 2104 then checks only that each step adds one, so it relies on
 * that table for its starting point. The remaining tests cover leap years, fractions, values
 * outside the calendar and text formats.
 */
#include "engine/calendar_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

struct KnownDay {
  int year, month, day;
  double value;
  int weekday;  // 0 = Sunday
};

// Values and weekdays taken from a calendar, not from the code under test.
constexpr KnownDay kKnownDays[] = {
    {1899, 12, 30, 0, 6},    {1899, 12, 31, 1, 0},       {1900, 1, 1, 2, 1},
    {1900, 3, 1, 61, 4},     {2000, 2, 29, 36585, 2},    {2000, 3, 1, 36586, 3},
    {2024, 2, 29, 45351, 4}, {2025, 9, 13, 45913, 6},    {1600, 2, 29, -109512, 2},
    {1, 1, 1, -693593, 1},   {9999, 12, 31, 2958465, 5},
};

// Days before the epoch need a weekday remainder that is never negative: -109512 leaves 3 modulo
// 7, and 3 + 6 (day 0 is a Saturday) gives 9, or 2, a Tuesday.
TEST(CalendarDate, KnownDaysEncodeDecodeAndWeekday) {
  for (const KnownDay& k : kKnownDays) {
    SCOPED_TRACE(testing::Message() << k.year << "-" << k.month << "-" << k.day);
    EXPECT_EQ(encode_date(k.year, k.month, k.day), k.value);
    const Ymd ymd = decode_date(k.value);
    EXPECT_EQ(ymd.year, k.year);
    EXPECT_EQ(ymd.month, k.month);
    EXPECT_EQ(ymd.day, k.day);
    EXPECT_EQ(day_of_week(k.value), k.weekday);
  }
}

// The range takes in 1900 and 2100, which have no 29 February, 2000, which has one, and the change
// of sign at day 0.
TEST(CalendarDate, EveryDayRoundTripsAndFollowsTheDayBefore) {
  double expected = encode_date(1896, 1, 1);
  for (int year = 1896; year <= 2104; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= days_in_month(year, month); ++day) {
        const double value = encode_date(year, month, day);
        ASSERT_EQ(value, expected) << year << "-" << month << "-" << day;
        const Ymd ymd = decode_date(value);
        ASSERT_TRUE(ymd.year == year && ymd.month == month && ymd.day == day) << value;
        expected += 1;
      }
    }
  }
}

TEST(CalendarDate, LeapYears) {
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2025));
  EXPECT_EQ(days_in_month(2024, 2), 29);
  EXPECT_EQ(days_in_month(1900, 2), 28);
  EXPECT_EQ(days_in_month(2025, 9), 30);
  EXPECT_EQ(days_in_month(2025, 13), 0);
}

TEST(CalendarDate, FractionIsATimeOfDay) {
  EXPECT_EQ(decode_date(45913.99).day, 13);
  EXPECT_EQ(day_of_week(45913.5), 6);
  // Truncation toward zero: half a day before the epoch still names 1899-12-30.
  EXPECT_EQ(decode_date(-0.5).day, 30);
}

// The last two values lie one day outside 0001-01-01 to 9999-12-31. A date comes back as all
// zeros, while the weekday need only stay within 0 to 6, so it can't reveal a bad date.
TEST(CalendarDate, ValuesThatAreNoDate) {
  const double kNoDates[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e300,
                             -1e300,
                             2958466,
                             -693594};
  for (double value : kNoDates) {
    SCOPED_TRACE(value);
    const Ymd ymd = decode_date(value);
    EXPECT_EQ(ymd.year, 0);
    EXPECT_EQ(ymd.month, 0);
    EXPECT_EQ(ymd.day, 0);
    const int weekday = day_of_week(value);
    EXPECT_TRUE(weekday >= 0 && weekday <= 6);
  }
}

TEST(CalendarDate, Formats) {
  const double day = encode_date(2025, 9, 13);
  EXPECT_EQ(format_mm_dd_yyyy(day), "09-13-2025");
  EXPECT_EQ(format_mmm_dd_yyyy(day), "Sep 13, 2025");
  EXPECT_EQ(format_month_year(2025, 9), "September 2025");
  EXPECT_EQ(format_mm_yy(day), "09-25");
  EXPECT_EQ(format_mm_dd_yyyy(encode_date(2001, 1, 2)), "01-02-2001");
  EXPECT_EQ(format_mm_yy(encode_date(2000, 12, 31)), "12-00");
  EXPECT_STREQ(month_name(1), "January");
  EXPECT_STREQ(short_month_name(12), "Dec");
  // An out-of-range month must give an empty string and not a null pointer, which EXPECT_STREQ
  // tells apart.
  EXPECT_STREQ(month_name(0), "");
  EXPECT_STREQ(short_month_name(13), "");
}

}  // namespace
}  // namespace engine
