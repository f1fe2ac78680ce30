/*
 * Wraps the shared date-cell parser with the 1960 floor and the output format, so builders read
 * dates, drop those before 1960-01-01 and write an absent date as the empty cell.
 */
#include "sodir/derived/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sodir/date_cell.h"
#include "sodir/derived/cells.h"

namespace sodir::derived {

util::Date floor_date() {
  static const util::Date kFloor = *util::Date::from_ymd(1960, 1, 1);
  return kFloor;
}

std::optional<util::Date> read_date(std::string_view cell) {
  return parse_date_cell(cell);
}

std::optional<util::Date> from_1960(std::optional<util::Date> date) {
  if (date && *date < floor_date()) return std::nullopt;
  return date;
}

std::optional<util::Date> read_date_from_1960(std::string_view cell) {
  return from_1960(read_date(cell));
}

std::string format_date(const std::optional<util::Date>& date) {
  return date ? date->to_string() : std::string();
}

std::optional<util::Date> january_first_from_1960(std::string_view cell) {
  std::optional<double> number = read_number(cell);
  if (!number) return std::nullopt;
  // Clamping to the int32 range before from_ymd: "1987.9" gives 1987 and so 1987-01-01, "1955"
  // passes here and is then dropped by the floor, and 1e12 is clamped to 2147483647, which yields
  // none if that year lies outside the calendar.
  int64_t year =
      std::clamp<int64_t>(truncate_to_int64(*number), std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max());
  return from_1960(util::Date::from_ymd(year, 1, 1));
}

}  // namespace sodir::derived
