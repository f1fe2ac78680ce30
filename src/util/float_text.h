#ifndef PLOXEN_UTIL_FLOAT_TEXT_H_
#define PLOXEN_UTIL_FLOAT_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace util {

// Reads the whole of `s` as a decimal floating-point number: an optional sign,
// then digits with an optional fraction and an optional exponent (at least one
// digit before the exponent), or one of the words inf, infinity, nan in any
// letter case. Nothing else may surround it (no white space). Values beyond
// the double range become infinities, values too small become zero. None when
// `s` is not such a number.
std::optional<double> parse_float(std::string_view s);

// parse_float of `s` with every byte found in `ignored` removed first, e.g.
// thousands separators: parse_float_ignoring("1,000", ",") is 1000.
std::optional<double> parse_float_ignoring(std::string_view s, std::string_view ignored);

// The shortest decimal text that reads back as `value`, in plain positional
// notation without exponent: a leading "-" for negatives (-0 included) and no
// fraction part when the value is whole (12.5, 3, 0.1, -0, and 1e21 as a one
// followed by 21 zeros). `value` must be finite.
std::string format_shortest_plain(double value);

// Appends format_shortest_plain(value) to `out`.
void append_shortest_plain(double value, std::string& out);

}  // namespace util

#endif  // PLOXEN_UTIL_FLOAT_TEXT_H_
