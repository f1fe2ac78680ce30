/*
 * Answers Unicode property questions through ICU, rejecting any value above U+10FFFF before the
 * cast to UChar32 so that ICU is only asked about code points.
 */
#include "text/char_class.h"

#include <unicode/uchar.h>

namespace text {

bool is_alphabetic(char32_t c) {
  return c <= 0x10FFFF && u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_numeric(char32_t c) {
  return c <= 0x10FFFF &&
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

}  // namespace text
