#ifndef PLOXEN_TEXT_ASCII_CASE_H_
#define PLOXEN_TEXT_ASCII_CASE_H_

// ASCII case mapping that keeps every byte position, so that a position found
// in a folded copy is the same position in the original.

#include <string>
#include <string_view>

namespace text {

// A copy of `s` with the ASCII letters A-Z folded to a-z and every other byte
// unchanged.
std::string ascii_lowercase(std::string_view s);

// A copy of `s` with a-z folded to A-Z and every other byte unchanged.
std::string ascii_uppercase(std::string_view s);

}  // namespace text

#endif  // PLOXEN_TEXT_ASCII_CASE_H_
