#ifndef PLOXEN_SODIR_DATE_CELL_H_
#define PLOXEN_SODIR_DATE_CELL_H_

// Sodir date cells: the dates the layer download writes for the service's
// epoch milliseconds, and the one reading of a date cell that the passes over
// the cached tables share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/date.h"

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

// The date in a Sodir cell, after trimming Unicode white space:
//  - a text of 10 bytes or more whose fifth byte is '-': its first 10 bytes
//    as "YYYY-MM-DD" (a date-time gives its date), nothing else tried;
//  - else a number: an integer (optional sign, digits), or failing that a
//    finite decimal float truncated toward zero. 10,000,000 to 99,999,999 are
//    the digits YYYYMMDD; a magnitude of 100,000,000 or more is milliseconds
//    since 1970-01-01 UTC; both give years 1 to 9999 only.
// None for everything else, the empty cell included.
std::optional<util::Date> parse_date_cell(std::string_view cell);

}  // namespace sodir

#endif  // PLOXEN_SODIR_DATE_CELL_H_
