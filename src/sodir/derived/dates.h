#ifndef PLOXEN_SODIR_DERIVED_DATES_H_
#define PLOXEN_SODIR_DERIVED_DATES_H_

// The date rules the builders of derived tables share: cells read as Sodir
// date cells, the 1960 floor (before 1960-01-01 a date counts as absent, for
// the builders that apply it), dates written as "%Y-%m-%d" and an absent date
// as the empty cell.

#include <optional>
#include <string>
#include <string_view>

#include "util/date.h"

namespace sodir::derived {

// 1960-01-01, the first date the floor lets through.
util::Date floor_date();

// The date of `cell` (sodir::parse_date_cell: trimmed, an ISO date
// in its first ten bytes, eight digits YYYYMMDD, or epoch milliseconds).
std::optional<util::Date> read_date(std::string_view cell);

// `date` when it is on or after 1960-01-01, else none.
std::optional<util::Date> from_1960(std::optional<util::Date> date);

// read_date with the 1960 floor.
std::optional<util::Date> read_date_from_1960(std::string_view cell);

// "%Y-%m-%d" ("+YYYYY-MM-DD" above the year 9999), or "" for no date.
std::string format_date(const std::optional<util::Date>& date);

// 1 January of the year in `cell`, with the 1960 floor: the cell read as a
// number (read_number), truncated toward zero and limited to the signed 32-bit
// range (not-a-number gives 0). None when the cell is no number or the year
// lies outside the calendar.
std::optional<util::Date> january_first_from_1960(std::string_view cell);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_DATES_H_
