#ifndef PLOXEN_JSON_READER_H_
#define PLOXEN_JSON_READER_H_

// The strict JSON reader: one JSON text in, an nlohmann::json value tree out.
//
// Accepted: exactly one value (object, array, string, number, true, false,
// null) optionally surrounded by JSON white space (space, tab, line feed,
// carriage return). Anything else after the value is "trailing characters".
// Nesting deeper than 128 arrays/objects is "recursion limit exceeded".
//
// Value tree:
//  - objects keep their members in ascending byte order of their names (the
//    tree's std::map); when a name occurs twice in one object, the last value
//    wins (a duplicate is not an error);
//  - integers without fraction or exponent become number_integer when they fit
//    a signed 64-bit integer, number_unsigned when they are non-negative and
//    fit an unsigned 64-bit integer, and number_float otherwise; "-0" becomes
//    the float -0.0 so that its sign survives;
//  - numbers with a fraction or exponent are number_float, correctly rounded;
//    a number whose magnitude overflows to infinity is "number out of range"
//    (one that underflows becomes zero);
//  - strings must be UTF-8; invalid UTF-8 inside a string is "invalid unicode
//    code point". Escapes \uXXXX must pair surrogates: a high surrogate not
//    followed by a "\u" escape is "unexpected end of hex escape", a surrogate
//    without its partner (of either kind) is "lone leading surrogate in hex
//    escape". Raw bytes below 0x20 inside a string are refused.
//
// Error positions: `line` counts from 1 and increases after each line feed;
// `column` is the number of bytes of the current line read up to and including
// the offending byte. An error at the end of the input points just past the
// last byte, so an empty input reports line 1 column 0, and an input that ends
// with a line feed reports column 0 of the line after it.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json {

// A failed parse: the reason and where it was found.
struct ParseError {
  std::string message;
  size_t line = 0;
  size_t column = 0;
};

// "{message} at line {line} column {column}".
std::string to_string(const ParseError& error);

// Parses the whole text as one JSON value; only JSON white space may follow it.
std::expected<nlohmann::json, ParseError> parse(std::string_view text);

}  // namespace json

#endif  // PLOXEN_JSON_READER_H_
