#ifndef PLOXEN_TEXT_CHAR_CLASS_H_
#define PLOXEN_TEXT_CHAR_CLASS_H_

// Character classes: ASCII digits and letters, and the Unicode Alphabetic and
// Numeric properties (ICU).

namespace text {

// Whether `c` is one of the ASCII digits '0' to '9'.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `c` is an ASCII letter, a-z or A-Z.
constexpr bool is_ascii_letter(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// Whether `c` is an ASCII letter or digit.
constexpr bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// Whether `c` is ASCII white space: a space, or tab to carriage return
// (U+0009 to U+000D).
constexpr bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Unicode property tests: Alphabetic, and a Numeric_Type other than None.
// Values outside the Unicode range have neither.
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);

// Whether `c` is Alphabetic or Numeric: a letter or a digit of any script.
bool is_alphanumeric(char32_t c);

}  // namespace text

#endif  // PLOXEN_TEXT_CHAR_CLASS_H_
