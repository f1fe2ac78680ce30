/*
 * Checks parse_date_cell against a table of raw cell texts, each paired with the printed date or
 * "none". The accepted forms are an ISO date optionally followed by more text, an eight-digit
 * YYYYMMDD number, and a millisecond count from 1970-01-01. Surrounding ASCII and Unicode space is
 * trimmed first.
 */
#include "sodir/date_cell.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace sodir {
namespace {

// Renders the result as text, so a failed parse compares as "none".
std::string date_text(std::string_view cell) {
  std::optional<util::Date> date = parse_date_cell(cell);
  return date ? date->to_string() : "none";
}

TEST(ParseDateCellTest, ReadsIsoDatesNumbersAndMilliseconds) {
  // Impossible calendar days are rejected, not rolled over. Millisecond values may be fractional
  // or written with an exponent, and must land between 0001-01-01 and 9999-12-31, while the ISO
  // form also takes year 0000. A number past the 64-bit range saturates and then falls outside
  // that span.
  struct Case {
    std::string_view cell;
    std::string_view date;
  } cases[] = {
      {"2021-06-01", "2021-06-01"},
      {"  2021-06-01T12:30:00Z \t", "2021-06-01"},
      {"\u00a02021-06-01\u3000", "2021-06-01"},
      {"2021-02-30", "none"},
      {"2021-02-30T00:00:00", "none"},
      {"20210601", "2021-06-01"},
      {"+20210601", "2021-06-01"},
      {"20210601.9", "2021-06-01"},
      {"20210230", "none"},
      {"1622505600000", "2021-06-01"},
      {"1622505600000.0", "2021-06-01"},
      {"-1622505600000", "1918-08-03"},
      {"1e8", "1970-01-02"},
      {"100000000", "1970-01-02"},
      {"-100000000", "1969-12-30"},
      {"-86400000", "none"},
      {"99999999", "none"},
      {"9999999", "none"},
      {"10000101", "1000-01-01"},
      {"-20210601", "none"},
      {"0", "none"},
      {"253402300799999", "9999-12-31"},
      {"253402300800000", "none"},  // 10000-01-01
      {"-62135596800001", "none"},  // 0000-12-31
      {"-62135596800000", "0001-01-01"},
      {"9223372036854775807", "none"},
      {"99999999999999999999", "none"},  // saturates, then out of range
      {"NULL", "none"},
      {"letters", "none"},
      {"", "none"},
      {"   ", "none"},
      {"2021-06-1", "none"},  // nine bytes with a hyphen fifth: a number, which it is not
      {"9999-12-31", "9999-12-31"},
      {"0000-01-01", "0000-01-01"},
      {"2021-06-ø", "none"},  // the tenth byte falls inside "ø"
      {"2021-06-01ø", "2021-06-01"},
      {"2021-06-0ø", "none"},
      {"inf", "none"},
      {"nan", "none"},
      {"+-20210601", "none"},
      {"1.6225056e12", "2021-06-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(date_text(c.cell), c.date) << c.cell;
}

}  // namespace
}  // namespace sodir
