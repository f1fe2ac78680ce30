#ifndef PLOXEN_SODIR_DERIVED_CELLS_H_
#define PLOXEN_SODIR_DERIVED_CELLS_H_

// Reading the cells of an input table: columns found by name, cells trimmed
// of Unicode white space, numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/white_space.h"

namespace sodir::derived {

// A column found by the first header exactly equal to its name (bytes,
// case-sensitive, no trimming), or absent. An absent column, and a row too
// short to hold the cell, read as the empty cell.
class Column {
 public:
  Column() = default;
  Column(std::span<const std::string> headers, std::string_view name);

  bool present() const { return index_ != kAbsent; }

  // The cell of `row` (any sequence of texts) as it stands.
  template <typename Row>
  std::string_view cell(const Row& row) const {
    return index_ < row.size() ? std::string_view(row[index_]) : std::string_view();
  }

  // The cell of `row` without the Unicode white space at either end.
  template <typename Row>
  std::string_view trimmed(const Row& row) const {
    return text::trim(cell(row));
  }

 private:
  static constexpr size_t kAbsent = static_cast<size_t>(-1);
  size_t index_ = kAbsent;
};

// The trimmed `cell` read as a decimal floating-point number (sign, digits
// with an optional fraction and exponent, or inf, infinity, nan in any letter
// case); none for any other text, the empty text included.
std::optional<double> read_number(std::string_view cell);

// `value` truncated toward zero to a signed 64-bit integer: not-a-number gives
// 0, values beyond the range the nearest limit.
int64_t truncate_to_int64(double value);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_CELLS_H_
