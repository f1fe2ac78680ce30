#ifndef PLOXEN_SODIR_EPOCH_DATE_H_
#define PLOXEN_SODIR_EPOCH_DATE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace sodir {

// The years epoch_millis_to_date writes.
inline constexpr int64_t kFirstEpochDateYear = -262144;
inline constexpr int64_t kLastEpochDateYear = 262143;

// The UTC calendar date of `millis` milliseconds after 1970-01-01T00:00:00Z as
// "%Y-%m-%d" (-1 gives "1969-12-31": milliseconds and days are divided
// rounding toward minus infinity). Years above 9999 are written "+" and their
// digits, years before 0 "-" and at least four digits. None outside the
// proleptic Gregorian years kFirstEpochDateYear to kLastEpochDateYear.
std::optional<std::string> epoch_millis_to_date(int64_t millis);

}  // namespace sodir

#endif  // PLOXEN_SODIR_EPOCH_DATE_H_
