#ifndef PLOXEN_SODIR_ENHANCE_CSV_H_
#define PLOXEN_SODIR_ENHANCE_CSV_H_

// The file mechanics of the discovery-play enhancement: source tables read as
// rows keyed by column name, the link table written whole through a temporary
// file and a rename (write_rows_csv), and the test whether an existing output
// begins with a given header. Both directions follow the Sodir CSV dialect
// (sodir/table.h).

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/error.h"
#include "sodir/table.h"

namespace sodir::enhance {

// One record: column name to cell text, ordered by name (byte order). With a
// repeated column name the later column's cell wins.
using CsvRow = std::map<std::string, std::string, std::less<>>;

// The row's cell in `column` when the row has one that is not blank (empty or
// Unicode white space only), exactly as read; null otherwise.
const std::string* used_cell(const CsvRow& row, std::string_view column);

// One output record: cells in column order.
using CellRow = std::vector<std::string>;

// The 18 columns of _derived_discovery_play.csv, in order.
extern const std::vector<std::string> kLinkColumns;

// The data rows of the CSV file at `path`, in file order, each keyed by the
// header names. A record's cells beyond the header count are dropped; a
// record shorter than the header lacks the columns it has no cell for. An empty
// or header-only file gives no rows. Errors (SodirError::Csv): "open {path}:
// {os error}", "headers {path}: {reason}", "row {path}: {reason}" (invalid
// UTF-8 among them); no rows are returned then.
SodirResult<std::vector<CsvRow>> read_csv_rows(const std::filesystem::path& path);

// write_rows_csv with the 18 link columns.
SodirResult<void> write_link_csv(const std::filesystem::path& target,
                                 std::span<const CellRow> rows);

// Whether the first line of the file at `path` (up to the first "\n", one
// "\r" before it removed) begins with `prefix`, byte for byte. False for a
// missing, unreadable or empty file and for one that is not valid UTF-8
// (the whole file is read).
bool header_starts_with(const std::filesystem::path& path, std::string_view prefix);

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_ENHANCE_CSV_H_
