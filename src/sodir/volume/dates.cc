#include "sodir/volume/dates.h"

#include <cstdint>

#include "sodir/date_cell.h"
#include "util/date.h"
#include "util/decimal.h"

namespace sodir::volume {
namespace {

// Whether the whole of `text` is a date written with "%Y-%m-%d" in the form
// epoch_millis_to_date gives, with a day that exists.
bool is_calendar_date(std::string_view text) {
  std::optional<util::CivilDay> day = util::parse_civil_day(text);
  return day && day->year >= kFirstEpochDateYear && day->year <= kLastEpochDateYear;
}

}  // namespace

std::optional<std::string> normalize_date_cell(std::string_view cell) {
  if (std::optional<int64_t> integer = util::parse_signed_decimal(cell)) {
    if (*integer >= 10'000'000 && *integer <= 99'999'999) {
      // Year, month and day digits, read as the Sodir date cells are.
      std::optional<util::Date> date = parse_date_cell(cell);
      if (!date) return std::nullopt;
      return date->to_string();
    }
    if (std::optional<std::string> date = epoch_millis_to_date(*integer)) {
      if (is_calendar_date(*date)) return date;
      return std::nullopt;
    }
  }
  if (!is_calendar_date(cell)) return std::nullopt;
  return std::string(cell);
}

}  // namespace sodir::volume
