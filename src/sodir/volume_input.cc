/*
 * Looks up a row's cells by column name without copying the name, and tells present but blank
 * cells apart from ones holding text.
 */
#include "sodir/volume_input.h"

#include "text/white_space.h"

namespace sodir::volume {

bool is_blank(std::string_view cell) { return text::trim(cell).empty(); }

const std::string* find_cell(const Row& row, std::string_view column) {
  auto it = row.find(column);
  return it == row.end() ? nullptr : &it->second;
}

std::optional<std::string_view> used_cell(const Row& row, std::string_view column) {
  const std::string* cell = find_cell(row, column);
  if (cell == nullptr || is_blank(*cell)) return std::nullopt;
  // The view points into the row, so it is valid only while the row lives.
  return *cell;
}

}  // namespace sodir::volume
