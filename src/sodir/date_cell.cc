/*
 * Turns the service's epoch milliseconds into date text and reads the date cells of cached tables.
 * parse_date_cell trims the cell and takes an ISO prefix when the fifth byte is a dash. Otherwise
 * it reads an integer or a truncated float and hands it to date_of_number, which chooses between
 * YYYYMMDD digits and epoch milliseconds by magnitude.
 */
#include "sodir/date_cell.h"

#include <cmath>
#include <limits>

#include "text/white_space.h"
#include "util/decimal.h"
#include "util/float_text.h"

namespace sodir {
namespace {

// Tests for a UTF-8 byte of the form 10xxxxxx; at byte 10 it would mean the 10-byte cut splits a
// multi-byte character.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A finite decimal float truncated toward zero, held to the int64_t range.
std::optional<int64_t> read_truncated_float(std::string_view text) {
  std::optional<double> value = util::parse_float(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // 2^63 is exact as a double; values at or beyond it are clamped because casting them would be
  // undefined.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (*value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (*value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(*value);
}

std::optional<util::Date> within_years_1_to_9999(std::optional<util::Date> date) {
  if (!date || date->year() < 1 || date->year() > 9999) return std::nullopt;
  return date;
}

std::optional<util::Date> date_of_number(int64_t value) {
  constexpr int64_t kMillisFrom = 100'000'000;
  // For example, 20230115 gives 20230115/10000 = 2023, /100 % 100 = 1 and % 100 = 15.
  if (value >= 10'000'000 && value < kMillisFrom) {
    return within_years_1_to_9999(
        util::Date::from_ymd(value / 10000, value / 100 % 100, value % 100));
  }
  // Any other magnitude under 100,000,000 is not a date; negative eight-digit values also end up
  // here.
  if (value > -kMillisFrom && value < kMillisFrom) return std::nullopt;
  return within_years_1_to_9999(util::Date::from_epoch_millis(value));
}

}  // namespace

std::optional<std::string> epoch_millis_to_date(int64_t millis) {
  // Milliseconds are floored to days and then to a civil date, and the year range is checked
  // before formatting.
  util::CivilDay day = util::civil_day_from_days(util::epoch_millis_to_days(millis));
  if (day.year < kFirstEpochDateYear || day.year > kLastEpochDateYear) return std::nullopt;
  return util::format_civil_day(day);
}

std::optional<util::Date> parse_date_cell(std::string_view cell) {
  std::string_view text = text::trim(cell);
  if (text.size() >= 10 && text[4] == '-') {
    if (text.size() > 10 && is_continuation_byte(text[10])) return std::nullopt;
    return util::Date::parse_iso(text.substr(0, 10));
  }
  std::optional<int64_t> value = util::parse_signed_decimal(text);
  // A text such as "1.6e12" fails the integer read and is taken as a float truncated to
  // 1600000000000.
  if (!value) value = read_truncated_float(text);
  if (!value) return std::nullopt;
  return date_of_number(*value);
}

}  // namespace sodir
