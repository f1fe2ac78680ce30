/*
 * Checks parse_geometry_rows and the GeometryRows walker, which turn a table's id and wkt_geometry
 * columns into GeometryRow values with a bounding box. Rows whose geometry is empty, unparsable,
 * an empty shape, followed by stray text or deeply nested are skipped, and the remaining rows keep
 * table order.
 */
#include "sodir/derived/geometry_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sodir::derived {
namespace {

using geo::Context;
using geo::GeometryRow;

// Builds an in-memory table, so these tests need no files.
SodirTable table_of(std::vector<std::string> headers, std::vector<CsvRow> rows) {
  SodirTable table;
  table.headers = std::move(headers);
  table.rows = std::move(rows);
  return table;
}

std::vector<std::string> ids_of(const std::vector<GeometryRow>& rows) {
  std::vector<std::string> ids;
  for (const GeometryRow& row : rows) ids.push_back(row.id());
  return ids;
}

TEST(ParseGeometryRowsTest, UsableRowsInOrder) {
  Context context;
  // About a megabyte of unclosed GEOMETRYCOLLECTION prefixes; the reader skips this row instead of
  // failing.
  std::string nested;
  while (nested.size() < (1 << 20)) nested += "GEOMETRYCOLLECTION(";
  SodirTable table =
      table_of({"id", "wkt_geometry"},
               {{" 1 ", " POINT (2 60) "},
                {"2", ""},
                {"3", "not wkt"},
                {"4", "MULTIPOLYGON EMPTY"},
                {"5", "POINT(2 60) x"},
                {"6", nested},
                {"", "POLYGON((2 60, 3 60, 3 61, 2 60))"},
                {"8", "GEOMETRYCOLLECTION(POINT EMPTY)"},
                {"9", "POLYGON((2 60, 3 60, 3 61))"}});  // left open, closed by the reader
  std::vector<GeometryRow> rows = parse_geometry_rows(context, table, "id");
  // Ids are trimmed, an empty id is kept, a collection holding only an empty point is skipped, and
  // the unclosed polygon 9 is accepted.
  EXPECT_EQ(ids_of(rows), (std::vector<std::string>{"1", "", "9"}));
  ASSERT_EQ(rows.size(), 3u);
  // rows[1] is the triangle with the empty id; its box spans x 2 to 3 and y 60 to 61.
  EXPECT_EQ(rows[1].bbox().min_x, 2);
  EXPECT_EQ(rows[1].bbox().max_y, 61);
}

TEST(ParseGeometryRowsTest, MissingColumns) {
  Context context;
  SodirTable no_wkt = table_of({"id", "geometry"}, {{"1", "POINT(2 60)"}});
  EXPECT_TRUE(parse_geometry_rows(context, no_wkt, "id").empty());
  // Without a wkt_geometry column nothing is read; without an id column every row gets an empty
  // id, and with a repeated wkt_geometry header the first column is used.
  SodirTable no_id = table_of({"wkt_geometry", "wkt_geometry"},
                              {{"POINT(2 60)", "x"}, {"POINT(3 61)", "POINT(0 0)"}});
  EXPECT_EQ(ids_of(parse_geometry_rows(context, no_id, "id")), (std::vector<std::string>{"", ""}));
  // A row too short to hold the id gets an empty id, and the empty row, lacking geometry, is
  // dropped.
  SodirTable short_rows = table_of({"wkt_geometry", "id"}, {{"POINT(2 60)"}, {}});
  EXPECT_EQ(ids_of(parse_geometry_rows(context, short_rows, "id")), (std::vector<std::string>{""}));
}

TEST(GeometryRowsTest, NextWalksToTheEnd) {
  Context context;
  SodirTable table = table_of({"id", "wkt_geometry"},
                              {{"a", "x"}, {"b", "POINT(1 2)"}, {"c", ""}, {"d", "POINT(3 4)"}});
  // next yields the usable rows one at a time and keeps returning nothing once they run out.
  GeometryRows walk(context, table, "id");
  std::optional<GeometryRow> first = walk.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id(), "b");
  std::optional<GeometryRow> second = walk.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id(), "d");
  EXPECT_FALSE(walk.next());
  EXPECT_FALSE(walk.next());
}

}  // namespace
}  // namespace sodir::derived
