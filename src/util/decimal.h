#ifndef PLOXEN_UTIL_DECIMAL_H_
#define PLOXEN_UTIL_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// Reads an unsigned decimal: an optional leading "+", then one or more ASCII
// digits and nothing else (leading zeros allowed). None when the text has any
// other character, is empty, or overflows 64 bits.
std::optional<uint64_t> parse_unsigned_decimal(std::string_view text);

// Reads a signed decimal: an optional leading "+" or "-", then one or more
// ASCII digits and nothing else (leading zeros allowed). None when the text
// has any other character, is empty, or lies outside the signed 64-bit range.
std::optional<int64_t> parse_signed_decimal(std::string_view text);

// The value of `text` read as a plain decimal number: ASCII digits with at
// most one "." among them ("12", "1.5", "12." and ".5"), at least one digit,
// nothing else. None for any other text.
std::optional<double> parse_decimal(std::string_view text);

// A plain decimal number held exactly: `digits` read as a whole number and
// divided by 10 to the power `scale`. `digits` has no leading zero (it is
// empty for zero); the zeros that end a fraction are kept in it.
struct ExactDecimal {
  std::string digits;
  size_t scale = 0;
};

// `text` read by the rule of parse_decimal, exactly: "012.50" gives the
// digits "1250" with scale 2. None where parse_decimal gives none.
std::optional<ExactDecimal> parse_exact_decimal(std::string_view text);

// The exact product of `a` and `b` as plain text: of the a.scale + b.scale
// fraction digits the product carries, those up to its last nonzero one,
// with no point when none is left; "0" for zero; never a sign or an
// exponent. 200000 times 8.88 gives "1776000", 0.5 times 0.5 gives "0.25".
// The time taken grows with the product of the two digit counts.
std::string exact_product_text(const ExactDecimal& a, const ExactDecimal& b);

}  // namespace util

#endif  // PLOXEN_UTIL_DECIMAL_H_
