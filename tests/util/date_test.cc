/*
 * Tests Date, which holds only years from kMinYear to kMaxYear as days since 1970-01-01, and the
 * CivilDay helpers that go past that range. Building, day arithmetic and millisecond conversion
 * give an empty result on leaving the range or on overflow; text uses four-digit years and a sign
 * outside them.
 */
#include "util/date.h"

#include <gtest/gtest.h>

#include <span>

namespace util {
namespace {

TEST(DateTest, FromYmdChecksTheCalendarAndTheRange) {
  EXPECT_TRUE(Date::from_ymd(2024, 2, 29));
  EXPECT_FALSE(Date::from_ymd(2023, 2, 29));
  EXPECT_TRUE(Date::from_ymd(2000, 2, 29));
  // 1900 is divisible by 100 but not 400, so it has no February 29; 2000 does.
  EXPECT_FALSE(Date::from_ymd(1900, 2, 29));
  EXPECT_FALSE(Date::from_ymd(2021, 4, 31));
  EXPECT_FALSE(Date::from_ymd(2021, 0, 1));
  EXPECT_FALSE(Date::from_ymd(2021, 13, 1));
  EXPECT_FALSE(Date::from_ymd(2021, 1, 0));
  EXPECT_TRUE(Date::from_ymd(Date::kMaxYear, 12, 31));
  EXPECT_FALSE(Date::from_ymd(Date::kMaxYear + 1, 1, 1));
  EXPECT_TRUE(Date::from_ymd(Date::kMinYear, 1, 1));
  EXPECT_FALSE(Date::from_ymd(Date::kMinYear - 1, 12, 31));
}

TEST(DateTest, DaysRoundTripAcrossTheWholeRange) {
  EXPECT_EQ(Date::from_ymd(1970, 1, 1)->days_since_epoch(), 0);
  // 51 years of 365 days, 13 of them leap, make 18628, plus 151 days of January to May gives
  // 18779.
  EXPECT_EQ(Date::from_ymd(2021, 6, 1)->days_since_epoch(), 18779);
  EXPECT_EQ(Date::from_ymd(1969, 12, 31)->days_since_epoch(), -1);
  Date first = *Date::from_ymd(Date::kMinYear, 1, 1);
  Date last = *Date::from_ymd(Date::kMaxYear, 12, 31);
  EXPECT_EQ(Date::from_days(first.days_since_epoch()), first);
  EXPECT_EQ(Date::from_days(last.days_since_epoch()), last);
  // One day past either end gives no Date.
  EXPECT_FALSE(Date::from_days(first.days_since_epoch() - 1));
  EXPECT_FALSE(Date::from_days(last.days_since_epoch() + 1));
  // Every day of four centuries around the epoch and around year 0.
  for (int64_t start : {int64_t{-146097}, int64_t{-800000}}) {
    std::optional<Date> previous;
    for (int64_t days = start; days < start + 2 * 146097; ++days) {
      std::optional<Date> date = Date::from_days(days);
      ASSERT_TRUE(date);
      ASSERT_EQ(date->days_since_epoch(), days);
      if (previous) {
        // ASSERT stops at the first failure instead of repeating it for every later day.
        ASSERT_LT(*previous, *date);
      }
      previous = date;
    }
  }
}

TEST(DateTest, PlusDaysStaysInTheRange) {
  Date date = *Date::from_ymd(9999, 12, 31);
  // 9999-12-31 plus one day is still in range and is written with a sign.
  EXPECT_EQ(date.plus_days(1)->to_string(), "+10000-01-01");
  EXPECT_EQ(date.plus_days(-365)->to_string(), "9998-12-31");
  EXPECT_EQ(Date::from_ymd(2020, 3, 10)->plus_days(-1), Date::from_ymd(2020, 3, 9));
  EXPECT_FALSE(Date::from_ymd(Date::kMaxYear, 12, 31)->plus_days(1));
  // Extreme offsets must not overflow; they give no Date.
  EXPECT_FALSE(date.plus_days(INT64_MAX));
  EXPECT_FALSE(date.plus_days(INT64_MIN));
}

TEST(DateTest, FromEpochMillisFloorsToTheDay) {
  // 1622505600000 / 86400000 = 18779 days exactly, the same day as above.
  EXPECT_EQ(Date::from_epoch_millis(1622505600000)->to_string(), "2021-06-01");
  EXPECT_EQ(Date::from_epoch_millis(-1)->to_string(), "1969-12-31");
  // Exactly one day before the epoch is still 1969-12-31; one millisecond more floors to the day
  // before.
  EXPECT_EQ(Date::from_epoch_millis(-86400000)->to_string(), "1969-12-31");
  EXPECT_EQ(Date::from_epoch_millis(-86400001)->to_string(), "1969-12-30");
  EXPECT_FALSE(Date::from_epoch_millis(INT64_MAX));
  EXPECT_FALSE(Date::from_epoch_millis(INT64_MIN));
}

TEST(DateTest, WritesYearsOutsideFourDigitsWithASign) {
  // Years 0 to 9999 are zero-padded to four digits; negative years keep four digits after the
  // sign.
  EXPECT_EQ(Date::from_ymd(7, 3, 9)->to_string(), "0007-03-09");
  EXPECT_EQ(Date::from_ymd(12000, 1, 1)->to_string(), "+12000-01-01");
  EXPECT_EQ(Date::from_ymd(262142, 12, 31)->to_string(), "+262142-12-31");
  EXPECT_EQ(Date::from_ymd(0, 1, 1)->to_string(), "0000-01-01");
  EXPECT_EQ(Date::from_ymd(-44, 3, 15)->to_string(), "-0044-03-15");
}

TEST(DateTest, ParseIsoTakesOnlyTheFullForm) {
  EXPECT_EQ(Date::parse_iso("2021-06-01"), Date::from_ymd(2021, 6, 1));
  // Only the exact YYYY-MM-DD form of a real date parses.
  for (const char* text : {"2021-02-30", "2021-6-01x", "2021-06-1 ", "20210-6-01", "2021/06/01",
                           "+202-06-01", "2021-06-01T", "abcd-ef-gh", "2021-00-10"}) {
    EXPECT_FALSE(Date::parse_iso(text)) << text;
  }
}

TEST(CivilDayTest, DaysBeyondTheDateRangeAreWrittenAndReadBack) {
  struct Case {
    int64_t days;
    CivilDay day;
    const char* text;
  } cases[] = {
      {0, {1970, 1, 1}, "1970-01-01"},
      {-1, {1969, 12, 31}, "1969-12-31"},
      {-719529, {-1, 12, 31}, "-0001-12-31"},
      {2932897, {10000, 1, 1}, "+10000-01-01"},
      {-96465658, {-262144, 1, 1}, "-262144-01-01"},
      {95026601, {262143, 12, 31}, "+262143-12-31"},
      {-365962028, {-1000000, 1, 1}, "-1000000-01-01"},
  };
  for (const Case& c : cases) {
    // Year 0 is leap, so 0000-01-01 is day -719528 and -719529 is -0001-12-31.
    EXPECT_EQ(civil_day_from_days(c.days), c.day) << c.text;
    EXPECT_EQ(format_civil_day(c.day), c.text);
  }
  // The seventh case has a seven-digit year, which parse_civil_day refuses.
  for (const Case& c : std::span(cases, 6)) EXPECT_EQ(parse_civil_day(c.text), c.day) << c.text;
  EXPECT_EQ(epoch_millis_to_days(-1), -1);
  // Milliseconds floor to the day: -1 ms is day -1.
  EXPECT_EQ(epoch_millis_to_days(86'400'000), 1);
}

TEST(CivilDayTest, ParseTakesOnlyWhatFormatWrites) {
  // Year 0 is a leap year.
  EXPECT_EQ(parse_civil_day("0000-02-29"), (CivilDay{0, 2, 29}));
  EXPECT_EQ(parse_civil_day("+999999-12-31"), (CivilDay{999999, 12, 31}));
  // Refused: 2100 is not leap, four-digit years take no sign, minus zero, extra padding, a
  // seven-digit year, a short year, month 13, an unpadded month, spaces, slashes and empty text.
  for (const char* text : {"2100-02-29", "+09999-01-01", "+9999-01-01", "-0000-01-01",
                           "-00044-01-01", "+1000000-01-01", "999-01-01", "2021-13-01", "2021-1-01",
                           " 2021-01-01", "2021-01-01 ", "2021/01/01", ""}) {
    EXPECT_FALSE(parse_civil_day(text)) << text;
  }
}

}  // namespace
}  // namespace util
