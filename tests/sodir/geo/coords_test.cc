/*
 * Checks that in_lon_lat_range looks at every coordinate of a geometry, including hole rings, each
 * polygon of a multipolygon and each collection member. Also checks that coordinate_count includes
 * hole rings.
 */
#include "sodir/geo/coords.h"

#include <gtest/gtest.h>

#include <string>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

// The bounds of ±180 and ±90 are inclusive, NaN and infinity fail, and an empty point passes.
TEST(InLonLatRangeTest, EveryCoordinateOfEveryKind) {
  Context context;
  struct Case {
    const char* wkt;
    bool in_range;
  } cases[] = {
      {"POINT(180 90)", true},
      {"POINT(-180 -90)", true},
      {"POINT(180.5 60)", false},
      {"POINT(2 90.0001)", false},
      {"POINT(NaN 60)", false},
      {"POINT(2 inf)", false},
      {"POLYGON((2 59, 3 59, 3 60, 2 59))", true},
      {"POLYGON((2 59, 180.5 59, 3 60, 2 59))", false},
      {"POLYGON((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 91, 1 1))", false},
      {"MULTIPOLYGON(((2 59, 3 59, 3 60, 2 59)), ((4 59, 5 59, 5 -91, 4 59)))", false},
      {"GEOMETRYCOLLECTION(POINT(1 1), LINESTRING(0 0, 200 0))", false},
      {"GEOMETRYCOLLECTION(POINT(1 1), LINESTRING(0 0, 20 0))", true},
      {"POINT EMPTY", true},
  };
  for (const Case& c : cases) {
    Geometry geometry = read_wkt(context, c.wkt);
    ASSERT_TRUE(geometry) << c.wkt;
    EXPECT_EQ(in_lon_lat_range(context, geometry.get()), c.in_range) << c.wkt;
  }
}

TEST(CoordinateCountTest, CountsEveryRing) {
  Context context;
  Geometry polygon = read_wkt(context, "POLYGON((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1 1))");
  // Each ring has four positions counting its closing one, so the polygon counts 4 + 4 = 8.
  EXPECT_EQ(coordinate_count(context, polygon.get()), 8);
}

}  // namespace
}  // namespace sodir::geo
