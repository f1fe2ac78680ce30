#ifndef PLOXEN_TEXT_UPPER_CASE_H_
#define PLOXEN_TEXT_UPPER_CASE_H_

// Full Unicode upper-casing of UTF-8 text (ICU), independent of the locale.

#include <string>
#include <string_view>

namespace text {

// The full upper-case form of `s` by the Unicode default mapping, the same in
// every locale: one character may become several ("ß" gives "SS"). A byte
// that does not begin a well-formed UTF-8 sequence is kept as it is.
std::string to_upper(std::string_view s);

}  // namespace text

#endif  // PLOXEN_TEXT_UPPER_CASE_H_
