#ifndef PLOXEN_SODIR_DERIVED_GEOMETRY_ROWS_H_
#define PLOXEN_SODIR_DERIVED_GEOMETRY_ROWS_H_

// The outlines of a Sodir table's rows as GeometryRows (sodir/geo/geometry_row.h),
// for the builders that ask which row lies inside which.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "sodir/derived/cells.h"
#include "sodir/geo/context.h"
#include "sodir/geo/geometry_row.h"
#include "sodir/table.h"

namespace sodir::derived {

// Walks a table's rows and yields the GeometryRow of each usable one: its
// trimmed `wkt_geometry` cell read as WKT (sodir/geo/wkt.h) to a geometry with
// at least one coordinate, and its trimmed cell of the id column as id (the
// empty text when the table has no such column). Rows whose text is empty or
// no WKT, or whose geometry has no coordinate, are passed over; a table
// without `wkt_geometry` yields nothing.
class GeometryRows {
 public:
  // `context` and `table` must outlive the walk.
  GeometryRows(const geo::Context& context, const SodirTable& table, std::string_view id_column);

  // The next usable row's GeometryRow, or none at the end.
  std::optional<geo::GeometryRow> next();

 private:
  const geo::Context& context_;
  const SodirTable& table_;
  Column id_column_;
  Column wkt_column_;
  size_t position_ = 0;
};

// Every GeometryRow of `table`, in row order (GeometryRows).
std::vector<geo::GeometryRow> parse_geometry_rows(const geo::Context& context,
                                                  const SodirTable& table,
                                                  std::string_view id_column);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_GEOMETRY_ROWS_H_
