/*
 * Tests RingIndex in three ways. strictly_inside_some_polygon must agree with a GEOS check that
 * asks each polygon part whether it holds the point in its interior. Vertices of star shells and
 * holes must never count as strictly inside. may_cross must report which boxes come near a ring.
 * Test outlines are fixed shapes (holed, overlapping and notched) plus random holed stars and
 * two-star multipolygons. Query points are fixed, random, and every vertex of the outline.
 */
#include "sodir/geo/ring_index.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

// A closed star-shaped ring about (cx, cy), "x y" pairs joined by commas.
std::string star(std::mt19937& random, double cx, double cy, double radius, int vertices) {
  // Angles rise strictly in jittered steps and distances lie within 0.6..1.0 of radius, so each
  // ring is simple and star-shaped about (cx, cy).
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::string> points;
  for (int k = 0; k < vertices; ++k) {
    double angle = 2 * M_PI * (k + 0.5 * unit(random)) / vertices;
    double distance = radius * (0.6 + 0.4 * unit(random));
    points.push_back(
        fmt::format("{} {}", cx + distance * std::cos(angle), cy + distance * std::sin(angle)));
  }
  // Repeats the first point's exact text to close the ring.
  points.push_back(points.front());
  return "(" + fmt::format("{}", fmt::join(points, ",")) + ")";
}

// Whether some polygon of `polygonal` holds (x, y) in its interior, by GEOS.
bool geos_strictly_inside(const Context& context, const GEOSGeometry* polygonal, double x,
                          double y) {
  GEOSContextHandle_t handle = context.handle();
  Geometry point = adopt(context, GEOSGeom_createPointFromXY_r(handle, x, y));
  // Each part is tested on its own. In overlapping multipolygons, a point on one part's ring but
  // inside another part therefore counts as inside.
  int parts = GEOSGetNumGeometries_r(handle, polygonal);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(handle, polygonal, i);
    // The pattern T******** asks only that the point's interior meets the polygon's interior, so
    // points on rings or in holes give false.
    if (GEOSRelatePattern_r(handle, point.get(), polygon, "T********") == 1) return true;
  }
  return false;
}

TEST(RingIndexTest, LocatesPointsAsGeosDoes) {
  Context context;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0, 1);
  // The fixed outlines are a holed square, a multipolygon whose first two parts overlap in 4 <= x
  // <= 6, and a square with a V notch reaching (5 5).
  std::vector<std::string> outlines = {
      "POLYGON((0 0,10 0,10 10,0 10,0 0),(4 4,6 4,6 6,4 6,4 4))",
      "MULTIPOLYGON(((0 0,6 0,6 5,0 5,0 0)),((4 0,10 0,10 5,4 5,4 0)),((0 6,10 6,10 10,0 6)))",
      "POLYGON((0 0,10 0,10 10,5 5,0 10,0 0))",
  };
  // The holed stars have shells at least 3 from (5 5) and holes within 1.5, so each hole is inside
  // its shell. The two stars centred at x 3 and x 7 with radius up to 3 may overlap.
  for (int i = 0; i < 20; ++i) {
    outlines.push_back("POLYGON(" + star(random, 5, 5, 5, 3 + i * 7) + "," +
                       star(random, 5, 5, 1.5, 5 + i) + ")");
    outlines.push_back("MULTIPOLYGON((" + star(random, 3, 5, 3, 4 + i) + "),(" +
                       star(random, 7, 5, 3, 40 + i) + "))");
  }
  int inside = 0;
  for (const std::string& wkt : outlines) {
    Geometry geometry = read_wkt(context, wkt);
    ASSERT_TRUE(geometry) << wkt;
    std::optional<RingIndex> index = RingIndex::build(context, geometry.get());
    ASSERT_TRUE(index) << wkt;
    // These points lie on rings, corners, the notch tip, the overlap strip and outside, where the
    // answer changes.
    std::vector<std::pair<double, double>> points = {{5, 5},   {4, 5},   {6, 6},   {0, 0}, {5, 0},
                                                     {10, 10}, {5, 2.5}, {6, 2.5}, {-1, 5}};
    // 300 random points in [-1, 11) squared cover the outlines and a margin around them.
    for (int k = 0; k < 300; ++k) points.emplace_back(12 * unit(random) - 1, 12 * unit(random) - 1);
    // Every vertex of the outline lies on it.
    Geometry vertices =
        adopt(context, GEOSGeom_extractUniquePoints_r(context.handle(), geometry.get()));
    for (int k = 0; k < GEOSGetNumGeometries_r(context.handle(), vertices.get()); ++k) {
      const GEOSGeometry* vertex = GEOSGetGeometryN_r(context.handle(), vertices.get(), k);
      double x = 0;
      double y = 0;
      GEOSGeomGetX_r(context.handle(), vertex, &x);
      GEOSGeomGetY_r(context.handle(), vertex, &y);
      points.emplace_back(x, y);
    }
    for (size_t k = 0; k < points.size(); ++k) {
      auto [x, y] = points[k];
      bool expected = geos_strictly_inside(context, geometry.get(), x, y);
      EXPECT_EQ(index->strictly_inside_some_polygon(context, x, y), expected)
          << wkt.substr(0, 60) << " at " << x << " " << y;
      inside += expected;
    }
  }
  // Requiring over 1000 inside answers shows that the comparison was not won by answering false
  // everywhere.
  EXPECT_GT(inside, 1000);
}

TEST(RingIndexTest, VerticesAndEdgesOfStarsAreOnTheirRings) {
  Context context;
  std::mt19937 random(4);
  for (int i = 0; i < 10; ++i) {
    std::string shell = star(random, 5, 5, 5, 50 + i);
    std::string hole = star(random, 5, 5, 1, 10 + i);
    Geometry geometry = read_wkt(context, "POLYGON(" + shell + "," + hole + ")");
    ASSERT_TRUE(geometry);
    std::optional<RingIndex> index = RingIndex::build(context, geometry.get());
    ASSERT_TRUE(index);
    for (const std::string& ring : {shell, hole}) {
      // Reading the ring text as a LINESTRING gives the same parsed coordinates the polygon holds.
      // Each vertex must test as not strictly inside, with no rounding slack.
      Geometry line = read_wkt(context, "LINESTRING" + ring);
      ASSERT_TRUE(line);
      const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context.handle(), line.get());
      unsigned int size = 0;
      GEOSCoordSeq_getSize_r(context.handle(), sequence, &size);
      for (unsigned int k = 0; k < size; ++k) {
        double x = 0;
        double y = 0;
        GEOSCoordSeq_getXY_r(context.handle(), sequence, k, &x, &y);
        EXPECT_FALSE(index->strictly_inside_some_polygon(context, x, y)) << x << " " << y;
      }
    }
  }
}

// may_cross is false for boxes clear of every ring, whether inside the shell, inside the hole or
// outside. It is true when the box crosses, touches or surrounds a ring.
TEST(RingIndexTest, MayCrossOnlyWhereARingComesNear) {
  Context context;
  Geometry holed = read_wkt(context, "POLYGON((0 0,10 0,10 10,0 10,0 0),(4 4,6 4,6 6,4 6,4 4))");
  std::optional<RingIndex> index = RingIndex::build(context, holed.get());
  ASSERT_TRUE(index);
  struct Case {
    Box box;
    bool may_cross;
  } cases[] = {
      {{1, 1, 3, 3}, false},          // inside, away from every ring
      {{4.5, 4.5, 5.5, 5.5}, false},  // inside the hole
      {{11, 11, 12, 12}, false},      // outside
      {{-1, 20, 1, 30}, false},       // above
      {{9, 9, 11, 11}, true},         // across the shell
      {{3, 3, 4, 4}, true},           // touching the hole's corner
      {{1, 1, 9, 9}, true},           // around the hole
      {{0, 0, 0, 0}, true},
  };
  // The empty box at (0 0) sits on the shell's corner and counts as crossing.
  for (const Case& c : cases) {
    EXPECT_EQ(index->may_cross(c.box), c.may_cross) << c.box.min_x << " " << c.box.min_y;
  }
  Geometry line = read_wkt(context, "LINESTRING(0 0,1 1)");
  // A line string gives no index.
  EXPECT_FALSE(RingIndex::build(context, line.get()));
}

}  // namespace
}  // namespace sodir::geo
