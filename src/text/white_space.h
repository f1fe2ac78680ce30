#ifndef PLOXEN_TEXT_WHITE_SPACE_H_
#define PLOXEN_TEXT_WHITE_SPACE_H_

// Unicode white space (the White_Space property, ICU) in UTF-8 texts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Whether `c` has the White_Space property. Values outside the Unicode range
// have none.
bool is_white_space(char32_t c);

// The position of the first character at or after `pos` that is not Unicode
// white space, or s.size() when there is none (or `pos` is past the end).
size_t skip_white_space(std::string_view s, size_t pos);

// `s` without the Unicode white space at either end.
std::string_view trim(std::string_view s);

// The non-empty pieces of `s` between runs of Unicode white space, in order.
std::vector<std::string_view> split_white_space(std::string_view s);

// The pieces of split_white_space(s) joined by single spaces: no leading,
// trailing or repeated white space.
std::string collapse_white_space(std::string_view s);

}  // namespace text

#endif  // PLOXEN_TEXT_WHITE_SPACE_H_
