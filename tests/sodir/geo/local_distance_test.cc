/*
 * Checks that LocalDistanceIndex::distance_from returns exactly what GEOS gives when the whole
 * outline is projected into the query point's local frame and measured to the origin. Outlines
 * include a square, a holed square, overlapping triangles, large random stars with and without
 * holes, and a bow tie. Query points are random in longitude 1..8 and latitude 56..62. A fixed
 * table also checks which points on rings, vertices and holes give zero, and build refuses a line.
 */
#include "sodir/geo/local_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "sodir/geo/distance.h"
#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

// The distance of the whole outline projected about the point.
double whole_outline_distance(const Context& context, const GEOSGeometry* outline,
                              const LocalFrame& frame) {
  // The frame is centred on the query point, which projects to (0 0), so the distance to the
  // origin is the query point's distance in metres.
  Geometry projected = project_polygon(context, outline, frame);
  Geometry origin = make_point(context, 0, 0);
  return distance(context, projected.get(), origin.get());
}

// A star-shaped ring of `vertices` points about (cx, cy), closed.
std::string star(std::mt19937& random, double cx, double cy, double radius, int vertices) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::string text = "(";
  std::string first;
  for (int i = 0; i < vertices; ++i) {
    // Unlike the other star helpers, angles here are evenly spaced with no jitter. std::to_string
    // keeps six decimals, and the closing point reuses the first point's text.
    double angle = 2 * M_PI * i / vertices;
    double r = radius * (0.6 + 0.4 * unit(random));
    std::string xy =
        std::to_string(cx + r * std::cos(angle)) + " " + std::to_string(cy + r * std::sin(angle));
    if (i == 0) first = xy;
    text += xy + ", ";
  }
  return text + first + ")";
}

TEST(LocalDistanceIndexTest, SameDistancesAsTheWholeProjectedOutline) {
  Context context;
  std::mt19937 random(18);
  std::vector<std::string> outlines = {
      "POLYGON((2 59, 3 59, 3 60, 2 60, 2 59))",
      "POLYGON((2 59, 3 59, 3 60, 2 60, 2 59), (2.4 59.4, 2.6 59.4, 2.6 59.6, 2.4 59.6, 2.4 59.4))",
      "MULTIPOLYGON(((2 59, 3 59, 3 60, 2 59)), ((2.5 59, 4 59, 4 61, 2.5 59)))",
      "POLYGON(" + star(random, 5, 59, 0.8, 3000) + ")",
      "MULTIPOLYGON((" + star(random, 4, 58, 0.5, 700) + ", " + star(random, 4, 58, 0.2, 300) +
          "), (" + star(random, 6, 60, 0.4, 1000) + "))",
      "POLYGON((2 59, 3 60, 3 59, 2 60, 2 59))",  // a bow tie
  };
  // The query points span more than the outlines, so many fall outside every outline and some fall
  // inside.
  std::uniform_real_distribution<double> lon(1, 8), lat(56, 62);
  for (const std::string& wkt : outlines) {
    Geometry outline = read_wkt(context, wkt);
    ASSERT_TRUE(outline) << wkt;
    auto index = LocalDistanceIndex::build(context, outline.get());
    ASSERT_TRUE(index) << wkt;
    for (int i = 0; i < 400; ++i) {
      double x = lon(random), y = lat(random);
      // The frame takes radians, so degrees are converted before the frame is built around the
      // query point itself.
      LocalFrame frame = local_frame(x * kRadiansPerDegree, y * kRadiansPerDegree);
      double expected = whole_outline_distance(context, outline.get(), frame);
      // The comparison is exact, not approximate: the index must reproduce the whole-outline GEOS
      // distance bit for bit. ASSERT stops at the first mismatch.
      ASSERT_EQ(index->distance_from(context, frame, x, y), expected)
          << wkt.substr(0, 40) << " at " << x << " " << y;
    }
  }
}

TEST(LocalDistanceIndexTest, RingsAndHoles) {
  Context context;
  Geometry outline = read_wkt(context,
                              "POLYGON((2 59, 3 59, 3 60, 2 60, 2 59), (2.4 59.4, 2.6 59.4, 2.6 "
                              "59.6, 2.4 59.6, 2.4 59.4))");
  auto index = LocalDistanceIndex::build(context, outline.get());
  ASSERT_TRUE(index);
  struct Case {
    double x, y;
    bool zero;
  } cases[] = {
      {2.2, 59.2, true},   // inside
      {3, 59.5, true},     // on the outline
      {2, 59, true},       // on a vertex
      {2.4, 59.5, true},   // on the hole's ring
      {2.5, 59.5, false},  // in the hole
      {3.5, 59.5, false},  // outside
  };
  for (const Case& c : cases) {
    LocalFrame frame = local_frame(c.x * kRadiansPerDegree, c.y * kRadiansPerDegree);
    double d = index->distance_from(context, frame, c.x, c.y);
    // Points inside, on the shell, on a vertex or on the hole's ring give exactly zero. Points in
    // the hole or beyond the shell give a positive distance that still matches the whole
    // projection.
    EXPECT_EQ(d == 0, c.zero) << c.x << " " << c.y << " " << d;
    EXPECT_EQ(d, whole_outline_distance(context, outline.get(), frame)) << c.x << " " << c.y;
  }
}

// build refuses geometry that is not polygonal.
TEST(LocalDistanceIndexTest, OnlyPolygonalOutlines) {
  Context context;
  Geometry line = read_wkt(context, "LINESTRING(2 59, 3 60)");
  EXPECT_FALSE(LocalDistanceIndex::build(context, line.get()));
}

}  // namespace
}  // namespace sodir::geo
