/*
 * Parses decimal text into integers, doubles or an exact digit string with a scale, and multiplies
 * two exact decimals as text without rounding. The integer and double readers leave the conversion
 * to std::from_chars and accept a result only when it used the whole text. parse_exact_decimal
 * produces the input of exact_product_text, which works digit by digit, so its operands are not
 * bounded by any integer width.
 */
#include "util/decimal.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "text/char_class.h"

namespace util {

namespace {

// ASCII digits with at most one "." among them and at least one digit.
bool is_plain_decimal(std::string_view s) {
  bool only_digits_and_point =
      std::ranges::all_of(s, [](char c) { return text::is_ascii_digit(c) || c == '.'; });
  return only_digits_and_point && std::ranges::any_of(s, text::is_ascii_digit) &&
         std::ranges::count(s, '.') <= 1;
}

}  // namespace

std::optional<uint64_t> parse_unsigned_decimal(std::string_view text) {
  // A leading "+" is stripped here because from_chars takes none; a second "+" or a "-" then fails
  // inside from_chars, which reads no sign for an unsigned type.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> parse_signed_decimal(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // from_chars takes a "-" of its own, but not after a "+".
  if (digits.empty() || (digits.size() < text.size() && digits.starts_with('-'))) {
    return std::nullopt;
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (!is_plain_decimal(text)) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<ExactDecimal> parse_exact_decimal(std::string_view text) {
  if (!is_plain_decimal(text)) return std::nullopt;
  ExactDecimal decimal;
  size_t point = text.find('.');
  // The scale counts the characters after the point: "0.050" gives scale 3 and digits "50", that
  // is 50 / 10^3.
  if (point != std::string_view::npos) decimal.scale = text.size() - point - 1;
  for (char c : text) {
    // Zeros before the first nonzero digit, on either side of the point, carry no value and are
    // dropped, so an all-zero text leaves digits empty.
    if (c == '.' || (c == '0' && decimal.digits.empty())) continue;
    decimal.digits += c;
  }
  return decimal;
}

std::string exact_product_text(const ExactDecimal& a, const ExactDecimal& b) {
  // Long multiplication: place i + j + 1 collects the digit products of
  // a[i] and b[j]; the carries then run from the last place to the first.
  std::vector<uint64_t> places(a.digits.size() + b.digits.size(), 0);
  for (size_t i = 0; i < a.digits.size(); ++i) {
    uint64_t left = static_cast<uint64_t>(a.digits[i] - '0');
    for (size_t j = 0; j < b.digits.size(); ++j) {
      places[i + j + 1] += left * static_cast<uint64_t>(b.digits[j] - '0');
    }
  }
  std::string digits(places.size(), '0');
  uint64_t carry = 0;
  for (size_t k = places.size(); k-- > 0;) {
    uint64_t sum = places[k] + carry;
    digits[k] = static_cast<char>('0' + sum % 10);
    carry = sum / 10;
  }
  size_t scale = a.scale + b.scale;
  while (scale > 0 && !digits.empty() && digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  size_t first = digits.find_first_not_of('0');
  // All places zero, an empty operand included, means the product is zero.
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  if (scale == 0) return digits;
  // Fewer digits than the scale need zeros after the point: 0.05 times 0.5 gives digits "25" at
  // scale 3, hence "0.025".
  if (digits.size() <= scale) return "0." + std::string(scale - digits.size(), '0') + digits;
  digits.insert(digits.size() - scale, 1, '.');
  return digits;
}

}  // namespace util
