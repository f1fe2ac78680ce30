/*
 * Checks the cell helpers the derived builders share: Column finding a header and returning raw or
 * trimmed cells, read_number and truncate_to_int64 turning text into numbers, and the date readers
 * together with format_date. Each test feeds literal inputs and compares them with exact outputs,
 * including the empty results that stand for unusable input.
 */
#include "sodir/derived/cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sodir/derived/dates.h"

namespace sodir::derived {
namespace {

// Header lookup is exact and case sensitive, and the first match wins: "id" binds to index 0 and
// the duplicate at index 2 is never used, while "Id" matches neither "id" nor "Id " with its
// trailing space.
TEST(ColumnTest, FindsTheFirstExactHeaderAndTrimsUnicodeWhiteSpace) {
  std::vector<std::string> headers = {"id", "name", "id", "Id "};
  Column id(headers, "id");
  Column missing(headers, "Id");
  EXPECT_TRUE(id.present());
  EXPECT_FALSE(missing.present());
  std::vector<std::string> row = {"\u00a0 123\u3000", "x", "other"};
  EXPECT_EQ(id.cell(row), "\u00a0 123\u3000");
  EXPECT_EQ(id.trimmed(row), "123");
  EXPECT_EQ(missing.trimmed(row), "");
  // A row shorter than the column's index and a default-constructed Column both give an empty cell
  // rather than failing.
  std::vector<std::string_view> short_row;
  EXPECT_EQ(id.trimmed(short_row), "");
  EXPECT_EQ(Column().cell(row), "");
}

TEST(NumberTest, ReadsTrimmedDecimalsAndTruncatesSaturating) {
  EXPECT_EQ(read_number(" 2.9 "), 2.9);
  EXPECT_EQ(read_number("1e30"), 1e30);
  EXPECT_TRUE(std::isnan(*read_number("NaN")));
  EXPECT_EQ(read_number("-Infinity"), -std::numeric_limits<double>::infinity());
  // Empty text, a comma decimal, hex and a dangling exponent are all rejected, so callers get no
  // value instead of a partial parse.
  for (const char* text : {"", " ", "a", "1,5", "0x10", "1e"}) {
    EXPECT_FALSE(read_number(text)) << text;
  }
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Truncation goes toward zero and saturates: NaN becomes 0, values outside the int64 range
  // (including infinity and 2^63 itself) clamp to the limits, and the largest double below 2^63 is
  // kept exactly.
  struct Case {
    double value;
    int64_t truncated;
  } cases[] = {{2.9, 2},
               {-2.9, -2},
               {std::nan(""), 0},
               {1e30, kMax},
               {-1e30, kMin},
               {9223372036854775808.0, kMax},
               {-9223372036854775808.0, kMin},
               {9223372036854774784.0, 9223372036854774784},
               {std::numeric_limits<double>::infinity(), kMax}};
  for (const Case& c : cases) EXPECT_EQ(truncate_to_int64(c.value), c.truncated) << c.value;
}

// read_date_from_1960 drops dates before 1960 while read_date keeps them; an absent date formats
// as an empty string.
TEST(DateRulesTest, FloorFormatAndYears) {
  EXPECT_EQ(format_date(read_date_from_1960("1959-12-31")), "");
  EXPECT_EQ(format_date(read_date("1959-12-31")), "1959-12-31");
  EXPECT_EQ(format_date(read_date_from_1960("19600101")), "1960-01-01");
  EXPECT_EQ(format_date(read_date(" 1293753600000 ")), "2010-12-31");
  EXPECT_EQ(format_date(std::nullopt), "");
  struct Case {
    const char* cell;
    const char* january_first;
  } cases[] = {{"1974", "1974-01-01"},
               {"1974.7", "1974-01-01"},
               {" -1974.7", ""},
               {"1959.99", ""},
               {"1960", "1960-01-01"},
               {"12000", "+12000-01-01"},
               {"262142", "+262142-01-01"},
               {"262143", ""},
               {"nan", ""},
               {"inf", ""},
               {"1e300", ""},
               {"", ""},
               {"year", ""}};
  // january_first_from_1960 keeps the whole part of the year (1974.7 gives 1974); years below
  // 1960, NaN, infinity, non-numbers and years past 262142 give nothing, and years wider than four
  // digits gain a leading plus.
  for (const Case& c : cases) {
    EXPECT_EQ(format_date(january_first_from_1960(c.cell)), c.january_first) << c.cell;
  }
}

}  // namespace
}  // namespace sodir::derived
