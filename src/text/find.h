#ifndef PLOXEN_TEXT_FIND_H_
#define PLOXEN_TEXT_FIND_H_

#include <cstddef>
#include <string_view>

namespace text {

// The position of the first occurrence of `needle` in `haystack` at or after
// `from`, or std::string_view::npos; like std::string_view::find, but fast
// on long texts where the needle's first byte is common.
size_t find_text(std::string_view haystack, std::string_view needle, size_t from = 0);

}  // namespace text

#endif  // PLOXEN_TEXT_FIND_H_
