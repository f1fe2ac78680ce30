#include "util/decimal.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace util {

std::optional<uint64_t> parse_unsigned_decimal(std::string_view text) {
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
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  bool has_digit = std::ranges::any_of(text, is_digit);
  bool only_digits_and_point =
      std::ranges::all_of(text, [&](char c) { return is_digit(c) || c == '.'; });
  if (!has_digit || !only_digits_and_point || std::ranges::count(text, '.') > 1) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace util
