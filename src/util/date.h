#ifndef PLOXEN_UTIL_DATE_H_
#define PLOXEN_UTIL_DATE_H_

// Calendar dates of the proleptic Gregorian calendar, years kMinYear to
// kMaxYear, with whole-day arithmetic; and the calendar's days by their
// fields for any year, for texts whose range differs from Date's.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// A day of the proleptic Gregorian calendar by its fields.
struct CivilDay {
  int64_t year;
  int32_t month;  // 1 to 12
  int32_t day;    // 1 to the month's length

  friend bool operator==(const CivilDay&, const CivilDay&) = default;
};

// The number of the UTC day that holds the instant `millis` milliseconds
// after 1970-01-01T00:00:00Z: days since 1970-01-01, divided rounding toward
// minus infinity (-1 is day -1, 1969-12-31).
int64_t epoch_millis_to_days(int64_t millis);

// The day `days` days after 1970-01-01 (before it when negative), for counts
// of magnitude below 2^62.
CivilDay civil_day_from_days(int64_t days);

// "%Y-%m-%d": a four-digit zero-padded year, "+" and the digits for years
// above 9999, "-" and at least four digits before year 0.
std::string format_civil_day(const CivilDay& day);

// Reads a day as format_civil_day writes it, years of at most six digits;
// none for any other text or a day that does not exist.
std::optional<CivilDay> parse_civil_day(std::string_view text);

class Date {
 public:
  static constexpr int32_t kMinYear = -262143;
  static constexpr int32_t kMaxYear = 262142;

  // The date of that year, month (1-12) and day, or none when there is no
  // such day or the year lies outside the range.
  static std::optional<Date> from_ymd(int64_t year, int64_t month, int64_t day);

  // The date `days` days after 1970-01-01 (before it when negative), or none
  // outside the range.
  static std::optional<Date> from_days(int64_t days);

  // The UTC calendar day of the instant `millis` milliseconds after
  // 1970-01-01T00:00:00Z (divided rounding toward minus infinity, so -1 is
  // 1969-12-31), or none outside the range.
  static std::optional<Date> from_epoch_millis(int64_t millis);

  // Reads exactly "YYYY-MM-DD" (four, two and two ASCII digits); none for any
  // other text or a day that does not exist.
  static std::optional<Date> parse_iso(std::string_view text);

  int32_t year() const { return year_; }
  int32_t month() const { return month_; }
  int32_t day() const { return day_; }

  // Days since 1970-01-01 (negative before it).
  int64_t days_since_epoch() const;

  // The date `n` days later (earlier when negative), or none outside the range.
  std::optional<Date> plus_days(int64_t n) const;

  // "%Y-%m-%d": a four-digit zero-padded year, "+" and five or six digits for
  // years above 9999, "-" and at least four digits before year 0.
  std::string to_string() const;

  friend auto operator<=>(const Date&, const Date&) = default;
  friend bool operator==(const Date&, const Date&) = default;

 private:
  Date(int32_t year, int32_t month, int32_t day) : year_(year), month_(month), day_(day) {}

  int32_t year_;
  int32_t month_;
  int32_t day_;
};

}  // namespace util

#endif  // PLOXEN_UTIL_DATE_H_
