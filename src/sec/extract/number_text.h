#ifndef PLOXEN_SEC_EXTRACT_NUMBER_TEXT_H_
#define PLOXEN_SEC_EXTRACT_NUMBER_TEXT_H_

// The texts of numeric cells. Each column kind has its own rule; all of them
// are positional (never an exponent) and write values that are not finite as
// "NaN", "inf" or "-inf".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sec::extract {

// The cell of an amount, count or ratio. Absent, 0 and -0 give the empty
// text; a whole value gives its exact integer digits (1e21 is a one followed
// by 21 zeros, 2^60 is 1152921504606846976); any other value the shortest
// decimal text that reads back to it (12.5, 0.0000001).
std::string number_text(std::optional<double> value);

// The shortest decimal text that reads back to `value`, zero included: 5.2,
// 10, 0 (and -0 for negative zero). Percentages use it.
std::string shortest_text(double value);

// The value cell of a financial fact: a whole value below 10^15 in magnitude
// gives its integer digits (-0 gives 0); any other value the shortest decimal
// text that reads back to it, padded with zeros when whole (2^60 gives
// 1152921504606847000, 2e15 gives 2000000000000000).
std::string fact_value_text(double value);

// The longest text a factor of exact_product may be: more digits than a
// double holds, few enough that the product stays cheap on any input.
inline constexpr size_t kMaxExactProductDigits = 400;

// The exact product of two plain decimal texts (util::parse_exact_decimal),
// as util::exact_product_text writes it: "200000" and "8.88" give 1776000.
// None when either text is not such a decimal or holds more than
// kMaxExactProductDigits characters.
std::optional<std::string> exact_product(std::string_view a, std::string_view b);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_NUMBER_TEXT_H_
