/*
 * Compares two ids by numeric value when both parse as unsigned decimals, and by their bytes
 * otherwise, as a three-way ordering.
 */
#include "sodir/id_order.h"

#include "util/decimal.h"

namespace sodir {

std::strong_ordering cmp_numeric_or_text(std::string_view a, std::string_view b) {
  auto value_a = util::parse_unsigned_decimal(a);
  if (value_a) {
    auto value_b = util::parse_unsigned_decimal(b);
    if (value_b) return *value_a <=> *value_b;
  }
  // string_view compares as unsigned bytes (char_traits<char>::compare).
  return a.compare(b) <=> 0;
}

}  // namespace sodir
