#include "sodir/geo/distance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

TEST(DistanceTest, PointToPolygon) {
  Context context;
  Geometry square =
      read_wkt(context, "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))");
  Geometry pair =
      read_wkt(context, "MULTIPOLYGON(((0 0, 1 0, 1 1, 0 1, 0 0)), ((5 0, 6 0, 6 1, 5 1, 5 0)))");
  struct Case {
    const GEOSGeometry* geometry;
    double x, y, distance;
  } cases[] = {
      {square.get(), 2, 2, 0},      // inside
      {square.get(), 10, 3, 0},     // on the outline
      {square.get(), 4, 5, 0},      // on a hole's ring
      {square.get(), 5, 5.5, 0.5},  // in the hole: as far as its ring
      {square.get(), 13, 14, 5},    // outside, nearest the corner
      {pair.get(), 3.5, 0.5, 1.5},  // nearer the second part
      {pair.get(), 0.5, 0.5, 0},
  };
  for (const Case& c : cases) {
    Geometry point = make_point(context, c.x, c.y);
    EXPECT_DOUBLE_EQ(distance(context, c.geometry, point.get()), c.distance) << c.x << " " << c.y;
  }
}

}  // namespace
}  // namespace sodir::geo
