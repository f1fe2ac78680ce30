/*
 * Converts milliseconds to a day count, then to a civil day, and formats that day only when its
 * year is in range.
 */
#include "sodir/epoch_date.h"

#include "util/date.h"

namespace sodir {

std::optional<std::string> epoch_millis_to_date(int64_t millis) {
  util::CivilDay day = util::civil_day_from_days(util::epoch_millis_to_days(millis));
  if (day.year < kFirstEpochDateYear || day.year > kLastEpochDateYear) return std::nullopt;
  return util::format_civil_day(day);
}

}  // namespace sodir
