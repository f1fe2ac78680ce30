/*
 * Locates columns by header name and turns cell text into numbers, with a conversion to int64 that
 * saturates at the limits instead of overflowing.
 */
#include "sodir/derived/cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/float_text.h"

namespace sodir::derived {

Column::Column(std::span<const std::string> headers, std::string_view name) {
  auto it = std::ranges::find(headers, name);
  if (it != headers.end()) index_ = static_cast<size_t>(it - headers.begin());
}

std::optional<double> read_number(std::string_view cell) {
  return util::parse_float(text::trim(cell));
}

int64_t truncate_to_int64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; every double below it truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  // -2^63 is itself the minimum, so including it with <= loses nothing; for example -1e19 gives
  // INT64_MIN and 1e19 gives INT64_MAX.
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace sodir::derived
