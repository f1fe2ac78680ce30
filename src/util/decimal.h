#ifndef PLOXEN_UTIL_DECIMAL_H_
#define PLOXEN_UTIL_DECIMAL_H_

#include <cstdint>
#include <optional>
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

}  // namespace util

#endif  // PLOXEN_UTIL_DECIMAL_H_
