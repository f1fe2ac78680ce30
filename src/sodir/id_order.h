#ifndef PLOXEN_SODIR_ID_ORDER_H_
#define PLOXEN_SODIR_ID_ORDER_H_

// The order of Sodir ids carried as text in the enhancement and volume passes:
// plain numbers by value, every other text by its bytes.

#include <compare>
#include <string_view>

namespace sodir {

// Compares two ids. When both are numeric (an optional single leading '+',
// then ASCII digits only, of a value that fits in 64 unsigned bits) their
// values decide, so "9" < "10" and "7" == "07" == "+7"; otherwise their bytes
// decide, the shorter text first when one is a prefix of the other. Over
// texts that mix numbers and other ids this is no strict weak ordering
// ("9" < "10" < "1a" < "9"): sort with util::stable_merge_sort only.
std::strong_ordering cmp_numeric_or_text(std::string_view a, std::string_view b);

}  // namespace sodir

#endif  // PLOXEN_SODIR_ID_ORDER_H_
