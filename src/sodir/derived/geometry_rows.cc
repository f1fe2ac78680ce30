/*
 * GeometryRows is a cursor over a borrowed table. Each call to next moves position_ past the rows
 * that geo::geometry_row_of rejects and stops at the first row it accepts. parse_geometry_rows
 * drains one such walk into a vector.
 */
#include "sodir/derived/geometry_rows.h"

#include <utility>

namespace sodir::derived {

GeometryRows::GeometryRows(const geo::Context& context, const SodirTable& table,
                           std::string_view id_column)
    : context_(context),
      table_(table),
      id_column_(table.headers, id_column),
      wkt_column_(table.headers, "wkt_geometry") {}

std::optional<geo::GeometryRow> GeometryRows::next() {
  if (!wkt_column_.present()) return std::nullopt;
  while (position_ < table_.rows.size()) {
    // position_ advances before parsing, so a rejected or returned row is never read again.
    const CsvRow& row = table_.rows[position_++];
    std::optional<geo::GeometryRow> result =
        geo::geometry_row_of(context_, id_column_.cell(row), wkt_column_.cell(row));
    if (result) return result;
  }
  return std::nullopt;
}

std::vector<geo::GeometryRow> parse_geometry_rows(const geo::Context& context,
                                                  const SodirTable& table,
                                                  std::string_view id_column) {
  std::vector<geo::GeometryRow> rows;
  GeometryRows walk(context, table, id_column);
  while (std::optional<geo::GeometryRow> row = walk.next()) rows.push_back(std::move(*row));
  return rows;
}

}  // namespace sodir::derived
