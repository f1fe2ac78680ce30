/*
 * Converts between civil dates of the proleptic Gregorian calendar, day counts from 1970-01-01,
 * epoch milliseconds and text. days_from_civil and civil_day_from_days shift the year to begin in
 * March so the leap day falls last, then count in 400-year eras of 146097 days, using floor
 * division for years before zero. Date's factory functions check values against the kMinYear to
 * kMaxYear range before building one. format_civil_day and parse_civil_day write and read
 * four-digit years, with a sign for larger or negative ones.
 */
#include "util/date.h"

#include <fmt/format.h>

namespace util {

namespace {

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool is_leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t days_in_month(int64_t year, int64_t month) {
  static constexpr int8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12; every caller checks this first.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Floor division for a positive divisor.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0); }

// Days from 1970-01-01 to a valid civil date (the era-based algorithm of
// H. Hinnant, exact for every year of the range).
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  // January and February count as months 11 and 12 of the year before.
  year -= month <= 2;
  int64_t era = floor_div(year, 400);
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the count of 1970-01-01 from the era origin 0000-03-01: that date has year 1969, era
  // 4, year_of_era 369 and day_of_year 306, and comes out as 0.
  return era * 146097 + day_of_era - 719468;
}

constexpr int64_t kMinDays = -96465292;  // kMinYear-01-01
constexpr int64_t kMaxDays = 95026236;   // kMaxYear-12-31

int parse_two_digits(std::string_view s) {
  // Reads exactly two bytes; -1 when either is not a digit.
  bool digits = s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
  return digits ? (s[0] - '0') * 10 + (s[1] - '0') : -1;
}

// The value of `text` when it is ASCII digits only (at most 18), or none.
std::optional<int64_t> parse_digits(std::string_view text) {
  // Eighteen digits always fit in int64_t, so the loop cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The year of a day's year text as format_civil_day writes it, at most six
// digits; none for any other text.
std::optional<int64_t> parse_year(std::string_view text) {
  // Four digits without a sign cover years 0 to 9999.
  if (text.size() == 4) return parse_digits(text);
  if (text.size() < 5 || text.size() > 7 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  std::string_view digits = text.substr(1);
  // Beyond four digits a leading zero is refused, so each year has one text.
  if (digits.size() > 4 && digits[0] == '0') return std::nullopt;
  std::optional<int64_t> year = parse_digits(digits);
  if (!year) return std::nullopt;
  // A plus sign only marks years above 9999, and a minus sign never marks zero, matching what
  // format_civil_day writes.
  if (text[0] == '+') return *year > 9999 ? year : std::nullopt;
  if (*year == 0) return std::nullopt;
  return -*year;
}

// Writes the last `width` decimal digits of `value` (not negative) to the
// `width` bytes before `end`.
void put_digits(char* end, int32_t value, int width) {
  // Fills right to left, so month 7 with width 2 becomes "07".
  for (; width > 0; --width) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

// Floor division puts instants before the epoch on the earlier day: -1 ms is day -1.
int64_t epoch_millis_to_days(int64_t millis) { return floor_div(millis, 86'400'000); }

CivilDay civil_day_from_days(int64_t days) {
  // Moves the origin to 0000-03-01 so that eras line up with the March-based years.
  days += 719468;
  int64_t era = floor_div(days, 146097);
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
  int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  // Shifted months 0 to 9 are March to December, 10 and 11 are January and February.
  int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // January and February belong to the next civil year.
  int64_t year = year_of_era + era * 400 + (month <= 2);
  return {year, static_cast<int32_t>(month), static_cast<int32_t>(day)};
}

std::string format_civil_day(const CivilDay& day) {
  // Years above 9999 get a plus sign and all their digits.
  if (day.year > 9999) return fmt::format("+{}-{:02}-{:02}", day.year, day.month, day.day);
  // Negative years are padded to at least four digits after the minus sign.
  if (day.year < 0) return fmt::format("-{:04}-{:02}-{:02}", -day.year, day.month, day.day);
  std::string text = "0000-00-00";
  // Years 0 to 9999 are written into a fixed template.
  put_digits(text.data() + 4, static_cast<int32_t>(day.year), 4);
  put_digits(text.data() + 7, day.month, 2);
  put_digits(text.data() + 10, day.day, 2);
  return text;
}

std::optional<CivilDay> parse_civil_day(std::string_view text) {
  // Fields are found from the end because the year's width varies: "+10000-01-01" leaves "+10000"
  // as the year text.
  if (text.size() < 10 || text[text.size() - 6] != '-' || text[text.size() - 3] != '-') {
    return std::nullopt;
  }
  std::optional<int64_t> year = parse_year(text.substr(0, text.size() - 6));
  int month = parse_two_digits(text.substr(text.size() - 5, 2));
  int day = parse_two_digits(text.substr(text.size() - 2, 2));
  // The parsed year feeds days_in_month for February 29; no kMinYear or kMaxYear bound applies
  // here.
  if (!year || month < 1 || month > 12 || day < 1 || day > days_in_month(*year, month)) {
    return std::nullopt;
  }
  return CivilDay{*year, month, day};
}

std::optional<Date> Date::from_ymd(int64_t year, int64_t month, int64_t day) {
  // Range checks come before the narrowing to int32_t.
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month)) {
    return std::nullopt;
  }
  return Date(static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day));
}

std::optional<Date> Date::from_days(int64_t days) {
  // Within these bounds the computed year always fits int32_t.
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  CivilDay civil = civil_day_from_days(days);
  return Date(static_cast<int32_t>(civil.year), civil.month, civil.day);
}

std::optional<Date> Date::from_epoch_millis(int64_t millis) {
  return from_days(epoch_millis_to_days(millis));
}

std::optional<Date> Date::parse_iso(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int high = parse_two_digits(text.substr(0, 2));
  int low = parse_two_digits(text.substr(2, 2));
  int month = parse_two_digits(text.substr(5, 2));
  int day = parse_two_digits(text.substr(8, 2));
  if (high < 0 || low < 0 || month < 0 || day < 0) return std::nullopt;
  // Only four-digit years are read, from two halves: "1970-01-01" gives 19 and 70, so year 1970.
  return from_ymd(high * 100 + low, month, day);
}

int64_t Date::days_since_epoch() const { return days_from_civil(year_, month_, day_); }

std::optional<Date> Date::plus_days(int64_t n) const {
  int64_t days = days_since_epoch();
  // n is compared with the distances to the bounds, so days + n is only computed when it cannot
  // overflow.
  if (n > kMaxDays - days || n < kMinDays - days) return std::nullopt;
  return from_days(days + n);
}

std::string Date::to_string() const { return format_civil_day({year_, month_, day_}); }

}  // namespace util
