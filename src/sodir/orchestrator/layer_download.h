#ifndef PLOXEN_SODIR_ORCHESTRATOR_LAYER_DOWNLOAD_H_
#define PLOXEN_SODIR_ORCHESTRATOR_LAYER_DOWNLOAD_H_

// One Sodir dataset from the FactMaps REST service into its cache CSV: the
// GeoJSON query paged by 1000 features, each feature a row of its properties
// plus its geometry as WKT text in `wkt_geometry`, epoch-millisecond date
// columns rewritten as calendar dates, written through "<name>.csv.tmp" and a
// random suffix.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sodir/cache/client.h"
#include "sodir/error.h"

namespace sodir {

// Whether the column `name` holds dates: its ASCII-lower-cased form ends with
// "date", "from", "to" or "updated" (so "photo" does). Names shorter than two
// bytes never do.
bool is_date_column(std::string_view name);

namespace orchestrator {

inline constexpr uint64_t kPageSize = 1000;
inline constexpr std::string_view kGeometryColumn = "wkt_geometry";

// The value of one cell as received: absent or null, a boolean, an integer
// (int64_t when it fits, else uint64_t), another number, or a text (also the
// compact JSON text of a nested array or object, and a WKT geometry).
using CellValue = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;

// A layer as written: cell k of a row belongs to columns[k]; a row shorter
// than `columns` has empty cells at its end.
struct LayerTable {
  std::vector<std::string> columns;
  std::vector<std::vector<CellValue>> rows;
};

// The page query of `layer` at `offset`, the count query and the field-list
// query, under the FeatureServer address `base_url`.
std::string page_url(std::string_view base_url, uint32_t layer, uint64_t offset);
std::string count_url(std::string_view base_url, uint32_t layer);
std::string fields_url(std::string_view base_url, uint32_t layer);

// Downloads the catalogue dataset `name` into `csv_path` (its parent
// directories created); returns the number of data rows written. Until the
// final rename the old file stays intact; on any failure it is untouched.
// Errors: UnknownDatasetStem before any request; a failed request as
// cache::from_http_error maps it; Malformed when a page is an error object, is not
// an object with a `features` array, or holds fewer than 1000 features while
// saying `exceededTransferLimit` (top level or under `properties`); Io and
// Csv from creating the directory and writing (write_layer_csv). A dataset
// without features gets the service's field names and `wkt_geometry` as its
// header (`wkt_geometry` alone when the field list cannot be had).
SodirResult<uint64_t> download_layer(const cache::SodirClient& client, std::string_view name,
                                     const std::filesystem::path& csv_path);

// The service's record count of the catalogue dataset `name`: the `count`
// member when it is a non-negative integer, else 0. Errors: UnknownDatasetStem,
// a failed request as cache::from_http_error maps it, Malformed for an error object.
SodirResult<uint64_t> fetch_row_count(const cache::SodirClient& client, std::string_view name);

// Writes `table` to `path` through "<path>.tmp" and a random suffix
// (util::ReplacingFile), renamed over `path` once complete. Cells: empty for
// absent and null, "true"/"false", integers in decimal, other numbers as the
// shortest text that reads back (100.0, 12.5, 1e-7, 1.5e17), texts as they
// are; the written Sodir CSV dialect. Errors: Csv "open {path}.tmp: {}",
// "write header: {}", "write row: {}"; Io when the final flush, close or
// rename fails.
SodirResult<void> write_layer_csv(const std::filesystem::path& path, const LayerTable& table);

}  // namespace orchestrator
}  // namespace sodir

#endif  // PLOXEN_SODIR_ORCHESTRATOR_LAYER_DOWNLOAD_H_
