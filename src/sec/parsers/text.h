#ifndef PLOXEN_SEC_PARSERS_TEXT_H_
#define PLOXEN_SEC_PARSERS_TEXT_H_

// What the filing parsers share about documents: the month names dates are
// spelled with, and a text beside its ASCII-lower-cased copy. The generic
// routines (UTF-8, white space, character classes, case) live in src/text/.

#include <array>
#include <string>
#include <string_view>

namespace sec::parsers {

// A text with its ASCII-lower-cased copy, which keeps every byte position:
// phrases are found in `lowered` and values cut from `text` at the same place.
struct FoldedText {
  std::string text;
  std::string lowered;
};

// `text` with its lower-cased copy.
FoldedText folded(std::string text);

// The English month names, January first, as dates in filings spell them.
inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_TEXT_H_
