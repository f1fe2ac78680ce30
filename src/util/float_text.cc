/*
 * Reads floating-point text and writes doubles as shortest plain positional text. parse_float
 * strips the sign itself, checks the literal's shape with is_decimal_literal and only then calls
 * std::from_chars; when from_chars reports the value out of range, overflows chooses between
 * infinity and zero. parse_float_ignoring filters bytes and then defers to parse_float.
 */
#include "util/float_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "text/ascii_case.h"
#include "text/char_class.h"

namespace util {
namespace {

size_t skip_digits(std::string_view s, size_t pos) {
  while (pos < s.size() && text::is_ascii_digit(s[pos])) ++pos;
  return pos;
}

// Whether `s` (unsigned) follows digits [. digits] [e [sign] digits] with at
// least one mantissa digit.
bool is_decimal_literal(std::string_view s) {
  size_t pos = skip_digits(s, 0);
  // Digits before the point count toward the mantissa and those after it are added below, so "."
  // alone or ".e5" has none and fails.
  size_t mantissa_digits = pos;
  if (pos < s.size() && s[pos] == '.') {
    size_t after = skip_digits(s, pos + 1);
    mantissa_digits += after - pos - 1;
    pos = after;
  }
  if (mantissa_digits == 0) return false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    size_t after = skip_digits(s, pos);
    if (after == pos) return false;
    pos = after;
  }
  return pos == s.size();
}

// For a literal out of the double range: whether it is too large (rather than
// too small), judged by the position of its first significant digit.
bool overflows(std::string_view s) {
  size_t exponent_at = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view e = s.substr(exponent_at + 1);
    bool negative = e.starts_with('-');
    if (e.starts_with('-') || e.starts_with('+')) e.remove_prefix(1);
    for (char c : e) {
      // The clamp keeps a huge exponent from overflowing; a value this far out is settled by its
      // sign alone.
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  std::string_view integer = mantissa.substr(0, point);
  size_t first = integer.find_first_not_of('0');
  long long magnitude;
  if (first != std::string_view::npos) {
    magnitude = static_cast<long long>(integer.size() - first);
  } else {
    std::string_view fraction = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
    size_t nonzero = fraction.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return false;  // zero
    magnitude = -static_cast<long long>(nonzero);
  }
  // The sum places the first significant digit: "123.4e5" gives 3 + 5 = 8, too large;
  // "0.0012e-400" gives -2 - 400, too small.
  return magnitude + exponent > 0;
}

}  // namespace

std::optional<double> parse_float(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  double value;
  // Text starting with neither a digit nor a point is tried as a word; anything else, like the
  // "-5" left of "--5", fails the literal check.
  bool word = !s.empty() && !text::is_ascii_digit(s[0]) && s[0] != '.';
  std::string lower = word ? text::ascii_lowercase(s) : std::string();
  if (word && (lower == "inf" || lower == "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (word && lower == "nan") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    if (!is_decimal_literal(s)) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
      value = overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size()) {
      return std::nullopt;
    }
  }
  // Negating after parsing also gives -0.0 for "-0" and for a negative value too small to
  // represent.
  return negative ? -value : value;
}

std::optional<double> parse_float_ignoring(std::string_view s, std::string_view ignored) {
  if (s.find_first_of(ignored) == std::string_view::npos) return parse_float(s);
  std::string kept;
  for (char c : s) {
    if (ignored.find(c) == std::string_view::npos) kept.push_back(c);
  }
  return parse_float(kept);
}

std::string format_shortest_plain(double value) {
  std::string text;
  append_shortest_plain(value, text);
  return text;
}

void append_shortest_plain(double value, std::string& out) {
  // The longest plain text of a finite double: "-0.", 323 zeros, 17 digits.
  char buffer[400];
  // Fixed format with no precision gives the shortest digits that read back as `value`; on failure
  // nothing is appended.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec == std::errc()) out.append(buffer, end);
}

}  // namespace util
