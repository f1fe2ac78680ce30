/*
 * Checks the timestamp helpers on UtcInstant values of whole seconds plus nanoseconds:
 * parse_rfc3339 reads text with any offset as UTC, format_rfc3339 writes it back at +00:00,
 * parse_http_date accepts only the fixed HTTP date form, and milliseconds_between returns a
 * difference. The format cases parse their own output to show the two functions round-trip.
 */
#include "workdir/timestamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace workdir {
namespace {

// 2024-05-01T10:00:00Z
constexpr int64_t kMayFirst10h = 1714557600;

// Offsets are subtracted to reach UTC: 12:00 at +02:00 and 00:30 the next day at +14:30 both land
// on 10:00. Lower-case t and z and a space separator are accepted, fraction digits past nine are
// dropped, a seconds field of 60 rolls into the next minute, and an instant before the epoch keeps
// a non-negative nanosecond part with the seconds rounded down, as -1 s plus 250 ms.
TEST(ParseRfc3339, ReadsEveryOffsetAsUtc) {
  struct Case {
    const char* text;
    UtcInstant expected;
  };
  const Case cases[] = {
      {"2024-05-01T10:00:00Z", {kMayFirst10h, 0}},
      {"2024-05-01T10:00:00+00:00", {kMayFirst10h, 0}},
      {"2024-05-01T12:00:00+02:00", {kMayFirst10h, 0}},
      {"2024-05-01T04:30:00-05:30", {kMayFirst10h, 0}},
      {"2024-05-01t10:00:00z", {kMayFirst10h, 0}},
      {"2024-05-01 10:00:00Z", {kMayFirst10h, 0}},
      {"2024-05-01T10:00:00.5Z", {kMayFirst10h, 500'000'000}},
      {"2024-05-01T10:00:00.123456789Z", {kMayFirst10h, 123'456'789}},
      {"2024-05-01T10:00:00.1234567899Z", {kMayFirst10h, 123'456'789}},
      {"2024-05-02T00:30:00+14:30", {kMayFirst10h, 0}},
      {"1970-01-01T00:00:00Z", {0, 0}},
      {"1969-12-31T23:59:59.25Z", {-1, 250'000'000}},
      {"2016-12-31T23:59:60Z", {1483228800, 0}},
      {"2024-02-29T00:00:00Z", {1709164800, 0}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

// Refused: a missing time, seconds or offset, an offset without a colon, an empty fraction,
// trailing space, an unpadded month, a day missing from the calendar, out-of-range month, hour,
// minute or offset, and the HTTP form; each carries a non-empty message.
TEST(ParseRfc3339, RefusesMalformedTextsWithADescription) {
  const char* cases[] = {
      "",
      "2024-05-01",
      "2024-05-01T10:00",
      "2024-05-01T10:00:00",
      "2024-05-01T10:00:00+0200",
      "2024-05-01T10:00:00.Z",
      "2024-05-01T10:00:00Z ",
      "2024-5-01T10:00:00Z",
      "2023-02-29T10:00:00Z",
      "2024-13-01T10:00:00Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T10:60:00Z",
      "2024-05-01T10:00:00+24:00",
      "Wed, 01 May 2024 10:00:00 GMT",
  };
  for (const char* text : cases) {
    auto parsed = parse_rfc3339(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_FALSE(parsed.error().empty()) << text;
  }
  EXPECT_EQ(parse_rfc3339("2024-05-01").error(),
            "premature end of input: expected a time after the date");
  EXPECT_EQ(parse_rfc3339("2024-05-01T10:00:00Z x").error(), "trailing input at position 21");
}

// The fraction is written in groups of three digits, as few as hold it: 500 ms gives .500,
// 123456000 ns gives .123456 and 1 ns needs all nine; a whole second has none.
TEST(FormatRfc3339, ShowsTheFewestFractionDigitsAndTheZeroOffset) {
  struct Case {
    UtcInstant instant;
    const char* expected;
  };
  const Case cases[] = {
      {{kMayFirst10h, 0}, "2024-05-01T10:00:00+00:00"},
      {{kMayFirst10h, 500'000'000}, "2024-05-01T10:00:00.500+00:00"},
      {{kMayFirst10h, 1'000'000}, "2024-05-01T10:00:00.001+00:00"},
      {{kMayFirst10h, 123'456'000}, "2024-05-01T10:00:00.123456+00:00"},
      {{kMayFirst10h, 1'000}, "2024-05-01T10:00:00.000001+00:00"},
      {{kMayFirst10h, 123'456'789}, "2024-05-01T10:00:00.123456789+00:00"},
      {{kMayFirst10h, 1}, "2024-05-01T10:00:00.000000001+00:00"},
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{-1, 250'000'000}, "1969-12-31T23:59:59.250+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_rfc3339(c.instant), c.expected);
    auto back = parse_rfc3339(c.expected);
    ASSERT_TRUE(back.has_value()) << c.expected;
    EXPECT_EQ(*back, c.instant) << c.expected;
  }
}

TEST(ParseHttpDate, ReadsTheImfFixdateForm) {
  struct Case {
    const char* text;
    int64_t seconds;
  };
  // Surrounding white space is trimmed, weekday and month names ignore case, and a one-digit day
  // is accepted.
  const Case cases[] = {
      {"Wed, 01 May 2024 10:00:00 GMT", kMayFirst10h},
      {"  Wed, 01 May 2024 10:00:00 GMT \t", kMayFirst10h},
      {"wed, 01 may 2024 10:00:00 GMT", kMayFirst10h},
      {"Wed, 1 May 2024 10:00:00 GMT", kMayFirst10h},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
  };
  for (const Case& c : cases) {
    auto parsed = parse_http_date(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, (UtcInstant{c.seconds, 0})) << c.text;
  }
}

TEST(ParseHttpDate, RefusesOtherForms) {
  // Refused: a numeric zone, trailing text, a missing GMT, a weekday that does not match the date,
  // the older dash and asctime layouts, an unknown month name, and an out-of-range day or hour.
  const char* cases[] = {
      "",
      "Wed, 01 May 2024 10:00:00 +0000",
      "Wed, 01 May 2024 10:00:00 GMT x",
      "Wed, 01 May 2024 10:00:00",
      "Thu, 01 May 2024 10:00:00 GMT",
      "Wednesday, 01-May-24 10:00:00 GMT",
      "Wed May  1 10:00:00 2024",
      "Wed, 01 Mai 2024 10:00:00 GMT",
      "Wed, 32 May 2024 10:00:00 GMT",
      "Wed, 01 May 2024 25:00:00 GMT",
      "2024-05-01T10:00:00Z",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_http_date(text).has_value()) << text;
}

TEST(MillisecondsBetween, TruncatesTowardZero) {
  // 1 s plus 999999 ns is 1000.999 ms, cut to 1000; reversed it is -1000, not -1001. From 10.9 s
  // to 11 s is 100 ms.
  EXPECT_EQ(milliseconds_between({10, 0}, {11, 999'999}), 1000);
  EXPECT_EQ(milliseconds_between({11, 999'999}, {10, 0}), -1000);
  EXPECT_EQ(milliseconds_between({10, 900'000'000}, {11, 0}), 100);
  EXPECT_EQ(milliseconds_between({10, 0}, {10, 0}), 0);
  // File times may lie anywhere in the 64-bit range of seconds.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // The true difference overflows int64, so the result clamps to the maximum, and to the minimum
  // when reversed.
  EXPECT_EQ(milliseconds_between({kMin, 0}, {1'700'000'000, 0}), kMax);
  EXPECT_EQ(milliseconds_between({1'700'000'000, 0}, {kMin, 0}), kMin);
  // Near the top of the range a small difference is still exact.
  EXPECT_EQ(milliseconds_between({kMax, 0}, {kMax - 1, 0}), -1000);
}

}  // namespace
}  // namespace workdir
