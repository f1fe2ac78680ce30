#include "sodir/volume_dates.h"

#include <cstdint>

#include "sodir/epoch_date.h"
#include "sodir/temporal.h"
#include "util/date.h"
#include "util/decimal.h"

namespace sodir::volume {
namespace {

// The value of a whole signed decimal integer: an optional "+" or "-", then
// digits only, within the signed 64-bit range.
std::optional<int64_t> parse_whole_integer(std::string_view cell) {
  bool negative = false;
  if (!cell.empty() && (cell[0] == '+' || cell[0] == '-')) {
    negative = cell[0] == '-';
    cell.remove_prefix(1);
  }
  if (cell.empty() || cell[0] < '0' || cell[0] > '9') return std::nullopt;
  std::optional<uint64_t> magnitude = util::parse_unsigned_decimal(cell);
  if (!magnitude) return std::nullopt;
  constexpr uint64_t kMaxPositive = INT64_MAX;
  if (*magnitude > kMaxPositive + (negative ? 1 : 0)) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - *magnitude) : static_cast<int64_t>(*magnitude);
}

// Reads `digits` ASCII digits of `text` at `pos`, or none.
std::optional<int64_t> read_digits(std::string_view text, size_t pos, size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  int64_t value = 0;
  for (size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is_leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t days_in_month(int64_t year, int64_t month) {
  static constexpr int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// The year of a date's year text as epoch_millis_to_date writes it: four
// digits for the years 0 to 9999, "+" and the digits above, "-" and at least
// four digits before year 0; none for any other text.
std::optional<int64_t> read_year(std::string_view text) {
  constexpr int64_t kFirstYear = -262144;
  constexpr int64_t kLastYear = 262143;
  if (text.size() == 4) return read_digits(text, 0, 4);
  if (text.size() < 5 || text.size() > 7 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  std::string_view digits = text.substr(1);
  if (digits.size() > 4 && digits[0] == '0') return std::nullopt;
  std::optional<int64_t> year = read_digits(digits, 0, digits.size());
  if (!year) return std::nullopt;
  if (text[0] == '+') {
    if (*year <= 9999 || *year > kLastYear) return std::nullopt;
    return year;
  }
  if (*year == 0 || -*year < kFirstYear) return std::nullopt;
  return -*year;
}

// Whether the whole of `text` is a date written with "%Y-%m-%d" in the form
// epoch_millis_to_date gives, with a day that exists.
bool is_calendar_date(std::string_view text) {
  if (text.size() < 10 || text[text.size() - 6] != '-' || text[text.size() - 3] != '-') {
    return false;
  }
  std::optional<int64_t> year = read_year(text.substr(0, text.size() - 6));
  std::optional<int64_t> month = read_digits(text, text.size() - 5, 2);
  std::optional<int64_t> day = read_digits(text, text.size() - 2, 2);
  return year && month && day && *month >= 1 && *month <= 12 && *day >= 1 &&
         *day <= days_in_month(*year, *month);
}

}  // namespace

std::optional<std::string> normalize_date_cell(std::string_view cell) {
  if (std::optional<int64_t> integer = parse_whole_integer(cell)) {
    if (*integer >= 10'000'000 && *integer <= 99'999'999) {
      // Year, month and day digits, read as the Sodir date cells are.
      std::optional<util::Date> date = temporal::parse_date_cell(cell);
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
