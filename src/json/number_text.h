#ifndef PLOXEN_JSON_NUMBER_TEXT_H_
#define PLOXEN_JSON_NUMBER_TEXT_H_

#include <string>

namespace json {

// Appends the shortest decimal text that reads back to the same double. Plain
// notation with at least one digit after the point when the magnitude is at
// least 0.00001 and below 10^16 (12.5, 100.0, 0.00125, -0.0 for negative zero,
// 0.0 for zero); otherwise scientific notation with a lower-case "e" and no
// plus sign (1e-7, 1.5e17, 1e16). Values that are not finite give "NaN",
// "inf" or "-inf".
void append_double(double value, std::string& out);

// append_double into a new string.
std::string format_double(double value);

}  // namespace json

#endif  // PLOXEN_JSON_NUMBER_TEXT_H_
