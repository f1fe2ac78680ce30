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

}  // namespace util

#endif  // PLOXEN_UTIL_DECIMAL_H_
