#ifndef PLOXEN_SODIR_VOLUME_INPUT_H_
#define PLOXEN_SODIR_VOLUME_INPUT_H_

// The rows of the cached tables that the discovery volume pass reads.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sodir::volume {

// One CSV record: column name to cell text, ordered by name (byte order). A
// column that the file or the record lacks is absent.
using Row = std::map<std::string, std::string, std::less<>>;

// Whether `cell` is empty or holds only white space.
bool is_blank(std::string_view cell);

// The row's cell in `column`, or null when the row has no such column.
const std::string* find_cell(const Row& row, std::string_view column);

// The row's cell in `column` exactly as read, when it is present and not blank.
std::optional<std::string_view> used_cell(const Row& row, std::string_view column);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_INPUT_H_
