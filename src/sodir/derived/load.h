#ifndef PLOXEN_SODIR_DERIVED_LOAD_H_
#define PLOXEN_SODIR_DERIVED_LOAD_H_

// How the builders of derived tables read the CSV directory: whole tables
// (the tables they return, or those they need whole) and tables read row by
// row (the other inputs, of which they keep a few cells). Both give the same
// records and the same errors as SodirTable::read: SodirError::Csv "open
// {path}: {}", "headers {path}: {}" or "row {path}: {}".

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/error.h"
#include "sodir/record_reader.h"
#include "sodir/table.h"

namespace sodir::derived {

// The path of the dataset or table `name` in `csv_dir`: <csv_dir>/<name>.csv.
std::filesystem::path table_path(const std::filesystem::path& csv_dir, std::string_view name);

// Reads <name>.csv (required: a missing file is the read's "open" error) and
// upper-cases its name columns (upper_case_name_columns). `spare_cells`, here
// and below, is room left in each row for the columns the builder adds.
SodirResult<SodirTable> load_table(const std::filesystem::path& csv_dir, std::string_view name,
                                   size_t spare_cells = 0);

// Reads <name>.csv when it is a regular file (links followed), without
// upper-casing; none, and no error, when it is absent or no regular file.
SodirResult<std::optional<SodirTable>> load_table_optional(const std::filesystem::path& csv_dir,
                                                           std::string_view name,
                                                           size_t spare_cells = 0);

// Reads wellbore.csv (required), without upper-casing.
SodirResult<SodirTable> load_wellbore_csv(const std::filesystem::path& csv_dir,
                                          size_t spare_cells = 0);

// Opens <name>.csv (required) to be read row by row, without upper-casing.
SodirResult<RecordReader> open_table(const std::filesystem::path& csv_dir, std::string_view name);

// Opens <name>.csv to be read row by row when it is a regular file (links
// followed), else none: the rows of load_table_optional.
SodirResult<std::optional<RecordReader>> open_table_optional(const std::filesystem::path& csv_dir,
                                                             std::string_view name);

// Calls visit(fields) for every remaining row of `reader`, in file order, with
// the row's fields as read (a short row has fewer than the headers; Column
// reads a missing cell as empty). The first read error ends it.
template <typename Visit>
SodirResult<void> for_each_row(RecordReader& reader, Visit&& visit) {
  std::vector<std::string_view> fields;
  for (;;) {
    SodirResult<bool> more = reader.next(fields);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    visit(std::as_const(fields));
  }
}

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_LOAD_H_
