#include "sec/extract/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "util/decimal.h"
#include "util/float_text.h"

namespace sec::extract {

namespace {

// "NaN", "inf" or "-inf": std::to_chars would write "nan" and "-nan".
std::string non_finite_text(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

// The shortest decimal digits that read back to `value` (finite), written
// positionally: whole values are padded with zeros, small ones get leading
// zeros after the point.
std::string shortest_padded_text(double value) {
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  std::string text;
  if (scientific.front() == '-') {
    text += '-';
    scientific.remove_prefix(1);
  }
  size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  long before_point = static_cast<long>(exponent) + 1;
  if (before_point <= 0) {
    text += "0.";
    text.append(static_cast<size_t>(-before_point), '0');
    text += digits;
  } else if (static_cast<size_t>(before_point) >= digits.size()) {
    text += digits;
    text.append(static_cast<size_t>(before_point) - digits.size(), '0');
  } else {
    text.append(digits, 0, static_cast<size_t>(before_point));
    text += '.';
    text.append(digits, static_cast<size_t>(before_point));
  }
  return text;
}

}  // namespace

// The shortest plain text of a whole value is its exact digits: every text
// with fewer digits before the point reads back to another value.
std::string number_text(std::optional<double> value) {
  if (!value || *value == 0) return {};
  return shortest_text(*value);
}

std::string shortest_text(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  return util::format_shortest_plain(value);
}

std::string fact_value_text(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
    return std::to_string(static_cast<int64_t>(value));
  }
  return shortest_padded_text(value);
}

std::optional<std::string> exact_product(std::string_view a, std::string_view b) {
  if (a.size() > kMaxExactProductDigits || b.size() > kMaxExactProductDigits) return std::nullopt;
  std::optional<util::ExactDecimal> left = util::parse_exact_decimal(a);
  std::optional<util::ExactDecimal> right = util::parse_exact_decimal(b);
  if (!left || !right) return std::nullopt;
  return util::exact_product_text(*left, *right);
}

}  // namespace sec::extract
