#include "json/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace json {
namespace {

// The shortest digits that identify a finite, non-negative double and the
// place of the decimal point: the value is 0.DIGITS times 10^point.
struct Decimal {
  char digits[20];
  int length = 0;
  int point = 0;
};

Decimal ShortestDecimal(double value) {
  char text[32];
  // Scientific form, e.g. "1.2345e+17": one digit, the others after a point.
  char* end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific).ptr;
  *end = '\0';
  Decimal decimal;
  char* p = text;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') decimal.digits[decimal.length++] = *p;
  }
  decimal.point = std::atoi(p + 1) + 1;
  while (decimal.length > 1 && decimal.digits[decimal.length - 1] == '0') --decimal.length;
  return decimal;
}

}  // namespace

void append_double(double value, std::string& out) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::signbit(value)) out.push_back('-');
  value = std::fabs(value);
  if (std::isinf(value)) {
    out += "inf";
    return;
  }
  if (value == 0) {
    out += "0.0";
    return;
  }
  Decimal d = ShortestDecimal(value);
  std::string_view digits(d.digits, d.length);
  if (d.point > 16 || d.point <= -5) {
    out.push_back(digits[0]);
    if (d.length > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out += std::to_string(d.point - 1);
  } else if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.point), '0');
    out.append(digits);
  } else if (d.point >= d.length) {
    out.append(digits);
    out.append(static_cast<size_t>(d.point - d.length), '0');
    out += ".0";
  } else {
    out.append(digits.substr(0, d.point));
    out.push_back('.');
    out.append(digits.substr(d.point));
  }
}

std::string format_double(double value) {
  std::string out;
  append_double(value, out);
  return out;
}

}  // namespace json
