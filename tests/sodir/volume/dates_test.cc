#include "sodir/volume/dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sodir::volume {
namespace {

TEST(VolumeDatesTest, NormalizesDateCells) {
  struct Case {
    std::string cell;
    std::optional<std::string> date;
  } cases[] = {
      {"2021-03-04", "2021-03-04"},
      {"1614816000000", "2021-03-04"},  // epoch milliseconds of 2021-03-04 00:00 UTC
      {"1614902399999", "2021-03-04"},  // its last millisecond
      {"20210304", "2021-03-04"},       // eight digits: year, month, day
      {"+20210304", "2021-03-04"},
      {"10000101", "1000-01-01"},
      {"20210230", std::nullopt},  // no such day
      {"2021-02-30", std::nullopt},
      {"2021-03-04T00:00:00", std::nullopt},
      {"99999999999999999", std::nullopt},  // milliseconds beyond the calendar
      {"0", "1970-01-01"},                  // other integers are milliseconds
      {"-0", "1970-01-01"},
      {"-1", "1969-12-31"},
      {"9999999", "1970-01-01"},
      {"100000000", "1970-01-02"},
      {"-20210304", "1969-12-31"},
      {"253402300800000", "+10000-01-01"},
      {"+10000-01-01", "+10000-01-01"},
      {"-8334632851200000", "-262144-01-01"},  // the first day the calendar has
      {"-8334632851200001", std::nullopt},
      {"8210298412799999", "+262143-12-31"},  // and its last millisecond
      {"8210298412800000", std::nullopt},
      {"-262144-01-01", "-262144-01-01"},
      {"-262145-12-31", std::nullopt},
      {"+262144-01-01", std::nullopt},
      {"-0001-12-31", "-0001-12-31"},
      {"0000-02-29", "0000-02-29"},
      {"2020-02-29", "2020-02-29"},
      {"2100-02-29", std::nullopt},
      {"+09999-01-01", std::nullopt},  // not as the calendar writes it
      {"-0000-01-01", std::nullopt},
      {"2021-00-10", std::nullopt},
      {"-9223372036854775808", std::nullopt},
      {"9223372036854775808", std::nullopt},  // beyond 64 bits: no integer, no date
      {"", std::nullopt},
      {"   ", std::nullopt},
      {" 2021-03-04", std::nullopt},  // cells are not trimmed
      {"2021-3-4", std::nullopt},
      {"+", std::nullopt},
      {"1e3", std::nullopt},
      {"1614816000000.0", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_date_cell(c.cell), c.date) << c.cell;
}

}  // namespace
}  // namespace sodir::volume
