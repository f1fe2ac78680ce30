#ifndef PLOXEN_SEC_PARSERS_FLOAT_TEXT_H_
#define PLOXEN_SEC_PARSERS_FLOAT_TEXT_H_

#include <optional>
#include <string_view>

namespace sec::parsers {

// Reads the whole of `s` as a decimal floating-point number: an optional sign,
// then digits with an optional fraction and an optional exponent (at least one
// digit before the exponent), or one of the words inf, infinity, nan in any
// letter case. Nothing else may surround it (no white space). Values beyond
// the double range become infinities, values too small become zero. None when
// `s` is not such a number.
std::optional<double> parse_float(std::string_view s);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_FLOAT_TEXT_H_
