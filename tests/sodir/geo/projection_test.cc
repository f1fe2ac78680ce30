/*
 * Tests the local projection helpers. project_coords maps degrees to metres about a frame origin,
 * scaling x by the Earth radius times the cosine of the origin's latitude and y by the Earth
 * radius. project_polygon applies this to each ring while keeping the polygon kind and vertex
 * order, and refuses non-polygons. project_local maps any kind of geometry and keeps its type and
 * coordinate count.
 */
#include "sodir/geo/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sodir/geo/wkt.h"

namespace sodir::geo {
namespace {

// The x, y of every coordinate of a polygon's rings, exterior first.
std::vector<double> ring_coordinates(const Context& context, const GEOSGeometry* polygon) {
  // Flattens coordinates as x, y, x, y in ring order, so two geometries can be compared index by
  // index.
  std::vector<double> out;
  auto add = [&](const GEOSGeometry* ring) {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context.handle(), ring);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(context.handle(), sequence, &size);
    for (unsigned int i = 0; i < size; ++i) {
      double x = 0, y = 0;
      GEOSCoordSeq_getXY_r(context.handle(), sequence, i, &x, &y);
      out.push_back(x);
      out.push_back(y);
    }
  };
  add(GEOSGetExteriorRing_r(context.handle(), polygon));
  for (int i = 0; i < GEOSGetNumInteriorRings_r(context.handle(), polygon); ++i) {
    add(GEOSGetInteriorRingN_r(context.handle(), polygon, i));
  }
  return out;
}

TEST(ProjectCoordsTest, FollowsTheFormula) {
  const double lon0 = 2.5 * kRadiansPerDegree;
  const double lat0 = 60.0 * kRadiansPerDegree;
  LocalFrame frame = local_frame(lon0, lat0);
  // The frame's own origin must map to exactly (0 0).
  double x = 2.5, y = 60.0;
  project_coords(frame, x, y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);

  x = 3.0;
  y = 60.009;
  project_coords(frame, x, y);
  // These exact expectations fix the formula and its order of operations, not just the result to
  // within a tolerance.
  EXPECT_EQ(x, (3.0 * kRadiansPerDegree - lon0) * kEarthRadiusM * std::cos(lat0));
  EXPECT_EQ(y, (60.009 * kRadiansPerDegree - lat0) * kEarthRadiusM);
  // 0.009 degrees of latitude giving about 1000.76 m pins kEarthRadiusM near 6.371e6 m. The 0.5
  // degrees of longitude is halved by cos 60 to about 27.8 km.
  EXPECT_NEAR(y, 1000.7557, 1e-3);
  EXPECT_NEAR(x, 27798.77, 0.01);
}

TEST(ProjectPolygonTest, KeepsKindRingsAndVertexOrder) {
  Context context;
  Geometry polygon = read_wkt(
      context, "POLYGON((2 59, 3 59, 3 60, 2 60, 2 59), (2.2 59.2, 2.2 59.4, 2.4 59.2, 2.2 59.2))");
  LocalFrame frame = local_frame(2.5 * kRadiansPerDegree, 59.5 * kRadiansPerDegree);
  Geometry projected = project_polygon(context, polygon.get(), frame);
  ASSERT_TRUE(projected);
  EXPECT_EQ(GEOSGeomTypeId_r(context.handle(), projected.get()), GEOS_POLYGON);

  std::vector<double> before = ring_coordinates(context, polygon.get());
  std::vector<double> after = ring_coordinates(context, projected.get());
  ASSERT_EQ(after.size(), before.size());
  // The flattened vector holds pairs, so the loop steps by two and projects each pair separately
  // for comparison.
  for (size_t i = 0; i < before.size(); i += 2) {
    double x = before[i], y = before[i + 1];
    project_coords(frame, x, y);
    EXPECT_EQ(after[i], x);
    EXPECT_EQ(after[i + 1], y);
  }

  Geometry line = read_wkt(context, "LINESTRING(2 59, 3 60)");
  // A line string is not a polygon, so project_polygon returns an empty Geometry.
  EXPECT_FALSE(project_polygon(context, line.get(), frame));
}

TEST(ProjectLocalTest, MapsEveryKind) {
  Context context;
  // The inputs cover a point, a line, a multipolygon, and a collection that mixes a point with a
  // polygon.
  for (const char* wkt : {"POINT(2.5 60)", "LINESTRING(2 59, 3 60)",
                          "MULTIPOLYGON(((2 59, 3 59, 3 60, 2 59)), ((4 59, 5 59, 5 60, 4 59)))",
                          "GEOMETRYCOLLECTION(POINT(1 1), POLYGON((2 59, 3 59, 3 60, 2 59)))"}) {
    Geometry geometry = read_wkt(context, wkt);
    Geometry projected =
        project_local(context, geometry.get(), 2.5 * kRadiansPerDegree, 60 * kRadiansPerDegree);
    ASSERT_TRUE(projected) << wkt;
    EXPECT_EQ(GEOSGeomTypeId_r(context.handle(), projected.get()),
              GEOSGeomTypeId_r(context.handle(), geometry.get()))
        << wkt;
    EXPECT_EQ(GEOSGetNumCoordinates_r(context.handle(), projected.get()),
              GEOSGetNumCoordinates_r(context.handle(), geometry.get()))
        << wkt;
  }
}

}  // namespace
}  // namespace sodir::geo
